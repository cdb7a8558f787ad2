'use strict';
// TEST ONLY, never shipped: a stand-in for navigator.serial that the test
// server puts in front of the page's script and the worker's. Its port
// talks over a WebSocket to the server's bridge, which holds the emulated
// radio's pseudo-terminal. Everything the page does with it is what it
// does with the browser's Web Serial: open with options, readable and
// writable streams, setSignals, close, the disconnect event, requestPort
// and getPorts.
(function () {
  const scope = self;
  const params = new URLSearchParams(scope.location.search);
  // The screen wake lock, passed through: what the page asked for and let
  // go of, for the test to see.
  if (scope.document !== undefined && scope.navigator.wakeLock) {
    const wakeLock = scope.navigator.wakeLock;
    const request = wakeLock.request.bind(wakeLock);
    const locks = { asked: 0, held: 0, refused: 0 };
    scope.rxWakeLocks = locks;
    wakeLock.request = (type) => {
      locks.asked += 1;
      // ?wakelock=refuse: a browser that refuses the lock (a battery saver).
      if (params.get('wakelock') === 'refuse') {
        locks.refused += 1;
        return Promise.reject(new DOMException('Wake lock refused.', 'NotAllowedError'));
      }
      return request(type).then((lock) => {
        locks.held += 1;
        lock.addEventListener('release', () => { locks.held -= 1; });
        return lock;
      }, (error) => {
        locks.refused += 1;
        throw error;
      });
    };
  }
  // What the page's content security policy blocked, for the test to see:
  // the page must need nothing it forbids.
  if (scope.document !== undefined) {
    scope.rxViolations = [];
    scope.document.addEventListener('securitypolicyviolation', (event) => {
      scope.rxViolations.push(event.violatedDirective + ' blocked ' + (event.blockedURI || 'an inline part'));
    });
  }
  // The worker's answers held back on the test's word, as a busy page lags
  // its worker, and let through again in their order.
  if (scope.document !== undefined) {
    const RealWorker = scope.Worker;
    let held = null;
    let handler = null;
    scope.Worker = class extends RealWorker {
      set onmessage(value) {
        handler = value;
        super.onmessage = (event) => (held ? held.push(event) : handler(event));
      }

      get onmessage() {
        return super.onmessage;
      }
    };
    scope.rxHoldAnswers = () => { held = held || []; };
    scope.rxHeldAnswers = () => (held || []).map((event) => event.data);
    scope.rxLetAnswersGo = () => {
      const events = held || [];
      held = null;
      events.forEach((event) => handler(event));
    };
  }
  // ?noserial: a browser without Web Serial.
  if (params.has('noserial') || scope.name === 'noserial') {
    delete Object.getPrototypeOf(scope.navigator).serial;
    return;
  }
  const base = scope.location.origin;
  const info = { usbVendorId: 0x0403, usbProductId: 0x6001 };

  function control(what) {
    const request = new XMLHttpRequest();
    request.open('GET', base + '/control/' + what, false);  // a worker and a page may both ask
    request.send();
    return JSON.parse(request.responseText || '{}');
  }

  // A browser that gives the page serial ports but not its worker.
  if (scope.document === undefined && control('state').noSerialWorker) {
    delete Object.getPrototypeOf(scope.navigator).serial;
    return;
  }

  function note(entry) {
    const request = new XMLHttpRequest();
    request.open('GET', base + '/control/note?' + encodeURIComponent(JSON.stringify(entry)), true);
    request.send();
  }

  class StandInPort extends EventTarget {
    constructor(generation, portInfo = info) {
      super();
      this.portInfo = portInfo;
      this.generation = generation;
      this.socket = null;
      this.readable = null;
      this.writable = null;
    }

    getInfo() {
      return Object.assign({}, this.portInfo);
    }

    open(options) {
      if (this.socket) return Promise.reject(new DOMException('The port is already open.', 'InvalidStateError'));
      if (!options || !(options.baudRate > 0)) return Promise.reject(new TypeError('baudRate is required.'));
      const query = new URLSearchParams({
        baudRate: options.baudRate, dataBits: options.dataBits, stopBits: options.stopBits,
        parity: options.parity, flowControl: options.flowControl, bufferSize: options.bufferSize,
      });
      return new Promise((resolve, reject) => {
        const socket = new WebSocket(base.replace(/^http/, 'ws') + '/serial?' + query);
        socket.binaryType = 'arraybuffer';
        let opened = false;
        // The bridge says so once the radio's line is its; a held or
        // pulled port it closes at once instead.
        socket.onmessage = (event) => {
          if (opened || typeof event.data !== 'string' || !JSON.parse(event.data).opened) return;
          opened = true;
          this.attach(socket, options);
          resolve();
        };
        socket.onclose = (event) => {
          if (!opened) {
            reject(new DOMException('Failed to open serial port.', 'NetworkError'));
            return;
          }
          this.ended(event.code);
        };
        socket.onerror = () => {};
      });
    }

    attach(socket, options) {
      this.arrivedAt = null;
      this.share = { count: 0, totalMs: 0 };
      this.socket = socket;
      this.options = options;
      const port = this;
      this.newReadable();
      socket.onmessage = (event) => {
        if (typeof event.data === 'string') {
          // The bridge's word that the line had an error here: as in
          // Chromium, the stream ends with it and port.readable gives a new
          // one; no byte is lost.
          const word = JSON.parse(event.data);
          if (word.workerStops) {
            // An error nothing catches: the worker's error event on the page.
            setTimeout(() => { throw new Error('A test fault: the worker fails here.'); });
            return;
          }
          const lineError = word.lineError;
          if (lineError) {
            try { port.readController.error(new DOMException('A ' + lineError + ' on the line.', lineError)); } catch (_) {}
            port.newReadable();
          }
          return;
        }
        port.arrivedAt = performance.now();
        port.readController.enqueue(new Uint8Array(event.data));
      };
      // The system's transmit buffer: a write is done once its bytes are
      // in it, and they leave a moment later. A drain (the writer's close)
      // waits for them; the port's close discards what has not left, as
      // Chromium flushes the transmit buffer at close.
      const unsent = [];
      const drained = [];
      const later = new MessageChannel();
      let handing = false;
      later.port1.onmessage = () => {
        handing = false;
        while (unsent.length > 0) {
          const bytes = unsent.shift();
          if (socket.readyState === WebSocket.OPEN) socket.send(bytes);
        }
        drained.splice(0).forEach((resolve) => resolve());
      };
      this.writable = new WritableStream({
        write(chunk) {
          if (socket.readyState !== WebSocket.OPEN) throw new DOMException('The device has been lost.', 'NetworkError');
          port.timeShare();
          unsent.push(new Uint8Array(chunk));
          if (!handing) {
            handing = true;
            later.port2.postMessage(0);
          }
        },
        close() {
          return unsent.length > 0 ? new Promise((resolve) => drained.push(resolve)) : undefined;
        },
        abort() {
          unsent.length = 0;
        },
      });
    }

    newReadable() {
      const port = this;
      this.readable = new ReadableStream({
        start(controller) {
          port.readController = controller;
        },
        cancel() {},
      }, { highWaterMark: 0 });
    }

    // The page's own share of each turn-round: from the radio's bytes
    // reaching the page's side to its next write. The bench sets it
    // against the whole turn-round the radio sees, to tell the page's time
    // from the test bridge's.
    timeShare() {
      if (this.arrivedAt === null) return;
      const took = performance.now() - this.arrivedAt;
      this.arrivedAt = null;
      // 100 ms and more is a wait of the program's own, left out as the radio leaves it out.
      if (took >= 100) return;
      this.share.count += 1;
      this.share.totalMs += took;
    }

    // The bridge went away: a pulled cable ends the stream with an error
    // and the browser fires 'disconnect', as Web Serial does.
    ended(code) {
      const controller = this.readController;
      this.socket = null;
      if (code === 4000) {
        try { controller.error(new DOMException('The device has been lost.', 'NetworkError')); } catch (_) {}
        if (this.writable) this.writable.abort().catch(() => {});
        const event = new Event('disconnect', { bubbles: true });
        this.dispatchEvent(event);
        serial.dispatchEvent(new Event('disconnect'));
        serial.lost = this;
      }
    }

    setSignals(signals) {
      if (!this.socket) return Promise.reject(new DOMException('The port is closed.', 'InvalidStateError'));
      // A port without modem lines: Chromium reports the system's refusal as a NetworkError.
      if (control('state').noSignals) {
        this.socket.send(JSON.stringify({ signalsRefused: signals }));
        return Promise.reject(new DOMException('Failed to set control signals.', 'NetworkError'));
      }
      this.socket.send(JSON.stringify({ signals }));
      return Promise.resolve();
    }

    async close() {
      if (this.readable && this.readable.locked) throw new TypeError('Cannot close a readable stream that is locked.');
      if (this.writable && this.writable.locked) throw new TypeError('Cannot close a writable stream that is locked.');
      const socket = this.socket;
      const writable = this.writable;
      this.socket = null;
      this.readable = null;
      this.writable = null;
      if (writable) await writable.abort().catch(() => {});
      if (socket && socket.readyState === WebSocket.OPEN) {
        socket.send(JSON.stringify({ pageShare: this.share }));
        await new Promise((resolve) => {
          socket.onclose = resolve;
          socket.close(1000);
        });
      }
    }
  }

  class StandInSerial extends EventTarget {
    constructor() {
      super();
      this.ports = new Map();  // generation -> port
      this.allowed = scope.document === undefined;  // the worker sees the ports the page allowed
    }

    current(state = control('state')) {
      if (!state.plugged) return null;
      if (!this.ports.has(state.generation)) this.ports.set(state.generation, new StandInPort(state.generation));
      return this.ports.get(state.generation);
    }

    getPorts() {
      const state = control('state');
      // A port plugged in again that the page has no permission for is not listed to it.
      const permitted = scope.document === undefined || state.generation !== state.unpermitted;
      const port = this.allowed && permitted ? this.current(state) : null;
      const ports = port ? [port] : [];
      // A port the worker sees that the page did not when the user picked:
      // a second adapter of the same kind, or a Bluetooth serial port, which
      // has no USB ids. Opened, it would reach the same radio here; a real
      // one would be another radio, or none.
      if (scope.document === undefined && state.extra) {
        if (!this.extraPorts) {
          this.extraPorts = { twin: new StandInPort(0), bluetooth: new StandInPort(0, { bluetoothServiceClassId: 0x1101 }) };
        }
        ports.unshift(this.extraPorts[state.extra]);
      }
      return Promise.resolve(ports);
    }

    // The chooser: the test says what the user does with it
    // (?chooser=dismiss, or self.rxChooser set by the test).
    requestPort() {
      const answer = scope.rxChooser || params.get('chooser') || 'pick';
      if (answer === 'dismiss') return Promise.reject(new DOMException('No port selected by the user.', 'NotFoundError'));
      if (answer === 'vanish') {
        // The cable pulled while the chooser is open, just as its port is picked.
        const port = this.current();
        control('pull');
        return port ? Promise.resolve(port) : Promise.reject(new DOMException('No port selected by the user.', 'NotFoundError'));
      }
      const port = this.current();
      if (!port) return Promise.reject(new DOMException('No port selected by the user.', 'NotFoundError'));
      this.allowed = true;
      control('permit');
      return Promise.resolve(port);
    }
  }

  const serial = new StandInSerial();
  Object.defineProperty(Object.getPrototypeOf(scope.navigator), 'serial', { get: () => serial, configurable: true });
})();

'use strict';
// The serial line of the page's worker: the SerialPort the user picked in
// the browser's chooser, opened with the line's settings, its readable
// stream read into a byte queue that the core takes bytes from, and its
// writer. The core's serial driver (WebSerialDriver) calls these through
// Module.rxSerial; the calls that wait return promises.

// What open answers, as WebSerialDriver.cpp reads it.
const OpenAnswer = { ok: 0, busy: 1, missing: 2, forbidden: 3, other: 4 };

function answerOfError(error) {
  switch (error && error.name) {
    case 'InvalidStateError':
    case 'NetworkError':
      return OpenAnswer.busy;
    case 'NotFoundError':
      return OpenAnswer.missing;
    case 'SecurityError':
    case 'NotAllowedError':
      return OpenAnswer.forbidden;
    default:
      return OpenAnswer.other;
  }
}

// A break, a framing, parity or overrun error and a full receive buffer end
// the current readable stream but leave the port open: port.readable then
// gives a new stream, and the line goes on as a native port's would after
// one bad byte. Anything else (a NetworkError above all) means the device
// is gone.
const recoverableLineErrors = new Set(['BreakError', 'FramingError', 'ParityError', 'BufferOverrunError',
  'BufferOverflowError']);

// How long a close waits for what was written to leave (the exit command
// above all), as a native port's close drains first.
const drainLimitMs = 2000;

// Chromium reports every refusal of the operating system to open a port as
// a NetworkError; what it usually means depends on where the page runs.
function refusalHint(userAgent) {
  if (/Android/i.test(userAgent)) {
    return 'On Android this usually means that the permission to use the USB device was refused, or that ' +
      'another app uses it: unplug the cable, plug it in again and allow this browser to use it.';
  }
  if (/Linux|X11|CrOS/i.test(userAgent)) {
    return 'On Linux this usually means that your account may not use serial ports (add it to the group ' +
      'dialout: sudo adduser $USER dialout, then log out and in again), or that another program holds the port.';
  }
  return 'Another program may hold the port (a terminal program, or this page in another browser), ' +
    'or the adapter\'s driver is missing.';
}

// What the browser tells of each port, in the order it lists them: the page
// sends its list with the pick, and the worker opens only when its own list
// is the same, so that the port opened is the one the user picked.
function portInfos(ports) {
  return ports.map((port) => {
    const info = port.getInfo ? port.getInfo() : {};
    return {
      usbVendorId: info.usbVendorId, usbProductId: info.usbProductId,
      bluetoothServiceClassId: info.bluetoothServiceClassId,
    };
  });
}

function sameInfos(a, b) {
  return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((x, i) =>
    x.usbVendorId === b[i].usbVendorId && x.usbProductId === b[i].usbProductId &&
    x.bluetoothServiceClassId === b[i].bluetoothServiceClassId);
}

function reasonOf(error) {
  if (!error) return '';
  const name = error.name ? error.name + ': ' : '';
  return (name + (error.message || String(error))).trim();
}

class SerialLink {
  constructor(serial) {
    this.serial = serial;     // navigator.serial of the worker
    this.picked = null;       // {index, infos}: which of getPorts() the user picked, and the page's list
    this.port = null;
    this.reader = null;
    this.readDone = null;     // the read loop's end
    this.writer = null;
    this.chunks = [];         // bytes read and not yet taken, oldest first
    this.queued = 0;
    this.inFlight = 0;        // bytes handed to the writer and not yet written
    this.lost = false;        // the cable went away or the stream broke
    this.lineErrors = [];     // recoverable errors read past, by name
    this.listened = new WeakSet();  // ports whose disconnect is listened to
    this.reason = '';
    this.arrivals = [];       // who waits for the next bytes
    if (serial) {
      serial.addEventListener('disconnect', (event) => {
        if (event.target === this.port) this.lose(new DOMException('The device was disconnected.', 'NetworkError'));
      });
    }
  }

  // The port the user picked on the page: its place in getPorts() and the
  // page's whole list at that moment.
  pick(index, infos) {
    this.picked = { index, infos: infos || [] };
  }

  // The picked port when this side lists the same ports in the same order;
  // otherwise none (two identical adapters, a port plugged or pulled since
  // the pick, ports without USB ids could all be taken for another).
  async findPort() {
    if (!this.serial || !this.picked) return null;
    const ports = await this.serial.getPorts();
    if (!sameInfos(portInfos(ports), this.picked.infos)) return null;
    return ports[this.picked.index] || null;
  }

  async open(options) {
    this.reason = '';
    this.lost = false;
    this.chunks = [];
    this.queued = 0;
    this.inFlight = 0;
    if (!this.serial) {
      this.reason = 'This browser gives the page\'s worker no serial ports.';
      return OpenAnswer.other;
    }
    let port;
    try {
      port = await this.findPort();
    } catch (error) {
      this.reason = reasonOf(error);
      return OpenAnswer.other;
    }
    if (!port) {
      this.reason = this.picked
        ? 'The serial ports changed since you picked one (a cable plugged in or pulled): pick the port again.'
        : 'No port was picked.';
      return OpenAnswer.missing;
    }
    return this.openPort(port, options);
  }

  async openPort(port, options) {
    try {
      await port.open({
        baudRate: options.baudRate,
        dataBits: options.dataBits,
        stopBits: options.stopBits,
        parity: 'none',
        flowControl: 'none',
        bufferSize: options.bufferSize,
      });
    } catch (error) {
      this.reason = reasonOf(error);
      if (error && error.name === 'NetworkError') this.reason += ' ' + refusalHint(self.navigator.userAgent || '');
      return answerOfError(error);
    }
    this.port = port;
    if (!this.listened.has(port)) {
      // Once a port, whatever the number of opens; only the port in use counts.
      this.listened.add(port);
      port.addEventListener('disconnect', () => {
        if (port === this.port) this.lose(new DOMException('The device was disconnected.', 'NetworkError'));
      });
    }
    this.writer = port.writable.getWriter();
    this.reader = port.readable.getReader();
    this.readDone = this.readLoop(this.reader);
    return OpenAnswer.ok;
  }

  async readLoop(reader) {
    for (;;) {
      let failure = null;
      try {
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          if (value && value.length > 0) this.take(value);
        }
      } catch (error) {
        failure = error || new DOMException('The stream failed.', 'UnknownError');
      }
      try { reader.releaseLock(); } catch (_) { /* already released */ }
      // Ended by close, or by another reader taking over.
      if (!failure || reader !== this.reader) return;
      const port = this.port;
      if (recoverableLineErrors.has(failure.name) && port && port.readable) {
        this.lineErrors.push(failure.name);
        reader = port.readable.getReader();
        this.reader = reader;
        continue;
      }
      this.lose(failure);
      return;
    }
  }

  take(bytes) {
    this.chunks.push(bytes);
    this.queued += bytes.length;
    this.wake(true);
  }

  wake(arrived) {
    const waiting = this.arrivals;
    this.arrivals = [];
    for (const resolve of waiting) resolve(arrived);
  }

  lose(error) {
    if (this.lost) return;
    this.lost = true;
    this.reason = reasonOf(error);
    this.wake(false);
  }

  async close() {
    const port = this.port;
    const reader = this.reader;
    const writer = this.writer;
    this.port = null;
    this.reader = null;
    this.writer = null;
    if (!port) return;
    if (reader) {
      try { await reader.cancel(); } catch (_) { /* a broken stream ends anyway */ }
      await this.readDone;
    }
    if (writer) {
      if (!this.lost) await this.drain(writer);
      try { writer.releaseLock(); } catch (_) { /* a write still pending keeps it */ }
    }
    try { await port.close(); } catch (_) { /* a port that went away is closed */ }
    this.inFlight = 0;
  }

  // Closing the writer waits until what was written has left; port.close()
  // alone would drop it. A line that never drains is given up after the limit.
  async drain(writer) {
    let timer = null;
    const late = new Promise((resolve) => { timer = setTimeout(() => resolve(false), drainLimitMs); });
    const drained = await Promise.race([writer.close().then(() => true, () => false), late]);
    clearTimeout(timer);
    if (!drained) {
      try { await writer.abort(); } catch (_) { /* a broken stream is aborted anyway */ }
    }
  }

  // Web Serial changes no setting of an open port: close, open again.
  async reopen(options) {
    const port = this.port;
    if (!port || this.lost) return OpenAnswer.missing;
    const kept = this.chunks;
    const count = this.queued;
    await this.close();
    const answer = await this.openPort(port, options);
    this.chunks = kept.concat(this.chunks);
    this.queued += count;
    return answer;
  }

  async setSignals(dtr, rts) {
    if (!this.port || this.lost) return false;
    try {
      await this.port.setSignals({ dataTerminalReady: dtr, requestToSend: rts });
      return true;
    } catch (error) {
      // A device without modem lines refuses them (Chromium says
      // NetworkError, as for every refusal of the system); the line still
      // works. A device that is gone ends the read loop as well.
      return !!error && (error.name === 'NotSupportedError' || error.name === 'NetworkError') && !this.lost;
    }
  }

  // Waits at most timeoutMs for the writer to take the bytes; a write
  // still pending then is counted in outQueue until it ends.
  async write(bytes, timeoutMs) {
    if (!this.writer || this.lost) return 0;
    const count = bytes.length;
    this.inFlight += count;
    const done = this.writer.write(bytes).then(
      () => { this.inFlight -= count; return count; },
      (error) => { this.inFlight -= count; this.lose(error); return 0; });
    let timer = null;
    const late = new Promise((resolve) => { timer = setTimeout(() => resolve(0), timeoutMs); });
    const written = await Promise.race([done, late]);
    clearTimeout(timer);
    return written;
  }

  purge() {
    this.chunks = [];
    this.queued = 0;
  }

  inQueue() {
    return this.queued;
  }

  outQueue() {
    return this.inFlight;
  }

  read(count) {
    const out = new Uint8Array(Math.min(count, this.queued));
    let at = 0;
    while (at < out.length) {
      const chunk = this.chunks[0];
      const n = Math.min(chunk.length, out.length - at);
      out.set(chunk.subarray(0, n), at);
      at += n;
      if (n === chunk.length) this.chunks.shift();
      else this.chunks[0] = chunk.subarray(n);
    }
    this.queued -= out.length;
    return out;
  }

  // Resolves true when new bytes arrive, false when timeoutMs pass first
  // (or the line breaks: the time then need not pass).
  waitForInput(timeoutMs) {
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(false), timeoutMs);
      this.arrivals.push((arrived) => { clearTimeout(timer); resolve(arrived); });
    });
  }

  lastReason() {
    return this.reason;
  }
}

self.SerialLink = SerialLink;
self.portInfos = portInfos;

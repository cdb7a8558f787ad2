'use strict';
// The page draws the program's scenes. Every decision (which scene comes,
// what a button or a key does, when the page may close) is the core's
// controller's, in the worker: the page hands it the user's inputs and
// draws each reaction and the gauges it answers. What is the browser's own
// is done here: the port chooser, the wake lock, the question before the
// tab is closed, the sound, the single tab, the live region.

const Texts = {
  outOfRange: 'The numerical value is outside the range.',
  noSerialHeading: 'This browser cannot reach serial ports',
  noSerial: 'Updating the radio needs a browser with Web Serial: Chrome, Edge or Opera (version 89 or later) ' +
    'on a desktop computer, Chrome on an Android phone or tablet (its releases since spring 2026; the cable ' +
    'through a USB OTG adapter), or Firefox (version 151 or later, with its site-permission add-on for serial ' +
    'ports). Safari and the browsers of iPhones and iPads have no Web Serial. Open this page in one of those browsers.',
  insecureHeading: 'This page must be served over https',
  insecure: 'Browsers give serial ports only to secure pages. Open the page at an https:// address, ' +
    'or from http://localhost on the computer that serves it.',
  otherTabHeading: 'Another tab is updating',
  otherTab: 'A radio is being written from another tab or window of this browser, and one radio is updated ' +
    'from one tab at a time. Let that update end there; then close that tab and reload this one.',
  openElsewhereHeading: 'This page is open in another tab',
  openElsewhere: 'This page is already open in another tab or window of this browser, and one radio is updated ' +
    'from one tab at a time. Use that tab, or close it and then reload this one.',
  endedHeading: 'The program has ended',
  ended: 'You may close this tab now. Reload it to update another radio.',
  failedHeading: 'The program could not start',
  stoppedHeading: 'The update was interrupted',
  stopped: 'The page stopped working while the radio was written, so the radio\'s firmware is incomplete and ' +
    'the radio needs the update again. Reload the page and update the radio once more, with the cable as it is.',
  interruptedHeading: 'The last update was interrupted',
  interrupted: (since, what) => 'The last update from this browser, begun ' + since + ', stopped while ' + what +
    ' was written: the tab was closed or reloaded, or the browser or the computer stopped. The radio needs the ' +
    'update again. Connect it as before and update it now.',
  interruptedWhat: { cpu: 'the firmware of the main processor (CPU)', dsp: 'the firmware of the DSP',
    radio: 'the radio' },
  goOn: 'Continue',
  noPortPicked: 'No port was picked: nothing was sent to the radio.',
  newRelease: 'A new release of this page is ready. Reload the page to use it (not while a radio is being ' +
    'written: this update goes on as it began).',
  fileHeading: 'This page must be opened from a web server',
  file: 'It was opened as a file, and browsers give a file neither serial ports nor the worker the page needs. ' +
    'Serve its folder with a web server and open it at an https:// address, or at http://localhost on the ' +
    'computer that serves it (scripts/run --web does that).',
  portGone: 'The port you picked went away before it was chosen: plug the cable in and choose it again.',
  awake: 'Keep this tab open and the computer awake until the update has ended: a closed tab or a sleeping ' +
    'computer stops the writing.',
  awakeRefused: ' The browser did not let the page keep the screen on: keep the computer from sleeping yourself.',
  awakeLost: ' While this tab is hidden the screen may turn off: keep the computer from sleeping.',
  progress: (percent) => 'Progress ' + percent + ' %',
};

// The names of the locks the tabs share: the page's, held for its life, and
// the writing's, held while a processor is written.
const PageLock = 'rx77nova-update';
const WritingLock = 'rx77nova-update-writing';

// A processor's writing that began and had no outcome, remembered across
// visits: a closed tab, a reload, a crash or a discarded tab leaves a radio
// with incomplete firmware, and the next visit says so first.
const Interrupted = {
  key: 'rx77nova-update.writing',
  mark(what) {
    try {
      localStorage.setItem(this.key, JSON.stringify({ since: new Date().toISOString(), what }));
    } catch (_) { /* storage refused: nothing to remember with */ }
  },
  clear() {
    try { localStorage.removeItem(this.key); } catch (_) { /* as above */ }
  },
  read() {
    try {
      const last = JSON.parse(localStorage.getItem(this.key));
      return last && typeof last.since === 'string' ? last : null;
    } catch (_) {
      return null;
    }
  },
  text(last) {
    const what = Texts.interruptedWhat[last.what] || Texts.interruptedWhat.radio;
    const since = new Date(last.since);
    return Texts.interrupted(isNaN(since) ? 'earlier' : 'on ' + since.toLocaleString(), what);
  },
};

const $ = (id) => document.getElementById(id);
const ui = {
  banner: $('banner'), scene: $('scene'), notices: $('notices'), portRow: $('port-row'), portList: $('port-list'),
  portChoose: $('port-choose'), portNote: $('port-note'), progressRow: $('progress-row'), progress: $('progress'),
  progressLabel: $('progress-label'), closingNote: $('closing-note'), button1: $('button1'), button2: $('button2'),
  message: $('message'), messageHeading: $('message-heading'), messageText: $('message-text'), spoken: $('spoken'),
  alerted: $('alerted'), errorBox: $('error-box'), errorText: $('error-text'), releaseNote: $('release-note'),
  awakeNote: $('awake-note'), release: $('release'), progressSpoken: $('progress-spoken'), messageButton: $('message-button'),
};

// A message in the scene's place; with a button when the message waits for
// the user (its press calls then).
function showMessage(heading, text, button = null, then = null) {
  ui.scene.hidden = true;
  ui.message.hidden = false;
  ui.messageHeading.textContent = heading;
  ui.messageText.textContent = text;
  ui.alerted.textContent = '';
  ui.spoken.textContent = heading + '. ' + text;
  ui.messageButton.hidden = !button;
  if (!button) return;
  ui.messageButton.textContent = button;
  ui.messageButton.addEventListener('click', then, { once: true });
  ui.messageButton.focus({ preventScroll: true });
}

// The release and the built-in firmware's versions, as the core has them:
// the release from the program's title ("... (Release E2)").
function drawAbout(about) {
  if (!about) return;
  const release = /\(([^)]*)\)\s*$/.exec(about.title);
  const parts = [release ? release[1] : about.title];
  if (about.cpu && about.dsp) parts.push('firmware: main processor ' + about.cpu + ', DSP ' + about.dsp);
  ui.release.textContent = parts.join(' · ');
  ui.release.title = 'Program ' + about.program;
}

// What keeps the page from working at all, before anything starts.
function browserProblem() {
  if (window.location.protocol === 'file:') return [Texts.fileHeading, Texts.file];
  if (!window.isSecureContext) return [Texts.insecureHeading, Texts.insecure];
  if (!('serial' in navigator)) return [Texts.noSerialHeading, Texts.noSerial];
  return null;
}

// ---- Colours: the notice colours, darkened where needed so that the text
// stays readable on the page's white (4.5:1).
function luminance(hex) {
  const channel = (at) => {
    const c = parseInt(hex.slice(at, at + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

function readableColor(hex) {
  let color = hex;
  for (let scale = 1; (1.05 / (luminance(color) + 0.05)) < 4.6 && scale > 0; scale -= 0.02) {
    const part = (at) => Math.round(parseInt(hex.slice(at, at + 2), 16) * scale).toString(16).padStart(2, '0');
    color = '#' + part(1) + part(3) + part(5);
  }
  return color;
}

// ---- Sounds through Web Audio: the critical stop and the warning.
class Sounds {
  play(kind) {
    try {
      this.context = this.context || new AudioContext();
      const tone = this.context.createOscillator();
      const gain = this.context.createGain();
      tone.frequency.value = kind === 'critical' ? 440 : 880;
      gain.gain.value = 0.15;
      tone.connect(gain).connect(this.context.destination);
      tone.start();
      tone.stop(this.context.currentTime + 0.18);
    } catch (_) { /* no sound where the browser has none */ }
  }
}

// ---- The page while an update is possible.
class Page {
  constructor(ended) {
    this.ended = ended;
    this.view = null;
    this.gauges = { progress: 0, title: document.title, okEnabled: false, writing: false };
    this.sounds = new Sounds();
    this.wakeLock = null;
    this.awake = 'none';         // the screen wake lock: none, held, refused or lost
    this.marked = null;          // the processor remembered as being written
    this.letWritingGo = null;    // lets go of the writing's lock
    this.spokenTenth = -1;       // the last tenth of the progress announced
    this.endedByClose = false;   // the core ended the program at a close the page asked
    this.ports = [];
    this.worker = new Worker('worker.js');
    this.worker.onmessage = (event) => this.fromWorker(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.failed(event.message || 'The worker stopped.');
    };
    ui.button1.addEventListener('click', () => this.press(1));
    ui.button2.addEventListener('click', () => this.press(2));
    ui.portChoose.addEventListener('click', () => this.choosePort());
    document.addEventListener('keydown', (event) => this.key(event));
    window.addEventListener('beforeunload', (event) => this.beforeUnload(event));
    document.addEventListener('visibilitychange', () => this.keepAwake());
  }

  send(message) {
    this.worker.postMessage(message);
  }

  fromWorker(message) {
    switch (message.type) {
      case 'ready':
        drawAbout(message.about);
        if (message.fatal) {
          this.failed(message.fatal);
        } else {
          this.send({ type: 'open-card' });
        }
        break;
      case 'answer':
        if (message.reaction && message.reaction.end) this.endedByClose = message.kind === 'ask-end';
        this.apply(message.reaction, message.gauges);
        break;
      case 'ended':
        this.finish();
        break;
      case 'failed':
        if (message.stack) console.error(message.stack);
        this.failed(message.reason);
        break;
      default:
        break;
    }
  }

  // The worker failed: stopped first, so that the question before a close
  // and the locks hold until nothing writes any more. A failure while a
  // processor is written left the radio's firmware incomplete.
  failed(reason) {
    this.worker.terminate();
    if (this.gauges.writing) {
      showMessage(Texts.stoppedHeading, Texts.stopped);
    } else {
      showMessage(Texts.failedHeading, reason);
    }
    this.release();
    this.ended();
  }

  finish() {
    this.worker.terminate();
    const line = this.endLine ? this.endLine + ' ' + Texts.ended : Texts.ended;
    if (this.endedByClose && this.view && this.view.scene >= 8 && !ui.scene.hidden) {
      // A close asked while the page still drew the writing found the
      // outcome already there: it stays in view, with the end below it.
      ui.button1.hidden = true;
      ui.button2.hidden = true;
      ui.closingNote.textContent = Texts.endedHeading + '. ' + line;
      ui.closingNote.hidden = false;
      this.say(ui.closingNote.textContent, false);
    } else {
      showMessage(Texts.endedHeading, line);
    }
    this.release();
    this.ended();
  }

  apply(reaction, gauges) {
    if (reaction) {
      if (reaction.beep !== 'none') this.sounds.play(reaction.beep);
      if (reaction.showMainWindow) ui.banner.classList.add('compact');
      if (reaction.view) this.draw(reaction.view);
      if (reaction.portOutOfRange) this.errorBox(Texts.outOfRange);
      if (reaction.closingNote !== null) {
        ui.closingNote.textContent = reaction.closingNote;
        ui.closingNote.hidden = false;
        this.say(reaction.closingNote, false);
      }
      if (reaction.end) this.endLine = reaction.endLine;
    }
    this.gauges = gauges;
    this.remember();
    this.drawGauges();
    // After the gauges: a button they still held disabled takes no focus.
    if (reaction && reaction.view) {
      this.wantedFocus = reaction.view.focus;
      this.focusAsWanted();
    }
  }

  // The focus the scene gives, once its button can take it: a disabled
  // button takes none, and the sequencer may enable OK a tick after the
  // scene is drawn.
  focusAsWanted() {
    const button = this.wantedFocus === 'button1' ? ui.button1 : this.wantedFocus === 'button2' ? ui.button2 : null;
    if (!button) {
      this.wantedFocus = null;
      return;
    }
    if (button.disabled || button.hidden) return;
    // The caution's first lines stay in view on a small screen.
    button.focus({ preventScroll: true });
    this.wantedFocus = null;
  }

  // Which processor is being written, kept where the next visit finds it
  // until the outcome is shown; and the writing's lock, by which another
  // tab knows that this one is updating.
  remember() {
    const scene = this.view ? this.view.scene : -1;
    if (this.gauges.writing) {
      const what = scene === 7 ? 'dsp' : scene === 6 ? 'cpu' : 'radio';
      if (this.marked !== what) {
        Interrupted.mark(what);
        this.marked = what;
      }
      this.holdWritingLock();
      return;
    }
    if (this.marked && scene >= 8) {
      Interrupted.clear();
      this.marked = null;
    }
    this.releaseWritingLock();
  }

  holdWritingLock() {
    if (this.letWritingGo || !navigator.locks) return;
    const held = new Promise((resolve) => { this.letWritingGo = resolve; });
    navigator.locks.request(WritingLock, () => held).catch(() => {});
  }

  releaseWritingLock() {
    if (!this.letWritingGo) return;
    this.letWritingGo();
    this.letWritingGo = null;
  }

  draw(view) {
    this.view = view;
    ui.message.hidden = true;
    ui.scene.hidden = false;
    ui.scene.dataset.scene = String(view.scene);
    ui.scene.dataset.focus = view.focus || 'none';
    ui.banner.classList.toggle('compact', view.scene !== 0);
    ui.notices.replaceChildren(...view.lines.map((line) => {
      const p = document.createElement('p');
      p.textContent = line.text;
      // Lines centred by leading spaces: centred by the page where a narrow
      // screen folds them (page.css).
      if (/^ {2,}\S/.test(line.text)) p.classList.add('padded');
      p.style.color = readableColor(line.color);
      if (line.emphasis) p.classList.add('emphasis');
      if (!line.notice) p.classList.add('added');
      return p;
    }));
    ui.portRow.hidden = !view.showPortBox;
    if (view.showPortBox) {
      ui.portNote.textContent = '';
      this.listPorts();
    }
    ui.progressRow.hidden = !view.showProgress;
    ui.progressLabel.textContent = view.progressDescription || 'Progress';
    this.spokenTenth = -1;
    this.drawButton(ui.button1, view.showButton1, view.caption1);
    this.drawButton(ui.button2, view.showButton2, view.caption2);
    ui.button1.classList.toggle('at-second-place', view.button1AtSecondPlace);
    if (!view.closeRefused) ui.closingNote.hidden = true;
    this.say(view.spoken, view.alert);
  }

  drawButton(button, shown, caption) {
    button.hidden = !shown;
    button.textContent = caption;
  }

  drawGauges() {
    const g = this.gauges;
    ui.progress.value = g.progress;
    const percent = Math.floor(g.progress * 100 / 255);
    ui.progress.setAttribute('aria-valuetext', percent + ' %');
    this.announceProgress(percent);
    if (document.title !== g.title) document.title = g.title;
    // The card's buttons are the card's; the main window's OK follows the sequencer.
    const onCard = this.view && this.view.scene === 0;
    ui.button1.disabled = !onCard && !g.okEnabled;
    if (this.wantedFocus) this.focusAsWanted();
    this.keepAwake();
  }

  // A screen reader hears the writing's progress at every tenth, not at every block.
  announceProgress(percent) {
    const tenth = Math.floor(percent / 10);
    if (!this.gauges.writing || ui.progressRow.hidden || tenth === this.spokenTenth) return;
    this.spokenTenth = tenth;
    ui.progressSpoken.textContent = Texts.progress(tenth * 10);
  }

  // The notices as the Qt window speaks them: replaced whole, failures as an alert.
  say(text, alert) {
    const region = alert ? ui.alerted : ui.spoken;
    (alert ? ui.spoken : ui.alerted).textContent = '';
    region.textContent = '';
    // A new node each time, so that a reader hears the same words again.
    setTimeout(() => { region.textContent = text; }, 50);
  }

  errorBox(text) {
    ui.errorText.textContent = text;
    ui.errorBox.addEventListener('close', () => ui.portList.focus(), { once: true });
    ui.errorBox.showModal();
  }

  // ---- The browser's chooser in the port box's place.
  async listPorts() {
    const chosen = ui.portList.value;
    this.ports = await navigator.serial.getPorts();
    ui.portList.replaceChildren(...this.ports.map((port, index) => {
      const info = port.getInfo ? port.getInfo() : {};
      const option = document.createElement('option');
      option.value = String(index);
      const ids = info.usbVendorId !== undefined
        ? ' (USB ' + info.usbVendorId.toString(16).padStart(4, '0') + ':' +
          (info.usbProductId || 0).toString(16).padStart(4, '0') + ')'
        : '';
      option.textContent = 'Serial port ' + (index + 1) + ids;
      return option;
    }));
    if (chosen && Number(chosen) < this.ports.length) ui.portList.value = chosen;
    ui.portList.disabled = this.ports.length === 0;
  }

  async choosePort() {
    let port;
    try {
      port = await navigator.serial.requestPort();
    } catch (error) {
      ui.portNote.textContent = error && error.name === 'NotFoundError' ? Texts.noPortPicked : Texts.portGone;
      return false;
    }
    await this.listPorts();
    const index = this.ports.indexOf(port);
    if (index < 0) {
      ui.portNote.textContent = Texts.portGone;
      return false;
    }
    ui.portList.value = String(index);
    ui.portNote.textContent = '';
    return true;
  }

  // Scene 1 hands the core the port picked (the chooser first when none is):
  // its place in the browser's list as it stands now, and the whole list, so
  // that the worker opens that port or none.
  async pickedPort() {
    if (ui.portList.value === '' && !(await this.choosePort())) return false;
    const port = this.ports[Number(ui.portList.value)];
    const ports = await navigator.serial.getPorts();
    const index = ports.indexOf(port);
    if (index < 0) {
      ui.portNote.textContent = Texts.portGone;
      await this.listPorts();
      return false;
    }
    this.send({ type: 'port', index, infos: portInfos(ports) });
    return true;
  }

  async press(button) {
    if (this.view && this.view.showPortBox && button === 1 && !(await this.pickedPort())) return;
    this.send({ type: 'press', button, portText: '1' });
  }

  focusAt() {
    const at = document.activeElement;
    if (at === ui.button1) return 'button1';
    if (at === ui.button2) return 'button2';
    if (at === ui.portList) return 'portBox';
    return 'none';
  }

  async key(event) {
    if (ui.errorBox.open || !this.view || ui.scene.hidden) return;
    if (event.key !== 'Enter' && event.key !== 'Escape') return;
    // Enter on the chooser's button opens the chooser, as a click does.
    if (event.key === 'Enter' && document.activeElement === ui.portChoose) return;
    event.preventDefault();
    const focus = this.focusAt();
    // Where Enter presses OK in scene 1, the port is picked first (the chooser is the port box's part).
    const presses = event.key === 'Enter' ? this.view.enterPresses[focus] : 'none';
    if (presses === 'button1' && this.view.showPortBox && !(await this.pickedPort())) return;
    this.send({ type: 'key', key: event.key, focus, portText: '1' });
  }

  // ---- While a processor is written: the screen stays on, and closing or
  // reloading the tab is asked about.
  // The user is told to keep the tab and the computer awake, and told when
  // the browser does not keep the screen on.
  keepAwake() {
    const writing = this.gauges.writing;
    if (writing && !this.wakeLock && navigator.wakeLock && document.visibilityState === 'visible') {
      // The browser lets go of the lock when the tab is hidden: taken again when it shows.
      const asked = navigator.wakeLock.request('screen').then((lock) => {
        if (this.wakeLock === asked) this.setAwake('held');
        lock.addEventListener('release', () => {
          if (this.wakeLock !== asked) return;
          this.wakeLock = null;
          this.setAwake('lost');
        });
        return lock;
      }).catch(() => {
        // Refused (no permission, a battery saver): not asked again while it writes.
        if (this.wakeLock === asked) this.setAwake('refused');
        return null;
      });
      this.wakeLock = asked;
    } else if (!writing && this.wakeLock) {
      const held = this.wakeLock;
      this.wakeLock = null;
      held.then((lock) => lock && lock.release()).catch(() => {});
    }
    if (writing && !navigator.wakeLock) {
      this.awake = 'refused';
    } else if (writing && !this.wakeLock && document.visibilityState !== 'visible') {
      // Hidden before the lock was taken, or since it was let go.
      this.awake = 'lost';
    }
    this.drawAwake();
  }

  setAwake(state) {
    this.awake = state;
    this.drawAwake();
  }

  drawAwake() {
    const writing = this.gauges.writing;
    ui.awakeNote.hidden = !writing;
    if (!writing) {
      this.awake = 'none';
      return;
    }
    const more = this.awake === 'refused' ? Texts.awakeRefused : this.awake === 'lost' ? Texts.awakeLost : '';
    const text = Texts.awake + more;
    if (ui.awakeNote.textContent !== text) ui.awakeNote.textContent = text;
    ui.awakeNote.dataset.awake = this.awake;
  }

  beforeUnload(event) {
    if (!(this.gauges.writing || (this.view && this.view.closeRefused))) return;
    this.send({ type: 'ask-end' });
    event.preventDefault();
    event.returnValue = '';
  }

  release() {
    this.gauges.writing = false;
    this.keepAwake();
    this.releaseWritingLock();
  }
}

function start() {
  const problem = browserProblem();
  if (problem) {
    showMessage(problem[0], problem[1]);
    return;
  }
  if ('serviceWorker' in navigator) {
    // A new release takes over once it is kept whole; the page that runs
    // keeps what it loaded, and says that a reload brings the new one.
    // The first release to take charge of the page is the one it runs.
    let controlled = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (controlled) {
        ui.releaseNote.textContent = Texts.newRelease;
        ui.releaseNote.hidden = false;
      }
      controlled = true;
    });
    // The service worker's file is asked of the server at every visit, past the browser's cache.
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => { /* the page works without it */ });
  }
  // An update that a closed tab, a reload or a crash interrupted is told
  // first; the opening card comes once the user has read it.
  const run = () => new Promise((ended) => {
    const last = Interrupted.read();
    if (!last) {
      new Page(ended);
      return;
    }
    showMessage(Texts.interruptedHeading, Interrupted.text(last), Texts.goOn, () => {
      Interrupted.clear();
      new Page(ended);
    });
  });
  if (!navigator.locks) {
    run();
    return;
  }
  // One update at a time across the browser's tabs: the lock is held for
  // the page's life, as the programs hold theirs.
  navigator.locks.request(PageLock, { ifAvailable: true }, (lock) => {
    if (!lock) {
      tellOtherTab();
      return null;
    }
    return run();
  });
}

// Another tab holds the page: whether it is writing a radio now, or only open.
async function tellOtherTab() {
  let writing = false;
  try {
    const state = await navigator.locks.query();
    writing = state.held.some((lock) => lock.name === WritingLock);
  } catch (_) { /* no answer: said as open elsewhere */ }
  if (writing) {
    showMessage(Texts.otherTabHeading, Texts.otherTab);
  } else {
    showMessage(Texts.openElsewhereHeading, Texts.openElsewhere);
  }
}

start();

'use strict';
// The page's worker: the core (the sequencer and the controller that every
// window of the program draws) ticked here, where the browser does not slow
// timers down when the tab is hidden, on the serial line of serial-link.js.
// The page sends the user's inputs; each answer of the core goes back as it
// is (the reaction to draw and the gauges).
importScripts('serial-link.js', 'rx77nova-core.js');

const link = new SerialLink(self.navigator.serial);
const inputs = [];
let wakeForInput = null;
let core = null;
let session = 0;
let lastGauges = '';

self.onmessage = (event) => {
  inputs.push(event.data);
  if (wakeForInput) wakeForInput();
};

function post(kind, answer) {
  const gauges = JSON.stringify(answer.gauges);
  if (answer.reaction || gauges !== lastGauges || kind !== 'tick') {
    lastGauges = gauges;
    self.postMessage({ type: 'answer', kind, reaction: answer.reaction, gauges: answer.gauges });
  }
}

// Strings go in through the module's heap: an async call keeps them alive
// across the waits inside it.
function withText(text, use) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  return use(at).finally(() => core._free(at));
}

async function call(name, types, args) {
  const at = await core.ccall(name, 'number', ['number'].concat(types), [session].concat(args), { async: true });
  return JSON.parse(core.UTF8ToString(at));
}

const Keys = { Enter: 0, Escape: 1 };
const Focus = { none: 0, button1: 1, button2: 2, portBox: 3 };

async function handle(input) {
  switch (input.type) {
    case 'open-card':
      post('input', await call('rx_session_open_card', [], []));
      return false;
    case 'port':
      link.pick(input.index, input.infos);
      return false;
    case 'press':
      return withText(input.portText || '', async (text) => {
        const answer = await call('rx_session_press', ['number', 'number'], [input.button, text]);
        post('input', answer);
        return Boolean(answer.reaction && answer.reaction.end);
      });
    case 'key':
      return withText(input.portText || '', async (text) => {
        const answer = await call('rx_session_key', ['number', 'number', 'number'],
          [Keys[input.key], Focus[input.focus] || 0, text]);
        post('input', answer);
        return Boolean(answer.reaction && answer.reaction.end);
      });
    case 'ask-end': {
      const answer = await call('rx_session_ask_end', [], []);
      post('ask-end', answer);
      return Boolean(answer.reaction && answer.reaction.end);
    }
    default:
      return false;
  }
}

function rest(ms) {
  return new Promise((resolve) => {
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      wakeForInput = null;
      resolve();
    }
    wakeForInput = done;
    link.waitForInput(ms).then(done);
  });
}

async function run() {
  for (;;) {
    while (inputs.length > 0) {
      if (await handle(inputs.shift())) return;
    }
    const answer = await call('rx_session_tick', [], []);
    post('tick', answer);
    if (answer.reaction && answer.reaction.end) return;
    await rest(core._rx_session_wait_ms(session));
  }
}

async function finish() {
  await core.ccall('rx_session_delete', null, ['number'], [session], { async: true });
  session = 0;
  self.postMessage({ type: 'ended' });
}

createCore({ rxSerial: link }).then(async (module) => {
  core = module;
  session = core._rx_session_new();
  const fatal = core.UTF8ToString(core._rx_session_fatal(session));
  const about = JSON.parse(core.UTF8ToString(core._rx_session_about(session)));
  self.postMessage({ type: 'ready', fatal, about });
  if (fatal) return;
  await run();
  await finish();
}).catch((error) => {
  // The user reads the reason; the stack goes to the page's console.
  self.postMessage({ type: 'failed', reason: String(error && error.message || error),
    stack: String(error && error.stack || '') });
});

#!/usr/bin/python3
"""The page in a real browser: Debian's Chromium, headless, driven through
chromedriver, with the real page, its real WebAssembly core and the real
emulated radio; only navigator.serial is a test stand-in (serial-standin.js,
put in front of the page's script by webserve.py), which reaches the
radio's pseudo-terminal through a WebSocket bridge.

  web_cases.py --site build/web --radio build/plain/radio/rx77nova-radio CASE...
  web_cases.py --list

Every case ends with the radio's report (its flashes against the images).
Screenshots of each scene reached go to --shots when given.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, UnexpectedAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
CPU_EQUAL = 'main processor flash: equals the built-in image'
DSP_EQUAL = 'DSP flash: equals the built-in image'
OTHER_HOST = 'radio-page.test'  # mapped to 127.0.0.1: plain http from another host


class CaseFailed(Exception):
    pass


def check(condition, text):
    if not condition:
        raise CaseFailed(text)


class Radio:
    """rx77nova-radio on a pseudo-terminal of its own."""

    def __init__(self, tool, work, args):
        self.dir = os.path.join(work, 'ports')
        os.makedirs(self.dir, exist_ok=True)
        self.out_path = os.path.join(work, 'radio.out')
        self.out = open(self.out_path, 'w')
        self.proc = subprocess.Popen([tool, '--port-dir', self.dir, '--com', '3'] + args,
                                     stdout=self.out, stderr=subprocess.STDOUT)
        self.device = os.path.join(self.dir, 'com3')
        for _ in range(300):
            if os.path.exists(self.device):
                break
            time.sleep(0.05)
        check(os.path.exists(self.device), 'the radio did not link its port')
        self.report = ''

    def text(self):
        with open(self.out_path) as f:
            return f.read()

    def power_cycle(self):
        before = self.text().count('power cycled')
        self.proc.send_signal(signal.SIGUSR1)
        for _ in range(300):
            if self.text().count('power cycled') > before:
                return
            time.sleep(0.1)
        raise CaseFailed('the radio did not come back from its power cycle')

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()
        self.report = self.text()
        return self.report


class Server:
    def __init__(self, site, device, work):
        self.log = open(os.path.join(work, 'server.out'), 'w')
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, 'webserve.py'), site, device],
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        check(line.startswith('serving '), 'the test server did not start: %r' % line)
        self.port = int(line.split()[1])
        self.base = 'http://127.0.0.1:%d/' % self.port

    def control(self, what):
        with urllib.request.urlopen(self.base + 'control/' + what, timeout=10) as reply:
            return json.loads(reply.read().decode() or '{}')

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        if not self.log.closed:
            self.log.close()


# A phone as Chromium's mobile emulation makes it: 360 x 740 CSS pixels,
# touch, a coarse pointer, Chrome for Android's user agent.
PHONE = {
    'deviceMetrics': {'width': 360, 'height': 740, 'pixelRatio': 2.0, 'touch': True, 'mobile': True},
    'userAgent': 'Mozilla/5.0 (Linux; Android 15; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) '
                 'Chrome/156.0.0.0 Mobile Safari/537.36',
}


def browser(work, phone=False):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--window-size=900,900', '--host-resolver-rules=MAP %s 127.0.0.1' % OTHER_HOST):
        options.add_argument(arg)
    if phone:
        options.add_experimental_option('mobileEmulation', PHONE)
    options.add_argument('--user-data-dir=' + os.path.join(work, 'profile'))
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    options.set_capability('unhandledPromptBehavior', 'ignore')
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


class Run:
    """One case: a radio, the server, a browser, and what they saw."""

    def __init__(self, args, name, radio_args, phone=False):
        self.args = args
        self.name = name
        self.phone = phone
        self.work = tempfile.mkdtemp(prefix='rxweb-%s-' % name)
        self.radio = Radio(args.radio, self.work, radio_args)
        self.server = Server(args.site, self.radio.device, self.work)
        self.driver = browser(self.work, phone)
        self.driver.set_script_timeout(30)
        self.shots = set()
        self.audited = set()

    # ---- the page
    def open(self, query=''):
        self.driver.get(self.server.base + 'index.html' + query)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def scene(self):
        return self.js("const s = document.getElementById('scene');"
                       "return s.hidden ? -1 : Number(s.dataset.scene);")

    def message(self):
        return self.js("const m = document.getElementById('message');"
                       "return m.hidden ? '' : document.getElementById('message-heading').textContent + '|' +"
                       " document.getElementById('message-text').textContent;")

    def wait_for(self, what, test, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            value = test()
            if value:
                return value
            time.sleep(0.05)
        raise CaseFailed('%s: not within %d s (scene %s, title %r, message %r)'
                         % (what, limit, self.scene(), self.driver.title, self.message()))

    def wait_scene(self, wanted, limit=60):
        wanted = wanted if isinstance(wanted, (list, tuple)) else [wanted]
        self.wait_for('scene %s' % wanted, lambda: self.scene() in wanted, limit)
        # The buttons follow the sequencer's rest (OK is enabled once it can start).
        time.sleep(0.1)
        self.check_focus()
        self.check_policy()
        if self.phone:
            self.check_layout()
        self.shot()
        self.audit()
        return self.scene()

    def check_policy(self):
        """The page runs under the policy its server sends (scripts/webserver.py)
        and needs nothing that it forbids."""
        blocked = self.js('return window.rxViolations || [];')
        check(not blocked, 'the content security policy blocked: %s' % '; '.join(blocked))

    def check_layout(self):
        """On a phone: nothing wider than the screen or cut at its edges, no
        two controls over each other, each control at least 44 px high for
        a finger, and the page not scrolled away from its first lines by
        the focus."""
        problems = self.js(LAYOUT_CHECK)
        check(not problems, 'scene %d on a phone: %s' % (self.scene(), '; '.join(problems)))

    def check_focus(self):
        """The button the scene gives the focus has it once it can take it
        (a disabled button takes none: the page must focus it after
        enabling it), so that Space and a screen reader start there."""
        state = ('const s = document.getElementById("scene"), b = document.getElementById(s.dataset.focus);'
                 'return [s.dataset.focus, b ? !b.hidden && !b.disabled : false,'
                 ' document.activeElement ? document.activeElement.id : ""];')
        wanted, usable, _ = self.js(state)
        if wanted not in ('button1', 'button2') or not usable:
            return
        self.wait_for('the focus on %s' % wanted, lambda: self.js(state)[2] == wanted, 5)

    def shot(self):
        scene = self.scene()
        if self.args.shots and scene >= 0 and scene not in self.shots:
            self.shots.add(scene)
            prefix = 'phone-' if self.phone else ''
            self.driver.save_screenshot(os.path.join(self.args.shots, '%sscene%02d.png' % (prefix, scene)))

    # axe-core's audit of each scene the case reaches: no violation.
    def audit(self):
        scene = self.scene()
        if not self.args.axe or scene in self.audited:
            return
        self.audited.add(scene)
        if not self.js('return typeof axe !== "undefined";'):
            with open(self.args.axe, encoding='utf-8') as f:
                self.js(f.read())
        found = self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'axe.run(document).then(r => done({passed: r.passes.length, found: r.violations.map(v => v.id + ": " +'
            ' v.help + " at " + v.nodes.map(n => n.target.join(" ")).join(", "))}),'
            ' e => done({passed: 0, found: ["axe failed: " + e]}));')
        check(not found['found'], 'scene %d: accessibility violations: %s' % (scene, '; '.join(found['found'])))
        check(found['passed'] > 0, 'scene %d: axe checked nothing' % scene)
        print('  scene %d: axe: %d rules passed, no violation' % (scene, found['passed']))

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def back_tab(self):
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()

    def focused(self):
        return self.js('return document.activeElement ? document.activeElement.id : "";')

    # Moves the focus by Shift+Tab to the element and presses Enter: the
    # keyboard alone.
    def enter_on(self, element_id):
        for _ in range(6):
            if self.focused() == element_id:
                break
            self.back_tab()
        check(self.focused() == element_id, 'the focus did not reach %s' % element_id)
        self.wait_for('%s enabled' % element_id,
                      lambda: self.js('return !document.getElementById(arguments[0]).disabled;', element_id), 30)
        self.keys(Keys.ENTER)

    def shots_of(self, name):
        if self.args.shots:
            self.driver.save_screenshot(os.path.join(self.args.shots, name + '.png'))

    def audit_message(self):
        self.check_policy()
        self.audited.discard(-1)
        self.audit()

    def tap(self, element_id):
        """A finger's tap in the middle of the element, as a touch screen gives it."""
        self.wait_for('%s enabled' % element_id,
                      lambda: self.js('const b = document.getElementById(arguments[0]);'
                                      'return !b.hidden && !b.disabled;', element_id), 30)
        box = self.js('const e = document.getElementById(arguments[0]); e.scrollIntoView({block: "nearest"});'
                      'const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];',
                      element_id)
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart',
                                                                 'touchPoints': [{'x': box[0], 'y': box[1]}]})
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def click(self, element_id):
        self.wait_for('%s enabled' % element_id,
                      lambda: self.js('const b = document.getElementById(arguments[0]);'
                                      'return !b.hidden && !b.disabled;', element_id), 30)
        self.driver.find_element('id', element_id).click()

    # What the live regions announce: the scene's words as the Qt window
    # speaks them (each line's words, blank lines left out), failures as an alert.
    def announced(self, region, words):
        text = self.wait_for('the announcement', lambda: self.js(
            'return document.getElementById(arguments[0]).textContent;', region), 10)
        check(text == words, '%s announces %r, not %r' % (region, text, words))

    def lines(self):
        return self.js("return [...document.querySelectorAll('#notices p')].map(p => p.textContent).join('\\n');")

    def finish(self, failed):
        logs = []
        try:
            logs = self.driver.get_log('browser')
        except Exception:  # noqa: BLE001 - a browser that went away has no log
            pass
        try:
            self.driver.quit()
        except Exception:  # noqa: BLE001
            pass
        self.server.stop()
        report = self.radio.stop()
        if failed:
            for entry in logs:
                print('  browser:', entry.get('message'))
            print('  radio report:\n    ' + report.strip().replace('\n', '\n    '))
        shutil.rmtree(self.work, ignore_errors=True)
        return report


# ---- the cases: each gets a Run and returns the report lines it wants

def whole_by_keyboard(run):
    """The whole update by the keyboard alone; the title carries the percentage."""
    run.open()
    run.wait_scene(0)
    check(run.focused() == 'button2', 'the card\'s focus is not on No')
    # The release and the built-in firmware's versions come from the core.
    release = run.js('return document.getElementById("release").textContent;')
    check(re.match(r'^Release \S+ · firmware: main processor \S+, DSP \S+$', release), 'the release line: %r' % release)
    run.enter_on('button1')                      # Yes
    run.wait_scene(1)
    check('pick the port' in run.js("return document.getElementById('port-hint').textContent;"),
          'scene 1 does not say what to pick')
    run.enter_on('button1')                      # OK: the chooser, then the update
    run.wait_scene([2, 4], 60)                   # connecting (about a second), then the question
    run.wait_scene(4, 60)
    run.enter_on('button1')                      # Yes
    run.wait_scene([5, 6], 60)
    run.wait_scene(6, 120)
    titled = run.wait_for('the title with its percentage', lambda: re.match(r'^ *\d+% - ', run.driver.title), 60)
    check(titled, 'no percentage in the title')
    run.wait_for('a quarter of the CPU', lambda: run.js('return document.getElementById("progress").value;') >= 64, 300)
    check(re.match(r'^ *(2[5-9]|[3-9]\d|100)% - ', run.driver.title), 'the title does not follow the progress: %r'
          % run.driver.title)
    run.shots_of('scene06-writing')
    locks = run.js('return window.rxWakeLocks;')
    check(locks['held'] == 1, 'not one screen wake lock held while writing: %s' % locks)
    awake = run.js('const n = document.getElementById("awake-note"); return [n.hidden, n.dataset.awake, n.textContent];')
    check(not awake[0] and awake[1] == 'held' and 'Keep this tab open' in awake[2], 'the awake note: %s' % awake)
    run.wait_scene(7, 600)
    run.wait_scene(8, 600)
    check(run.js('return !document.getElementById("button1").hidden;'), 'scene 8 has no OK')
    run.enter_on('button1')
    run.wait_for('the end', lambda: run.message().startswith('The program has ended'), 30)
    run.wait_for('the wake lock let go', lambda: run.js('return window.rxWakeLocks.held;') == 0, 10)
    check(run.js('return document.getElementById("awake-note").hidden;'), 'the awake note outlived the writing')
    check_line_settings(run.server.control('log'))
    return [CPU_EQUAL, DSP_EQUAL]


def check_line_settings(log):
    """The port is opened 8N1 with the receive queue's size as the buffer,
    at 9,600 bit/s and again at 38,400; DTR and RTS are set through setSignals."""
    opens = [entry['open'] for entry in log if 'open' in entry]
    check(opens, 'the port was never opened')
    for options in opens:
        check((options['dataBits'], options['stopBits'], options['parity'], options['flowControl'],
               options['bufferSize']) == ('8', '1', 'none', 'none', '32000'), 'opened with %s' % options)
    rates = [options['baudRate'] for options in opens]
    check('9600' in rates and '38400' in rates, 'opened at %s' % rates)
    signals = [entry['signals'] for entry in log if 'signals' in entry]
    check({'dataTerminalReady': True, 'requestToSend': True} in signals, 'DTR and RTS never on: %s' % signals)


def not_needed(run):
    """Equal versions: not needed, no block written."""
    through_scene_1(run)
    run.wait_scene(9, 60)
    check('This update is not needed.' in run.lines(), 'scene 9 without its line')
    run.announced('spoken', 'This update is not needed.')
    return ['blocks written: 0']


def silent_then_retry(run):
    """A silent radio: scene 11; after its power cycle, Retry completes."""
    through_scene_1(run)
    run.wait_scene(11, 120)
    check(run.js('return document.getElementById("alerted").getAttribute("role");') == 'alert',
          'no alert region')
    run.announced('alerted', 'No Answer form the RX-77.\nPlease check the connection.')
    run.radio.power_cycle()
    run.click('button1')                         # Retry
    run.wait_scene(1)
    run.click('button1')
    run.wait_scene(4, 60)
    run.click('button1')
    run.wait_scene(8, 900)
    return [CPU_EQUAL, DSP_EQUAL]


def pulled_then_retry(run):
    """The cable pulled during the CPU data: the failure scene; after the
    radio's power cycle and the cable plugged in again, a new run completes."""
    through_scene_1(run)
    run.wait_scene(4, 60)
    run.click('button1')
    run.wait_scene(6, 120)
    run.wait_for('some CPU data written', lambda: run.js('return document.getElementById("progress").value;') > 20, 300)
    run.server.control('pull')
    run.wait_scene(15, 120)
    check('Detach the battery pack' in run.lines(), 'scene 15 without its advice')
    run.radio.power_cycle()
    run.server.control('plug')
    run.click('button1')                         # OK ends the program
    run.wait_for('the end', lambda: run.message().startswith('The program has ended'), 30)
    run.open()                                   # run again, as after 15 the program is started anew
    run.wait_scene(0)
    run.click('button1')
    run.wait_scene(1)
    run.click('button1')
    run.wait_scene([3, 4], 60)
    if run.scene() == 3:
        run.click('button1')
        run.wait_scene(4)
    run.click('button1')
    run.wait_scene(8, 900)
    return [CPU_EQUAL, DSP_EQUAL]


# The scenes of a failed run: the port, no answer, cannot update, the
# versions, the processors' failures.
FAILURE_SCENES = [10, 11, 12, 13, 14, 15, 16]


def framing_error_mid_cpu(run):
    """A framing error in the middle of the CPU's data: the stream ends with
    it and the port gives a new one, no byte lost; the page reads on and the
    update completes, as a native port sees one bad byte at most."""
    # About a third into the main processor's blocks (each answered by one byte).
    run.server.control('lineerror?after=2000&kind=FramingError')
    start_update(run)
    run.wait_scene([5, 6], 60)
    ended = run.wait_scene([8] + FAILURE_SCENES, 900)
    check(ended == 8, 'the update ended in scene %d, not 8' % ended)
    log = run.server.control('log')
    check(any(entry.get('lineError') == 'FramingError' for entry in log), 'no framing error was given: %s' % log)
    return [CPU_EQUAL, DSP_EQUAL]


def signals_refused(run):
    """What a browser may refuse without stopping the update: a port that
    refuses the modem lines (Chromium's NetworkError from setSignals)
    opened fine, and a screen wake lock refused is said while writing; the
    update goes on and completes."""
    run.server.control('nosignals')
    start_update(run, '?wakelock=refuse')
    run.wait_scene([5, 6], 60)
    run.wait_for('the refused wake lock said', lambda: run.js(
        'const n = document.getElementById("awake-note");'
        'return !n.hidden && n.dataset.awake === "refused" && n.textContent.includes("keep the screen on");'), 120)
    ended = run.wait_scene([8] + FAILURE_SCENES, 900)
    check(ended == 8, 'the update ended in scene %d, not 8' % ended)
    log = run.server.control('log')
    check(any('signalsRefused' in entry for entry in log), 'the modem lines were never refused: %s' % log)
    return [CPU_EQUAL, DSP_EQUAL]


def ports_changed_since_pick(run):
    """A port appears between the pick and the open, first in the list: a
    second adapter with the same USB ids, then a Bluetooth serial port
    without any. Each time the worker opens no port that could be another
    than the one picked and asks for the pick again; picked again with the
    lists alike, the update completes."""
    run.open()
    run.wait_scene(0)
    run.click('button1')
    for extra in ('extra-twin', 'extra-bluetooth'):
        run.wait_scene(1)
        run.server.control(extra)
        run.click('button1')
        run.wait_scene(10, 60)
        lines = run.lines()
        check('pick the port again' in lines, '%s: no word of picking again in %r' % (extra, lines))
        check(not any('open' in entry for entry in run.server.control('log')), '%s: a port was opened' % extra)
        run.click('button1')                     # Retry
    run.server.control('noextra')
    run.wait_scene(1)
    run.click('button1')
    run.wait_scene(4, 60)
    run.click('button1')
    ended = run.wait_scene([8] + FAILURE_SCENES, 900)
    check(ended == 8, 'the update ended in scene %d, not 8' % ended)
    return [CPU_EQUAL, DSP_EQUAL]


def no_serial_in_worker(run):
    """A browser that gives the page serial ports but not its worker: scene
    10 says so; nothing is opened."""
    run.server.control('noserial-worker')
    through_scene_1(run)
    run.wait_scene(10, 60)
    lines = run.lines()
    check('worker no serial ports' in lines, 'no word of the worker in %r' % lines)
    check(not any('open' in entry for entry in run.server.control('log')), 'a port was opened')
    return ['bytes received: 0, sent: 0']


def permission_gone_after_replug(run):
    """The port picked, then the cable pulled and plugged in again as a port
    the page has no permission for (as Chrome for Android forgets it): OK
    opens nothing and says the port went away; the chooser again, and the
    radio answers (No at the question leaves it unwritten)."""
    run.open()
    run.wait_scene(0)
    run.click('button1')
    run.wait_scene(1)
    run.click('port-choose')
    run.wait_for('the port listed', lambda: run.js('return document.getElementById("port-list").options.length;') == 1, 30)
    run.server.control('pull')
    run.server.control('replug-unpermitted')
    run.click('button1')
    note = run.wait_for('the note', lambda: run.js('return document.getElementById("port-note").textContent;'), 30)
    check('went away' in note, 'wrong note: %r' % note)
    check(run.scene() == 1, 'the page left scene 1')
    check(not any('open' in entry for entry in run.server.control('log')), 'a port without permission was opened')
    run.click('button1')                         # no port listed: the chooser, then the update
    run.wait_scene(4, 60)
    run.click('button2')                         # No
    run.wait_for('the end', lambda: run.message().startswith('The program has ended'), 30)
    return ['blocks written: 0', 'update mode left']


def downgrade(run):
    """Newer firmware in the radio: the downgrade question, then No ends it
    and sends the radio out of update mode; nothing is written."""
    through_scene_1(run)
    run.wait_scene(3, 60)
    run.click('button1')
    run.wait_scene(4)
    run.click('button2')
    run.wait_for('the end', lambda: run.message().startswith('The program has ended'), 30)
    return ['blocks written: 0', 'update mode left']


def refused(run):
    """A radio marked refused: scene 12, nothing written."""
    through_scene_1(run)
    run.wait_scene(12, 60)
    return ['blocks written: 0']


def dsp_boot_silent(run):
    """The DSP's boot loader silent once the CPU is written: scene 16 with
    its advice; the CPU written, the DSP not."""
    start_update(run)
    run.wait_scene(16, 900)
    check('Detach the battery pack' in run.lines(), 'scene 16 without its advice')
    run.announced('alerted', 'Firmware of DSP updating failed.\nDetach the battery pack, then reattach it and try again'
                  ' to update.')
    return [CPU_EQUAL, 'DSP flash: differs']


def service_worker_in_charge(run):
    run.wait_for('the service worker in charge', lambda: run.js('return navigator.serviceWorker.controller !== null;'), 60)


def reloaded_page_works(run):
    run.driver.refresh()
    run.wait_scene(0, 60)
    run.click('button1')
    run.wait_scene(1, 60)
    return ['bytes received: 0, sent: 0']


def kept_caches(run):
    return run.driver.execute_async_script('caches.keys().then(arguments[0]);')


def offline_and_installable(run):
    """Once opened, the page opens again without its server (the service
    worker keeps its files), and the browser finds it installable as an app."""
    run.open()
    run.wait_scene(0)
    service_worker_in_charge(run)
    # Opened once more through the service worker, which then keeps the
    # test's stand-in too (the page's own files it keeps when it is installed).
    run.driver.refresh()
    run.wait_scene(0)
    errors = run.driver.execute_cdp_cmd('Page.getInstallabilityErrors', {}).get('installabilityErrors', [])
    check(not errors, 'not installable: %s' % errors)
    run.server.stop()
    return reloaded_page_works(run)


def new_release(run):
    """A new release on the server: the service worker keeps it whole in a
    cache of its own, deletes the old one, and the open page says that a
    reload brings it; reloaded, the page works."""
    run.open()
    run.wait_scene(0)
    service_worker_in_charge(run)
    names = kept_caches(run)
    check(len(names) == 1 and names[0].startswith('rx77nova-update-page-'), 'not one cache of a release: %s' % names)
    run.server.control('newrelease')
    run.driver.execute_async_script('navigator.serviceWorker.getRegistration().then((r) => r.update())'
                                    '.then(() => arguments[0](), () => arguments[0]());')
    run.wait_for('the word of a new release',
                 lambda: run.js('const n = document.getElementById("release-note");'
                                'return !n.hidden && n.textContent.includes("new release");'), 60)
    # The old release's cache goes once the new one is active (a moment after it took charge).
    settled = run.wait_for('the old release\'s cache deleted', lambda: len(kept_caches(run)) == 1, 20)
    names = kept_caches(run)
    check(settled and names[0].startswith('rx77nova-update-page-next-'), 'not the new release\'s cache: %s' % names)
    return reloaded_page_works(run)


def opened_from_a_file(run):
    """The page opened as a file (a double click on index.html): a clear
    message, not a blank page."""
    run.driver.get('file://' + os.path.abspath(os.path.join(run.args.site, 'index.html')))
    run.wait_for('the message', lambda: run.message().startswith('This page must be opened from a web server'), 30)
    check('scripts/run --web' in run.message(), 'no word of how to serve it: %r' % run.message())
    return ['bytes received: 0, sent: 0']


def through_scene_1(run, query=''):
    """The page opened, the caution agreed to, and OK pressed in scene 1
    (the chooser picks the port where none is picked yet)."""
    run.open(query)
    run.wait_scene(0)
    run.click('button1')
    run.wait_scene(1)
    run.click('button1')


def start_update(run, query=''):
    through_scene_1(run, query)
    run.wait_scene(4, 60)
    run.click('button1')


def hidden_keeps_pace(run):
    """The tab hidden (another tab in front) for the whole writing: the
    worker keeps ticking and the update completes."""
    start_update(run)
    run.wait_scene([5, 6], 60)
    run.driver.execute_cdp_cmd('Target.createTarget', {'url': 'about:blank', 'background': False})
    check(run.js('return document.visibilityState;') == 'hidden', 'the tab is not hidden')
    # The browser let go of the screen's wake lock with the tab hidden: said.
    run.wait_for('the lost wake lock said', lambda: run.js(
        'const n = document.getElementById("awake-note");'
        'return !n.hidden && n.dataset.awake === "lost" && n.textContent.includes("hidden");'), 30)
    began = time.monotonic()
    run.wait_for('scene 8 while hidden', lambda: run.scene() == 8, 900)
    took = time.monotonic() - began
    check(run.js('return document.visibilityState;') == 'hidden', 'the tab came to the front')
    print('  writing with the tab hidden took %.1f s' % took)
    return [CPU_EQUAL, DSP_EQUAL]


def reload_asked(run):
    """A reload or a close while the CPU is written is asked about: the
    page's beforeunload handler cancels it (the browser then asks; WebDriver
    itself answers such questions yes at once, so the event is sent here as
    the browser sends it), the page says why, and the update goes on to its
    end. Before the writing and after it the same event is let through."""
    unload = ('const e = new Event("beforeunload", {cancelable: true});'
              'window.dispatchEvent(e); return e.defaultPrevented;')
    run.open()
    run.wait_scene(0)
    run.click('button1')
    run.wait_scene(1)
    check(not run.js(unload), 'a reload in scene 1 is held up')
    run.click('button1')
    run.wait_scene(4, 60)
    run.click('button1')
    run.wait_scene(6, 120)
    check(run.js(unload), 'a reload while the CPU is written is not asked about')
    note = run.wait_for('the closing note', lambda: run.js(
        'const n = document.getElementById("closing-note"); return !n.hidden && n.textContent;'), 30)
    print('  closing note: %s' % note)
    check(run.scene() in (6, 7), 'the page left the writing')
    # A second tab now: the first is updating, and it says so.
    first = run.driver.current_window_handle
    run.driver.switch_to.new_window('tab')
    run.open()
    run.wait_for('the refusal', lambda: run.message().startswith('Another tab is updating'), 30)
    run.driver.close()
    run.driver.switch_to.window(first)
    run.wait_scene(8, 900)
    check(not run.js(unload), 'a reload after the update is held up')
    return [CPU_EQUAL, DSP_EQUAL]


def second_tab_refused(run):
    """One update at a time across tabs: a second tab, while the first writes
    nothing, says that the page is open in another tab."""
    run.open()
    run.wait_scene(0)
    run.click('button1')
    run.wait_scene(1)
    first = run.driver.current_window_handle
    run.driver.switch_to.new_window('tab')
    run.open()
    run.wait_for('the refusal', lambda: run.message().startswith('This page is open in another tab'), 30)
    run.shots_of('second-tab')
    run.audit_message()
    run.driver.close()
    run.driver.switch_to.window(first)
    check(run.scene() == 1, 'the first tab left scene 1')
    return ['bytes received: 0, sent: 0']


def no_web_serial(run):
    """A browser without navigator.serial: the message naming the browsers that have it."""
    run.open('?noserial')
    text = run.wait_for('the message', lambda: run.message(), 30)
    check(text.startswith('This browser cannot reach serial ports') and 'Chrome' in text and 'Firefox' in text
          and 'Android' in text, 'wrong message: %r' % text)
    run.shots_of('no-web-serial')
    run.audit_message()
    return ['bytes received: 0, sent: 0']


def plain_http_elsewhere(run):
    """Plain http from another host: the page says it must be served over https."""
    run.driver.get('http://%s:%d/index.html' % (OTHER_HOST, run.server.port))
    text = run.wait_for('the message', lambda: run.message(), 30)
    check(text.startswith('This page must be served over https'), 'wrong message: %r' % text)
    run.shots_of('plain-http')
    return ['bytes received: 0, sent: 0']


def chooser_dismissed(run):
    """The chooser dismissed: back in scene 1, told that nothing was sent."""
    through_scene_1(run, '?chooser=dismiss')
    note = run.wait_for('the note', lambda: run.js('return document.getElementById("port-note").textContent;'), 30)
    check('nothing was sent' in note, 'wrong note: %r' % note)
    check(run.scene() == 1, 'the page left scene 1')
    return ['bytes received: 0, sent: 0']


def chooser_vanished(run):
    """The cable pulled while the chooser is open: scene 1 says the port went
    away and nothing is opened; plugged in again and picked, the radio
    answers (and No at the question leaves it unwritten)."""
    through_scene_1(run, '?chooser=vanish')
    note = run.wait_for('the note', lambda: run.js('return document.getElementById("port-note").textContent;'), 30)
    check('went away' in note, 'wrong note: %r' % note)
    check(run.scene() == 1, 'the page left scene 1')
    check(not [entry for entry in run.server.control('log') if 'open' in entry], 'a port that went away was opened')
    run.server.control('plug')
    run.js('window.rxChooser = "pick";')
    run.click('button1')
    run.wait_scene(4, 60)
    run.click('button2')                         # No
    run.wait_for('the end', lambda: run.message().startswith('The program has ended'), 30)
    return ['blocks written: 0', 'update mode left']


def port_held(run):
    """A port another program holds: the port-failure scene with the browser's reason."""
    run.server.control('hold')
    through_scene_1(run)
    run.wait_scene(10, 60)
    lines = run.lines()
    # Chromium says NetworkError for every refusal of the system; on Linux
    # the page names the usual causes.
    check('would not open' in lines and 'NetworkError' in lines and 'dialout' in lines
          and 'another program holds the port' in lines, 'no cause in %r' % lines)
    return ['bytes received: 0, sent: 0']


# What a phone's screen shows wrong: every shown part inside the screen's
# width, controls apart and high enough for a finger.
LAYOUT_CHECK = '''
const width = document.documentElement.clientWidth;
const problems = [];
if (!matchMedia('(pointer: coarse)').matches) problems.push('the pointer is not coarse');
if (document.documentElement.scrollWidth > width) {
  problems.push('the page is ' + document.documentElement.scrollWidth + ' px wide on a screen of ' + width);
}
const shown = [...document.querySelectorAll('#window button, #window select, #window progress, #window p, #window h1, #window h2')]
  .filter((e) => e.getClientRects().length > 0 && !e.closest('.only-read'));
for (const e of shown) {
  const r = e.getBoundingClientRect();
  const name = e.id || e.tagName.toLowerCase() + ' "' + e.textContent.slice(0, 30) + '"';
  if (r.left < -0.5 || r.right > width + 0.5) problems.push(name + ' cut at ' + Math.round(r.left) + '..' + Math.round(r.right));
  if (e.scrollWidth > e.clientWidth + 1 && e.tagName === 'P') problems.push(name + ' overflows its width');
}
const controls = shown.filter((e) => e.matches('button, select, progress'));
for (const c of controls) {
  if (c.matches('button, select') && c.getBoundingClientRect().height < 44) {
    problems.push(c.id + ' is ' + c.getBoundingClientRect().height + ' px high');
  }
  if (c.matches('progress') && c.getBoundingClientRect().height < 12) {
    problems.push('the progress bar is ' + c.getBoundingClientRect().height + ' px high');
  }
}
for (let i = 0; i < controls.length; i++) {
  for (let j = i + 1; j < controls.length; j++) {
    const a = controls[i].getBoundingClientRect(), b = controls[j].getBoundingClientRect();
    if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
      problems.push(controls[i].id + ' over ' + controls[j].id);
    }
  }
}
return problems;
'''


def phone_by_touch(run):
    """A phone's browser (Chromium's mobile emulation: 360 x 740, touch, a
    coarse pointer): the whole update by taps; in every scene nothing is
    cut or overlaps and every control takes a finger; the caution stays at
    its first line when its button takes the focus; the progress is
    announced at every tenth."""
    run.open()
    run.wait_scene(0)
    check(run.js('return window.scrollY;') == 0, 'the focus scrolled the caution away')
    run.tap('button1')                           # Yes
    run.wait_scene(1)
    run.tap('button1')                           # OK: the chooser, then the update
    run.wait_scene(4, 60)
    run.tap('button1')                           # Yes
    run.wait_scene([5, 6], 60)
    run.wait_scene(6, 120)
    spoken = run.wait_for('the progress announced', lambda: re.match(
        r'^Progress [1-9]0 %$', run.js('return document.getElementById("progress-spoken").textContent;')), 300)
    print('  announced: %s' % spoken.group(0))
    run.shots_of('phone-scene06-writing')
    run.wait_scene(7, 600)
    run.wait_scene(8, 600)
    run.tap('button1')
    run.wait_for('the end', lambda: run.message().startswith('The program has ended'), 30)
    return [CPU_EQUAL, DSP_EQUAL]


def reload_while_writing(run):
    """The page reloaded while the main processor is written (the user said
    yes to the browser's question): the next visit says first that the
    last update was interrupted and that the radio needs it again; the
    opening card comes after."""
    start_update(run)
    run.wait_scene(6, 120)
    run.wait_for('some CPU data written', lambda: run.js('return document.getElementById("progress").value;') > 20, 300)
    try:
        run.driver.refresh()
    except UnexpectedAlertPresentException:
        pass
    # The browser asks whether to leave (the page held the reload up): yes.
    try:
        run.driver.switch_to.alert.accept()
    except Exception:  # noqa: BLE001 - a browser that did not ask has no question to answer
        pass
    text = run.wait_for('the word of the interruption',
                        lambda: run.message().startswith('The last update was interrupted') and run.message(), 60)
    check('main processor' in text and 'needs the update again' in text, 'wrong message: %r' % text)
    run.audit_message()
    run.shots_of('interrupted')
    run.click('message-button')
    run.wait_scene(0)
    check(run.js('return localStorage.length;') == 0, 'the interruption is still remembered')
    return ['main processor flash: differs']


def worker_stops_mid_cpu(run):
    """The page's worker fails in the middle of the CPU's data: the page says
    that the update was interrupted (not that the program could not start,
    and no stack trace), lets go of the screen and the tabs' locks once the
    worker has stopped, and the next visit says it again first."""
    run.server.control('lineerror?after=2000&kind=WorkerStops')
    start_update(run)
    text = run.wait_for('the word of the interruption',
                        lambda: run.message().startswith('The update was interrupted') and run.message(), 300)
    check('needs the update again' in text and ' at ' not in text and 'Error' not in text, 'wrong message: %r' % text)
    run.wait_for('the wake lock let go', lambda: run.js('return window.rxWakeLocks.held;') == 0, 10)
    held = run.driver.execute_async_script('navigator.locks.query().then((s) => arguments[0](s.held.map((l) => l.name)));')
    check(held == [], 'locks still held: %s' % held)
    run.driver.refresh()
    run.wait_for('the word on the next visit', lambda: run.message().startswith('The last update was interrupted'), 60)
    return ['main processor flash: differs']


def close_at_the_outcome(run):
    """A close asked while the page still draws the writing (it lags its
    worker) although the worker already shows the outcome: the outcome
    stays in view with the end below it, not replaced by the end."""
    start_update(run)
    run.wait_scene(7, 600)
    run.js('rxHoldAnswers();')
    run.wait_for('the outcome held back', lambda: run.js(
        'return rxHeldAnswers().some((m) => m.reaction && m.reaction.view && m.reaction.view.scene === 8);'), 600)
    asked = run.js('const e = new Event("beforeunload", {cancelable: true});'
                   'window.dispatchEvent(e); return e.defaultPrevented;')
    check(asked, 'the page, still writing as far as it knows, let the close through')
    run.wait_for('the end held back', lambda: run.js('return rxHeldAnswers().some((m) => m.type === "ended");'), 30)
    run.js('rxLetAnswersGo();')
    run.wait_for('the end drawn', lambda: run.js(
        'const n = document.getElementById("closing-note"); return !n.hidden && n.textContent.includes("ended");'), 30)
    check(run.scene() == 8, 'the outcome went from view (scene %d, message %r)' % (run.scene(), run.message()))
    check(run.js('return document.getElementById("button1").hidden;'), 'the outcome\'s OK is still offered')
    run.shots_of('closed-at-the-outcome')
    return [CPU_EQUAL, DSP_EQUAL]


CASES = {
    'WholeByKeyboard': (whole_by_keyboard, []),
    'NotNeeded': (not_needed, ['--firmware', 'same']),
    'SilentThenRetry': (silent_then_retry, ['--fault', 'ident:silent']),
    'PulledThenRetry': (pulled_then_retry, []),
    'HiddenKeepsPace': (hidden_keeps_pace, []),
    'ReloadAsked': (reload_asked, []),
    'SecondTabRefused': (second_tab_refused, []),
    'NoWebSerial': (no_web_serial, []),
    'PlainHttpElsewhere': (plain_http_elsewhere, []),
    'ChooserDismissed': (chooser_dismissed, []),
    'ChooserVanished': (chooser_vanished, []),
    'PortHeld': (port_held, []),
    'Downgrade': (downgrade, ['--firmware', 'new']),
    'Refused': (refused, ['--firmware', 'refused']),
    'DspBootSilent': (dsp_boot_silent, ['--fault', 'dsp.boot:silent']),
    'OfflineAndInstallable': (offline_and_installable, []),
    'FramingErrorMidCpu': (framing_error_mid_cpu, []),
    'SignalsRefused': (signals_refused, []),
    'PortsChangedSincePick': (ports_changed_since_pick, []),
    'NewRelease': (new_release, []),
    'OpenedFromAFile': (opened_from_a_file, []),
    'ReloadWhileWriting': (reload_while_writing, []),
    'WorkerStopsMidCpu': (worker_stops_mid_cpu, []),
    'CloseAtTheOutcome': (close_at_the_outcome, []),
    'PhoneByTouch': (phone_by_touch, [], True),
    'NoSerialInWorker': (no_serial_in_worker, []),
    'PermissionGoneAfterReplug': (permission_gone_after_replug, []),
}


# A loaded machine can hold a pseudo-terminal's bytes back past the
# program's 100 ms resend, and the update then rightly fails. A failed case
# runs again on a fresh radio only when a stall meter saw the machine stall
# for longer than that meanwhile, by the one rule of the stall meter's
# program (its judge, which shows it and writes it to the run's set-aside
# log); nothing the page or the radio reports counts, and the third
# set-aside fails the case.
def run_case(args, name):
    set_aside = 0
    for attempt in range(1, 100):
        with tempfile.TemporaryDirectory() as workdir:
            reading = os.path.join(workdir, 'stall')
            meter = subprocess.Popen([args.meter, 'watch', reading])
            try:
                passed, why = run_once(args, name)
            finally:
                meter.send_signal(signal.SIGTERM)
                meter.wait()
            if passed:
                return True
            judged = subprocess.run([args.meter, 'judge', reading, 'Web.' + name, str(set_aside), why],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(judged.stdout.strip())
        if judged.returncode != 0:
            return False
        set_aside += 1
    return False


def run_once(args, name):
    test, radio_args, *phone = CASES[name]
    run = Run(args, name, radio_args, bool(phone and phone[0]))

    failed = True
    why = ''
    started = time.monotonic()
    try:
        wants = test(run)
        failed = False
    except (CaseFailed, TimeoutException, UnexpectedAlertPresentException) as error:
        print('%s: FAILED: %s' % (name, error))
        why = str(error).splitlines()[0] if str(error) else type(error).__name__
        wants = []
    report = run.finish(failed)
    missing = [want for want in wants if want not in report]
    if missing and not failed:
        print('%s: FAILED: the radio\'s report has no %s' % (name, missing))
        print('  radio report:\n    ' + report.strip().replace('\n', '\n    '))
        failed = True
        why = 'the radio\'s report has no %s' % missing
    print('%s: %s (%.1f s)' % (name, 'FAILED' if failed else 'passed', time.monotonic() - started))
    return not failed, why


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site')
    parser.add_argument('--radio')
    parser.add_argument('--meter', help='the stall meter, rx-stall-meter: the one rule for running a case again')
    parser.add_argument('--shots')
    parser.add_argument('--axe', help="axe-core's axe.min.js: each scene reached is audited")
    parser.add_argument('--list', action='store_true')
    parser.add_argument('cases', nargs='*')
    args = parser.parse_args()
    if args.list:
        print('\n'.join(CASES))
        return 0
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    for what, path in (('page', os.path.join(args.site or '', 'index.html')), ('emulated radio', args.radio or ''),
                       ('stall meter', args.meter or ''),
                       ('browser', '/usr/bin/chromium'), ('browser driver', '/usr/bin/chromedriver')):
        if not os.path.exists(path):
            print('skipped: no %s at %s (scripts/web-build makes the page)' % (what, path))
            return 77
    if args.axe and not os.path.exists(args.axe):
        print('no axe-core at %s (scripts/web-build fetches it)' % args.axe)
        return 1
    results = [run_case(args, name) for name in (args.cases or list(CASES))]
    return 0 if all(results) else 1


if __name__ == '__main__':
    sys.exit(main())

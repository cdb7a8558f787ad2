#!/usr/bin/python3
"""The page against the terminal form, both against a paced emulated radio
(the cable's real speed both ways): the time of a whole update in the
terminal form, in the browser with its tab in front, and in the browser with
its tab hidden for the whole writing. Each run has the machine to itself
(one after another, in turn, ROUNDS times): run at once, the browser's
processes and the terminal form would share two cores, and the heavier
would lose. Also the page's transfer size (gzip, as a server sends it) and
its start time to the opening card.

  bench/web_bench.py --site build/web --radio RADIO --program rx77nova-update
                     [--rounds N] [--unpaced] [--no-hidden]

Where the time goes: the radio reports the program's turn-round (from an
answer's last byte out to the next request's first byte in) for each run,
and the browser's stand-in for navigator.serial times the page's own share
of it (from the radio's bytes reaching the page's side to its next write);
the rest is the test bridge's (the browser's WebSocket, the bridge, the
pseudo-terminal), which a real cable through Web Serial does not have.
"""
import argparse
import gzip
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import web_cases  # noqa: E402

# The page's clock on each scene change and on each press of button 1, kept
# in the page by the test, so that the driver's polling is no part of the time.
WATCH_SCENES = """
window.rxTimes = {scenes: [], presses: []};
const scene = document.getElementById('scene');
new MutationObserver(() => {
  if (!scene.hidden) window.rxTimes.scenes.push([Number(scene.dataset.scene), performance.now()]);
}).observe(scene, {attributes: true, attributeFilter: ['data-scene', 'hidden']});
document.getElementById('button1').addEventListener('click',
  () => window.rxTimes.presses.push(performance.now()), true);
"""


class Outcome:
    def __init__(self, took, ok, report, share=None):
        self.took = took
        self.ok = ok
        self.report = report
        self.share = share    # the page's own share: {count, totalMs}
        self.wire = wire_seconds(report)
        found = re.search(r"program's turn-round: (\d+) times, median ([\d.]+) ms, 90th percentile ([\d.]+) ms,"
                          r" total ([\d.]+) s", report)
        self.turns = int(found.group(1)) if found else 0
        self.turn_median = float(found.group(2)) if found else 0.0
        self.turn_total = float(found.group(4)) if found else 0.0


def terminal(args, radio_args):
    work = tempfile.mkdtemp(prefix='rxbench-term-')
    radio = web_cases.Radio(args.radio, work, radio_args)
    env = dict(os.environ, RX77NOVA_PORT_DIR=radio.dir, QT_QPA_PLATFORM='offscreen')
    began = time.monotonic()
    status = subprocess.run([args.program, '--port', '3', '--agree', '--yes'], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    took = time.monotonic() - began
    report = radio.stop()
    return Outcome(took, status == 0 and web_cases.CPU_EQUAL in report and web_cases.DSP_EQUAL in report, report)


def browser(args, radio_args, hidden):
    """The page's time runs from its OK in scene 1 (the port chosen; the
    terminal form's clock also starts before its port opens) to scene 8,
    without the time the question waited for its Yes: the terminal form
    answers it at once (--yes)."""
    run = web_cases.Run(args, 'bench', radio_args)
    took, ok, share = 0.0, False, None
    try:
        run.open()
        run.wait_scene(0)
        run.js(WATCH_SCENES)
        run.click('button1')
        run.wait_scene(1)
        run.click('button1')
        run.wait_scene(4, 120)
        run.click('button1')
        if hidden:
            run.wait_scene([5, 6], 120)
            run.driver.execute_cdp_cmd('Target.createTarget', {'url': 'about:blank', 'background': False})
        run.wait_for('completed', lambda: run.scene() == 8, 3600)
        times = run.js('return window.rxTimes;')
        shown = {}
        for number, at in times['scenes']:
            shown.setdefault(int(number), at)
        presses = times['presses']          # card's Yes, scene 1's OK, the question's Yes
        took = (shown[8] - presses[1] - (presses[2] - shown[4])) / 1000
        ok = not hidden or run.js('return document.visibilityState;') == 'hidden'
        shares = [entry['pageShare'] for entry in run.server.control('log') if 'pageShare' in entry]
        share = {'count': sum(s['count'] for s in shares), 'totalMs': sum(s['totalMs'] for s in shares)}
    finally:
        report = run.finish(False)
    return Outcome(took, ok and web_cases.CPU_EQUAL in report and web_cases.DSP_EQUAL in report, report, share)


# What the sequencer waits on purpose in the writing half (docs/performance.md,
# "Full update at the cable's speed"): 1.1 s + 2 x 2.7 s.
PRESCRIBED_WAITS = 6.5


def wire_seconds(report):
    """The bytes both ways at 38,400 bit/s, 10 bits a byte."""
    found = re.search(r'bytes received: (\d+), sent: (\d+)', report)
    return (int(found.group(1)) + int(found.group(2))) * 10 / 38400 if found else 0.0


def page_numbers(args):
    files = ['index.html', 'page.css', 'page.js', 'worker.js', 'serial-link.js', 'rx77nova-core.js',
             'rx77nova-core.wasm', 'title.png', 'icon.png', 'manifest.webmanifest']
    raw = packed = 0
    for name in files:
        with open(os.path.join(args.site, name), 'rb') as f:
            data = f.read()
        raw += len(data)
        packed += len(gzip.compress(data, 9))
    print('page transfer: %d bytes, %d bytes gzip-compressed (%s)' % (raw, packed, ', '.join(files)))
    run = web_cases.Run(args, 'start', [])
    try:
        times = []
        for _ in range(3):
            began = time.monotonic()
            run.open()
            run.wait_for('the card', lambda: run.scene() == 0, 60)
            times.append(time.monotonic() - began)
        print('start to the opening card: %s s (3 loads, a fresh profile first)'
              % ', '.join('%.2f' % t for t in times))
    finally:
        run.finish(False)


def describe(name, outcome, base):
    line = ('%-9s %7.2f s  %.4f x (wire %.1f s + waits %.1f s)  %.4f x the terminal form  %s\n'
            '          turn-round %d times, median %.2f ms, total %.2f s'
            % (name, outcome.took, outcome.took / (outcome.wire + PRESCRIBED_WAITS), outcome.wire,
               PRESCRIBED_WAITS, outcome.took / base, 'completed' if outcome.ok else 'FAILED',
               outcome.turns, outcome.turn_median, outcome.turn_total))
    if outcome.share:
        page = outcome.share['totalMs'] / 1000
        line += ('; the page\'s own share %.2f s (%d turns), the test bridge\'s %.2f s'
                 % (page, outcome.share['count'], outcome.turn_total - page))
    print(line, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--radio', required=True)
    parser.add_argument('--program', required=True)
    parser.add_argument('--rounds', type=int, default=1)
    parser.add_argument('--unpaced', action='store_true')
    parser.add_argument('--no-hidden', action='store_true')
    args = parser.parse_args()
    args.shots = None
    args.axe = None
    page_numbers(args)
    radio_args = [] if args.unpaced else ['--paced']
    kinds = ['terminal', 'browser'] + ([] if args.no_hidden else ['hidden'])
    outcomes = {kind: [] for kind in kinds}
    for round_number in range(1, args.rounds + 1):
        print('round %d' % round_number, flush=True)
        for kind in kinds:
            outcome = terminal(args, radio_args) if kind == 'terminal' else browser(args, radio_args,
                                                                                     kind == 'hidden')
            outcomes[kind].append(outcome)
            describe(kind, outcome, outcomes['terminal'][-1].took)
    if args.rounds > 1:
        base = statistics.median(o.took for o in outcomes['terminal'])
        for kind in kinds:
            took = statistics.median(o.took for o in outcomes[kind])
            print('median %-9s %7.2f s  %.4f x the terminal form' % (kind, took, took / base))
    return 0 if all(o.ok for runs in outcomes.values() for o in runs) else 1


if __name__ == '__main__':
    sys.exit(main())

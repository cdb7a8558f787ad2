#!/usr/bin/python3
"""The page against the terminal form, both against a paced emulated radio
(the cable's real speed both ways), side by side in one run: the time of a
whole update in the terminal form, in the browser with its tab in front,
and in the browser with its tab hidden for the whole writing. Also the
page's transfer size (gzip, as a server sends it) and its start time to the
opening card.

  bench/web_bench.py --site build/web --radio RADIO --program rx77nova-update [--unpaced]
"""
import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import web_cases  # noqa: E402


def terminal(args, radio_args, out):
    work = tempfile.mkdtemp(prefix='rxbench-term-')
    radio = web_cases.Radio(args.radio, work, radio_args)
    env = dict(os.environ, RX77NOVA_PORT_DIR=radio.dir, QT_QPA_PLATFORM='offscreen')
    began = time.monotonic()
    status = subprocess.run([args.program, '--port', '3', '--agree', '--yes'], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    took = time.monotonic() - began
    report = radio.stop()
    out['terminal'] = (took, status == 0 and web_cases.CPU_EQUAL in report and web_cases.DSP_EQUAL in report,
                       wire_seconds(report))


def browser(args, radio_args, hidden, out):
    run = web_cases.Run(args, 'bench', radio_args)
    ok = False
    try:
        run.open()
        run.wait_scene(0)
        run.click('button1')
        run.wait_scene(1)
        began = time.monotonic()  # the terminal form's clock starts before the port opens, as here
        run.click('button1')
        run.wait_scene(4, 120)
        run.click('button1')
        if hidden:
            run.wait_scene([5, 6], 120)
            run.driver.execute_cdp_cmd('Target.createTarget', {'url': 'about:blank', 'background': False})
        run.wait_for('completed', lambda: run.scene() == 8, 3600)
        took = time.monotonic() - began
        ok = not hidden or run.js('return document.visibilityState;') == 'hidden'
    finally:
        report = run.finish(False)
    out['hidden' if hidden else 'browser'] = (took, ok and web_cases.CPU_EQUAL in report, wire_seconds(report))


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--radio', required=True)
    parser.add_argument('--program', required=True)
    parser.add_argument('--unpaced', action='store_true')
    args = parser.parse_args()
    args.shots = None
    args.axe = None
    page_numbers(args)
    radio_args = [] if args.unpaced else ['--paced']
    out = {}
    runs = [threading.Thread(target=terminal, args=(args, radio_args, out)),
            threading.Thread(target=browser, args=(args, radio_args, False, out)),
            threading.Thread(target=browser, args=(args, radio_args, True, out))]
    for run in runs:
        run.start()
    for run in runs:
        run.join()
    base = out['terminal'][0]
    for name in ('terminal', 'browser', 'hidden'):
        took, ok, wire = out[name]
        print('%-9s %7.1f s  %.4f x (wire %.1f s + waits %.1f s)  %.4f x the terminal form  %s'
              % (name, took, took / (wire + PRESCRIBED_WAITS), wire, PRESCRIBED_WAITS, took / base,
                 'completed' if ok else 'FAILED'))
    return 0 if all(ok for _, ok, _ in out.values()) else 1


if __name__ == '__main__':
    sys.exit(main())

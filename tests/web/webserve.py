#!/usr/bin/python3
"""Serves the page's folder for the browser tests, with the test-only stand-in
for navigator.serial put in front of the page's own script and the worker's,
and bridges each port the stand-in opens to the emulated radio's
pseudo-terminal over a WebSocket.

Never shipped: the page itself knows nothing of this.

  webserve.py SITE_DIR DEVICE [--port N]      (prints "serving PORT" when up)

Control (HTTP GET, for the test):
  /control/pull     the cable is pulled: every open port's stream ends and
                    the stand-in fires 'disconnect'; no port is listed
  /control/plug     the cable is plugged in again (a new port object)
  /control/hold     another program holds the port: opens fail
  /control/free     it lets go again
  /control/log      what the stand-in did (opens with their options, signals)
  /control/state    {plugged, generation, noSignals} (the stand-in asks it)
  /control/lineerror?after=N&kind=K  once the radio has sent N bytes, the
                    stream ends with a line error K (FramingError, ...) and a
                    new one goes on, no byte lost, as Chromium does; with
                    kind=WorkerStops the page's worker fails there instead
  /control/nosignals  the port refuses the modem lines (a NetworkError)
  /control/noserial-worker  the page's worker has no navigator.serial
  /control/replug-unpermitted  plugged in again as a port the page has no
                    permission for (as Android forgets it); /control/permit
                    is the chooser's grant
  /control/newrelease  sw.js is served with another stamp: a new release
  /control/extra-twin, /control/extra-bluetooth  a port appears first in the
                    worker's list after the pick: an adapter with the same
                    USB ids, or a Bluetooth serial port without any;
                    /control/noextra takes it away
"""
import base64
import hashlib
import http.server
import json
import os
import select
import socket
import socketserver
import struct
import sys
import termios
import threading
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
# The page is served as scripts/run --web serves it: its headers (the
# content security policy among them), its types, compressed.
sys.path.insert(0, os.path.join(HERE, '..', '..', 'scripts'))
from webserver import SiteHandler  # noqa: E402
MAGIC = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11'
PULLED = 4000   # close code: the cable was pulled
HELD = 4001     # close code: the port is held by another program


class Bridge:
    """The state the stand-in and the test share."""

    def __init__(self, device):
        self.device = device
        self.lock = threading.Lock()
        self.plugged = True
        self.held = False
        self.generation = 1
        self.sockets = []
        self.log = []
        self.no_signals = False
        self.no_serial_worker = False
        self.unpermitted = 0     # a generation of the port the page has no permission for
        self.extra = ''
        self.new_release = False
        self.line_error = None   # (after how many of the radio's bytes, which error)
        self.from_radio = 0

    def note(self, entry):
        with self.lock:
            self.log.append(entry)


def send_frame(sock, opcode, payload, lock):
    header = bytes([0x80 | opcode])
    n = len(payload)
    if n < 126:
        header += bytes([n])
    elif n < 65536:
        header += bytes([126]) + struct.pack('>H', n)
    else:
        header += bytes([127]) + struct.pack('>Q', n)
    with lock:
        sock.sendall(header + payload)


def unmask(data, mask):
    """A client's frame payload unmasked, a whole int at a time (a byte loop
    in Python costs about 0.1 ms for one of the program's packets)."""
    n = len(data)
    if n == 0:
        return b''
    key = int.from_bytes((mask * (n // 4 + 1))[:n], 'little')
    return (int.from_bytes(data, 'little') ^ key).to_bytes(n, 'little')


def take_frame(buffer):
    """The first whole frame in buffer as (opcode, payload), removed from
    it; None while it is not all there."""
    if len(buffer) < 2:
        return None
    opcode = buffer[0] & 0x0F
    n = buffer[1] & 0x7F
    at = 2
    if n == 126:
        if len(buffer) < 4:
            return None
        n = struct.unpack('>H', bytes(buffer[2:4]))[0]
        at = 4
    elif n == 127:
        if len(buffer) < 10:
            return None
        n = struct.unpack('>Q', bytes(buffer[2:10]))[0]
        at = 10
    masked = buffer[1] & 0x80
    mask = bytes(buffer[at:at + 4]) if masked else b''
    at += 4 if masked else 0
    if len(buffer) < at + n:
        return None
    payload = bytes(buffer[at:at + n])
    del buffer[:at + n]
    return opcode, unmask(payload, mask) if masked else payload


class Handler(SiteHandler):
    bridge = None
    cache_control = 'no-store'

    def translate_path(self, path):
        path = path.split('?', 1)[0]
        if path.startswith('/test/'):
            return os.path.join(HERE, os.path.basename(path))
        return super().translate_path(path)

    def reply(self, body, kind='application/json'):
        data = body.encode()
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path = self.path.split('?', 1)[0]
        if self.headers.get('Upgrade', '').lower() == 'websocket':
            return self.serial()
        if path.startswith('/control/'):
            # The line error's switch carries its own query.
            what = self.path if path == '/control/lineerror' else path
            return self.control(what[len('/control/'):])
        name = path.lstrip('/') or 'index.html'
        if name in ('index.html', 'worker.js'):
            return self.injected(name)
        if name == 'sw.js' and self.bridge.new_release:
            with open(os.path.join(self.site, name), encoding='utf-8') as f:
                text = f.read().replace("const Stamp = '", "const Stamp = 'next-", 1)
            return self.send_site_file(os.path.join(self.site, name), text.encode())
        return super().do_GET()

    # The stand-in goes in front of the page's script and of the worker's.
    def injected(self, name):
        with open(os.path.join(self.site, name), encoding='utf-8') as f:
            text = f.read()
        query = self.path.split('?', 1)[1] if '?' in self.path else ''
        if name == 'index.html':
            tag = '<script src="/test/serial-standin.js?%s"></script>\n' % query
            text = text.replace('<script src="serial-link.js">', tag + '<script src="serial-link.js">', 1)
        else:
            text = "importScripts('/test/serial-standin.js');\n" + text
        self.send_site_file(os.path.join(self.site, name), text.encode())

    def control(self, what):
        b = self.bridge
        if what == 'state':
            return self.reply(json.dumps({'plugged': b.plugged, 'generation': b.generation,
                                          'noSignals': b.no_signals, 'extra': b.extra,
                                          'noSerialWorker': b.no_serial_worker, 'unpermitted': b.unpermitted}))
        if what == 'log':
            with b.lock:
                return self.reply(json.dumps(b.log))
        if what == 'pull':
            with b.lock:
                b.plugged = False
                sockets = list(b.sockets)
            for sock, lock in sockets:
                try:
                    send_frame(sock, 8, struct.pack('>H', PULLED), lock)
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            b.note({'pulled': True})
        elif what in ('plug', 'replug-unpermitted'):
            with b.lock:
                b.plugged = True
                b.generation += 1
                if what == 'replug-unpermitted':
                    b.unpermitted = b.generation
        elif what == 'permit':
            b.unpermitted = 0
        elif what == 'noserial-worker':
            b.no_serial_worker = True
        elif what.startswith('lineerror?'):
            query = dict(p.split('=', 1) for p in what.split('?', 1)[1].split('&'))
            with b.lock:
                b.line_error = (int(query['after']), query['kind'])
                b.from_radio = 0
        elif what == 'newrelease':
            b.new_release = True
        elif what == 'nosignals':
            b.no_signals = True
        elif what in ('extra-twin', 'extra-bluetooth', 'noextra'):
            b.extra = what[len('extra-'):] if what != 'noextra' else ''
        elif what == 'hold':
            b.held = True
        elif what == 'free':
            b.held = False
        return self.reply('{}')

    def serial(self):
        b = self.bridge
        key = self.headers['Sec-WebSocket-Key']
        accept = base64.b64encode(hashlib.sha1((key + MAGIC).encode()).digest()).decode()
        self.protocol_version = 'HTTP/1.1'
        self.send_response(101)
        self.send_header('Upgrade', 'websocket')
        self.send_header('Connection', 'Upgrade')
        self.send_header('Sec-WebSocket-Accept', accept)
        super(http.server.SimpleHTTPRequestHandler, self).end_headers()
        self.wfile.flush()
        sock = self.connection
        # Each answer of the radio goes out at once, as a cable's bytes do.
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        lock = threading.Lock()
        query = dict(p.split('=', 1) for p in self.path.split('?', 1)[1].split('&')) if '?' in self.path else {}
        if b.held or not b.plugged:
            b.note({'refused': True, 'options': query})
            send_frame(sock, 8, struct.pack('>H', HELD if b.held else PULLED), lock)
            return
        fd = os.open(b.device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(fd)
        b.note({'open': query})
        with b.lock:
            b.sockets.append((sock, lock))
        # The stand-in's open resolves on this: the port is the bridge's.
        send_frame(sock, 1, b'{"opened":true}', lock)
        try:
            self.pump(sock, lock, fd)
        finally:
            with b.lock:
                b.sockets = [s for s in b.sockets if s[0] is not sock]
            b.note({'closed': True})
            os.close(fd)
            self.close_connection = True

    # Both directions in one thread, each byte passed on the moment it
    # comes: no hand-over between threads on the way.
    def pump(self, sock, lock, fd):
        incoming = bytearray()
        to_radio = b''
        while True:
            try:
                readable, writable, _ = select.select([sock, fd], [fd] if to_radio else [], [])
            except (OSError, ValueError):
                return
            if fd in writable:
                try:
                    to_radio = to_radio[os.write(fd, to_radio):]
                except BlockingIOError:
                    pass
                except OSError:
                    return
            if fd in readable:
                try:
                    data = os.read(fd, 4096)
                except BlockingIOError:
                    data = None
                except OSError:
                    return
                if data == b'':
                    return
                if data:
                    try:
                        self.send_from_radio(sock, lock, data)
                    except OSError:
                        return
            if sock in readable:
                try:
                    chunk = sock.recv(65536)
                except OSError:
                    return
                if not chunk:
                    return
                incoming += chunk
                while True:
                    frame = take_frame(incoming)
                    if frame is None:
                        break
                    opcode, data = frame
                    if opcode == 2:
                        to_radio += data
                        try:
                            to_radio = to_radio[os.write(fd, to_radio):]
                        except BlockingIOError:
                            pass
                        except OSError:
                            return
                    elif opcode == 1:
                        self.bridge.note(json.loads(data))
                    elif opcode == 8:
                        try:
                            send_frame(sock, 8, data[:2], lock)
                        except OSError:
                            pass
                        return
                    elif opcode == 9:
                        send_frame(sock, 10, data, lock)


    # The radio's bytes to the stand-in; where a line error is due, the
    # stand-in hears of it between the bytes before and the bytes after.
    def send_from_radio(self, sock, lock, data):
        b = self.bridge
        with b.lock:
            due = b.line_error
            before = b.from_radio
            b.from_radio += len(data)
            if due and before + len(data) >= due[0]:
                b.line_error = None
        if not due or before + len(data) < due[0]:
            send_frame(sock, 2, data, lock)
            return
        split = max(0, due[0] - before)
        if split > 0:
            send_frame(sock, 2, data[:split], lock)
        # WorkerStops is no line error: the stand-in in the worker fails there.
        word = {'workerStops': True} if due[1] == 'WorkerStops' else {'lineError': due[1]}
        send_frame(sock, 1, json.dumps(word).encode(), lock)
        b.note({'lineError': due[1], 'after': due[0]})
        if split < len(data):
            send_frame(sock, 2, data[split:], lock)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    site, device = sys.argv[1], sys.argv[2]
    port = int(sys.argv[sys.argv.index('--port') + 1]) if '--port' in sys.argv else 0
    Handler.bridge = Bridge(device)
    Handler.site = os.path.realpath(site)
    server = Server(('127.0.0.1', port), Handler)
    print('serving', server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""Serves the page's folder as a web server should: with the security
headers the page is built for, the right types, the page's text compressed
for browsers that take it, and every file checked with the server at each
visit (the service worker keeps the release for offline use).

  webserver.py SITE_DIR [--port N] [--bind ADDRESS]

scripts/run --web runs it on 127.0.0.1; the browser cases' server
(tests/web/webserve.py) serves the page through the same handler.
"""
import argparse
import gzip
import hashlib
import http.server
import os
import sys
import urllib.parse

# The page needs nothing beyond its own origin: its scripts, its worker, its
# WebAssembly core (compiled, never evaluated from text), its pictures.
HEADERS = {
    'Content-Security-Policy': "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; object-src 'none'; "
                               "base-uri 'none'; frame-ancestors 'none'",
    'Permissions-Policy': 'serial=(self)',
    'X-Content-Type-Options': 'nosniff',
    'Referrer-Policy': 'no-referrer',
}

TYPES = {
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.js': 'text/javascript',
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css',
    '.png': 'image/png',
}

# Pictures are compressed already.
COMPRESSED = ('.wasm', '.js', '.html', '.css', '.webmanifest')


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    site = None
    cache_control = 'no-cache'
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES)
    _gzipped = {}   # (path, digest) -> bytes: each content compressed once

    def log_message(self, *args):
        pass

    def translate_path(self, path):
        rel = urllib.parse.unquote(path.split('?', 1)[0].split('#', 1)[0]).lstrip('/') or 'index.html'
        full = os.path.realpath(os.path.join(self.site, rel))
        # Nothing outside the page's folder.
        if full != self.site and not full.startswith(self.site + os.sep):
            return os.path.join(self.site, 'no-such-file')
        return full

    def end_headers(self):
        for name, value in HEADERS.items():
            self.send_header(name, value)
        self.send_header('Cache-Control', self.cache_control)
        super().end_headers()

    def send_site_file(self, path, data=None):
        """A file of the page (or text made from one), gzip-compressed when
        the browser takes it and its kind gains from it."""
        kind = self.guess_type(path)
        if data is None:
            with open(path, 'rb') as f:
                data = f.read()
        encoding = None
        if path.endswith(COMPRESSED) and 'gzip' in self.headers.get('Accept-Encoding', ''):
            data = self.gzipped(path, data)
            encoding = 'gzip'
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Vary', 'Accept-Encoding')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(data)

    def gzipped(self, path, data):
        key = (path, hashlib.sha256(data).digest())
        if key not in self._gzipped:
            self._gzipped[key] = gzip.compress(data, compresslevel=9, mtime=0)
        return self._gzipped[key]

    def do_GET(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404, 'Not found')
            return
        self.send_site_file(path)

    do_HEAD = do_GET


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('site')
    parser.add_argument('--port', type=int, default=8077)
    parser.add_argument('--bind', default='127.0.0.1')
    args = parser.parse_args()
    SiteHandler.site = os.path.realpath(args.site)
    if not os.path.isfile(os.path.join(SiteHandler.site, 'index.html')):
        print('No page in %s: scripts/web-build makes it.' % SiteHandler.site, file=sys.stderr)
        return 1
    server = http.server.ThreadingHTTPServer((args.bind, args.port), SiteHandler)
    print('serving %d' % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())

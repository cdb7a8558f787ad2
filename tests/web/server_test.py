#!/usr/bin/python3
"""scripts/webserver.py, the server of scripts/run --web (and, through its
handler, of the browser cases): each file with its type and the page's
headers, text compressed where the browser takes it, nothing outside the
page's folder."""
import gzip
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, '..', '..', 'scripts', 'webserver.py')

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; object-src 'none'; base-uri 'none'; "
          "frame-ancestors 'none'")

# A page's folder in small: each kind of file it holds.
FILES = {
    'index.html': b'<!doctype html><title>t</title>' + b' ' * 2000,
    'page.js': b'"use strict";\n' + b'// words\n' * 300,
    'core.wasm': b'\0asm\1\0\0\0' + bytes(4000),
    'manifest.webmanifest': b'{"name": "t"}' + b' ' * 500,
    'icon.png': b'\x89PNG\r\n\x1a\n' + bytes(100),
}


class Served(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.TemporaryDirectory()
        cls.site = os.path.join(cls.top.name, 'site')
        os.makedirs(cls.site)
        for name, data in FILES.items():
            with open(os.path.join(cls.site, name), 'wb') as f:
                f.write(data)
        with open(os.path.join(cls.top.name, 'secret.txt'), 'wb') as f:
            f.write(b'not the page')
        cls.server = subprocess.Popen([sys.executable, SERVER, cls.site, '--port', '0'],
                                      stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        assert line.startswith('serving '), line
        cls.port = int(line.split()[1])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.server.stdout.close()
        cls.top.cleanup()

    def get(self, path, gzip_ok=True):
        connection = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
        connection.request('GET', path, headers={'Accept-Encoding': 'gzip, br'} if gzip_ok else {})
        reply = connection.getresponse()
        body = reply.read()
        connection.close()
        return reply, body

    def test_each_file_with_its_type_and_encoding(self):
        cases = [
            # path, type, compressed
            ('/', 'text/html; charset=utf-8', True),
            ('/index.html', 'text/html; charset=utf-8', True),
            ('/page.js', 'text/javascript', True),
            ('/core.wasm', 'application/wasm', True),
            ('/manifest.webmanifest', 'application/manifest+json', True),
            ('/icon.png', 'image/png', False),
        ]
        for path, kind, compressed in cases:
            with self.subTest(path=path):
                reply, body = self.get(path)
                self.assertEqual(reply.status, 200)
                self.assertEqual(reply.getheader('Content-Type'), kind)
                self.assertEqual(reply.getheader('Content-Encoding'), 'gzip' if compressed else None)
                plain = gzip.decompress(body) if compressed else body
                self.assertEqual(plain, FILES[path.lstrip('/') or 'index.html'])
                if compressed:
                    self.assertLess(len(body), len(plain))
                self.assertEqual(int(reply.getheader('Content-Length')), len(body))

    def test_plain_for_a_browser_that_takes_no_gzip(self):
        reply, body = self.get('/page.js', gzip_ok=False)
        self.assertIsNone(reply.getheader('Content-Encoding'))
        self.assertEqual(body, FILES['page.js'])

    def test_the_page_headers_on_every_answer(self):
        for path in ('/', '/page.js', '/core.wasm', '/icon.png', '/missing.js'):
            with self.subTest(path=path):
                reply, _ = self.get(path)
                self.assertEqual(reply.getheader('Content-Security-Policy'), POLICY)
                self.assertEqual(reply.getheader('Permissions-Policy'), 'serial=(self)')
                self.assertEqual(reply.getheader('X-Content-Type-Options'), 'nosniff')
                self.assertEqual(reply.getheader('Cache-Control'), 'no-cache')

    def test_nothing_outside_the_folder(self):
        for path in ('/../secret.txt', '/%2e%2e/secret.txt', '/missing.js', '/..'):
            with self.subTest(path=path):
                reply, body = self.get(path)
                self.assertEqual(reply.status, 404)
                self.assertNotIn(b'not the page', body)


if __name__ == '__main__':
    unittest.main()

#!/usr/bin/python3
"""Serves the web/ folder (the package and its camera demo) over HTTP.

    /usr/bin/python3 web/serve.py [--port 8080] [--host 127.0.0.1]

then open http://localhost:8080/demo/ . Only the standard library is used.

The camera (getUserMedia) works only in a secure context: http://localhost
and http://127.0.0.1 are one, so the demo works on this machine as it is.
A phone on the network reaching http://<this machine's address>:PORT/ is not
one: the page loads and reads photos, but the browser refuses the camera.
For a phone, put the server behind https (a reverse proxy with a
certificate) or a tunnel that gives an https address, or forward the port
over USB (Chrome's remote debugging port forwarding) so the phone opens it
as localhost.
"""

import argparse
import errno
import http.server
import posixpath
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent

# Types set here whatever the machine's mimetypes database says: browsers
# compile WebAssembly while it streams only when it comes as application/wasm,
# and refuse module scripts of any type but a JavaScript one.
TYPES = {
    '.wasm': 'application/wasm',
    '.js': 'text/javascript',
    '.mjs': 'text/javascript',
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.json': 'application/json',
    '.map': 'application/json',
    '.ts': 'text/plain; charset=utf-8',
    '.bin': 'application/octet-stream',
    '.png': 'image/png',
    '.jpg': 'image/jpeg',
    '.jpeg': 'image/jpeg',
    '.y4m': 'application/octet-stream',
}

# Files the demo cannot start without; all are made by ./vexo wasm.
BUILT = ['dist/vexo-core.wasm', 'dist/vexo-core.js',
         'models/symbol_templates.bin', 'models/blur_model.bin']


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=str(ROOT), **kwargs)

    def guess_type(self, path):
        ext = posixpath.splitext(path)[1].lower()
        return TYPES.get(ext) or super().guess_type(path)

    def end_headers(self):
        # The browser asks again every time, so a rebuilt module is never
        # mixed with a cached one.
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def send_head(self):
        # The root has no page of its own: it leads to the demo.
        if self.path.split('?', 1)[0] in ('/', '/index.html'):
            self.send_response(302)
            self.send_header('Location', '/demo/')
            self.send_header('Content-Length', '0')
            self.end_headers()
            return None
        return super().send_head()


def main():
    parser = argparse.ArgumentParser(description='Serve web/ (the camera demo is at /demo/).')
    parser.add_argument('--port', type=int, default=8080, help='port (default 8080; 0 picks a free one)')
    parser.add_argument('--host', default='127.0.0.1',
                        help='address to listen on (default 127.0.0.1; 0.0.0.0 for the network, '
                             'where a phone needs https for the camera)')
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        parser.error(f'port {args.port} is outside 0 to 65535')

    missing = [name for name in BUILT if not (ROOT / name).is_file()]
    if missing:
        print(f'serve.py: {", ".join("web/" + m for m in missing)} missing: run ./vexo wasm first',
              file=sys.stderr)
        return 1

    try:
        server = http.server.ThreadingHTTPServer((args.host, args.port), Handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(f'serve.py: port {args.port} on {args.host} is in use; '
                  f'stop what is using it or pick another with --port', file=sys.stderr)
        elif e.errno == errno.EACCES:
            print(f'serve.py: not allowed to listen on port {args.port}; pick one above 1023 with --port',
                  file=sys.stderr)
        else:
            print(f'serve.py: cannot listen on {args.host}:{args.port}: {e.strerror or e}', file=sys.stderr)
        return 1

    port = server.server_address[1]
    shown = 'localhost' if args.host in ('127.0.0.1', '0.0.0.0', '::', '') else args.host
    if ':' in shown:
        shown = f'[{shown}]'
    print(f'serving {ROOT} at http://{shown}:{port}/', flush=True)
    print(f'open http://{shown}:{port}/demo/', flush=True)
    if args.host not in ('127.0.0.1', 'localhost', '::1'):
        print('(a phone reaching this over the network gets no camera without https or a tunnel)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
# Serves the browser page (scripts/web --serve): the page's MIME types, the compressed copy that
# scripts/web wrote beside a file (.br, else .gz) when the browser accepts it and the copy is not
# older than the file, and no caching of the service worker, so a new build is seen at once.
#
#   web_serve.py FOLDER PORT BIND
import http.server
import os
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png",
         ".json": "application/json"}


class Page(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "not found")
            return None
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        sent, encoding = path, None
        for suffix, name in ((".br", "br"), (".gz", "gzip")):
            copy = path + suffix
            if name in accepted and os.path.isfile(copy) and os.path.getmtime(copy) >= os.path.getmtime(path):
                sent, encoding = copy, name
                break
        f = open(sent, "rb")
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        # The worker and the page are asked for anew each time (the worker's cache keeps the
        # build); the rest may be kept by the browser but is checked again.
        self.send_header("Cache-Control", "no-store" if os.path.basename(path) in ("sw.js", "index.html") else "no-cache")
        self.end_headers()
        return f


if __name__ == "__main__":
    folder, port, bind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    handler = lambda *a, **k: Page(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer((bind, port), handler)
    print(f"serving {folder} on http://{bind}:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass

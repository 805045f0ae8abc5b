# A file server that dies in the middle of one file: it sends the headers and half of the
# body of every path ending in the given name, then the process ends at once.
#   /usr/bin/python3 dyingserver.py PORT DIR NAME
import http.server
import os
import sys

port, root, dying = int(sys.argv[1]), sys.argv[2], sys.argv[3]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        if not self.path.endswith("/" + dying):
            return super().do_GET()
        with open(self.translate_path(self.path), "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        os._exit(0)


http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()

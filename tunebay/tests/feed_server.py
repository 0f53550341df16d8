#!/usr/bin/python3
"""Release feeds for the upgrade-check tests, on 127.0.0.1 only.

    feed_server.py

Prints "port PORT" and serves until its standard input closes:
  /newer    Version=3.1        /equal   Version=3.0
  /older    Version=2.9        /broken  text without the version line
  /huge     Version=9.9 then 100 MB    /endless  Version=9.9 then bytes forever
  /error    HTTP 500
Standard library only.
"""
import http.server
import socketserver
import sys
import threading
import time

FEEDS = {"/newer": b"Version=3.1\nDownload=https://example.org/\n", "/equal": b"Version=3.0\n",
         "/older": b"Version=2.9\n", "/broken": b"<html>Not a feed</html>\n"}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path in FEEDS:
            body = FEEDS[self.path]
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if self.path == "/error":
            self.send_response(500)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path in ("/huge", "/endless"):
            self.send_response(200)
            if self.path == "/huge":
                self.send_header("Content-Length", str(100 * 1024 * 1024 + 12))
            self.end_headers()
            try:
                self.wfile.write(b"Version=9.9\n")
                chunk = b"x" * 65536
                sent = 0
                while self.path == "/endless" or sent < 100 * 1024 * 1024:
                    self.wfile.write(chunk)
                    sent += len(chunk)
                    if self.path == "/endless":
                        time.sleep(0.01)
            except OSError:
                return
            return
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("port %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()

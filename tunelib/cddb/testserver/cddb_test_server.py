#!/usr/bin/python3
"""CDDB test server for the lookup tests: the native line protocol and the
HTTP gateway, both on 127.0.0.1, serving the xmcd files of a fixture folder
laid out as <folder>/<category>/<discid>.

    cddb_test_server.py --fixtures DIR [--mode MODE] [--delay SECONDS] [--log FILE]
                        [--cert PEM --key PEM]

It binds two free ports and prints one line, "native PORT http PORT", then
serves until its standard input is closed (so it ends with the test that
started it) or it is killed. With --cert and --key it also serves the gateway
over TLS on a third port, and the line ends in " https PORT". Every command it
receives (the decoded hello and cmd for HTTP, and the proxy's Via header if
any) is appended to the log file.

Modes (the misbehaviour the client has to survive):
  normal         answers as a CDDB server does
  slow           waits --delay seconds before every reply (HTTP too)
  silent         accepts connections and never says anything
  closegreeting  sends the greeting, then closes the connection
  badcode        answers a query with a malformed reply code
  cut            sends half of a read reply, then closes the connection
                 (over HTTP: a body shorter than its Content-Length)
  inexact20      answers every query with 20 inexact matches
  inexact500     answers every query with 500 inexact matches
  title100       adds a TTITLE100= line to every read reply
  longnotes      adds 46 KB of EXTD notes to every read reply
  escapes        puts terminal escape sequences into every title it sends
  refuse         refuses queries with code 403
  http500        the gateway answers HTTP 500
  redirect       the gateway redirects every request to /moved/<path>
  crossredirect  each gateway redirects every request to /moved/<path> on
                 the other one: http to https and https to http
  drip           sends every reply a byte at a time, each reply spread over
                 --delay seconds (native replies and HTTP bodies)
  endless        the gateway's read reply never ends: the entry, then EXTD
                 lines until the client goes ("http sent BYTES" is logged)
Standard library only.
"""
import argparse
import http.server
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

ARGS = None
PORTS = {}      # "http", "https" -> the port each gateway listens on
DISCS = {}      # discid -> list of (category, lines of the xmcd file as bytes)
LOG_LOCK = threading.Lock()


def log(text):
    if ARGS.log:
        with LOG_LOCK, open(ARGS.log, "a", encoding="utf-8", errors="replace") as f:
            f.write(text + "\n")


def load_fixtures(folder):
    for category in sorted(os.listdir(folder)):
        path = os.path.join(folder, category)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            with open(os.path.join(path, name), "rb") as f:
                lines = f.read().splitlines()
            DISCS.setdefault(name.lower(), []).append((category, lines))


ESCAPES = (b"\x1b[31m\t", b"\x1b]0;owned\x07")


def with_escapes(value):
    """A title as a hostile server sends it (mode escapes)."""
    if ARGS.mode != "escapes" or not value:
        return value
    return ESCAPES[0] + value + ESCAPES[1]


def dtitle(lines):
    parts = [l[len(b"DTITLE="):] for l in lines if l.startswith(b"DTITLE=")]
    return with_escapes(b"".join(parts))


def escaped_line(line):
    for key in (b"DTITLE=", b"TTITLE"):
        if line.startswith(key) and b"=" in line:
            name, value = line.split(b"=", 1)
            return name + b"=" + with_escapes(value)
    return line


SITES = [
    b"cddb.one.test 888 N037.33 W121.53 Random Server, Somewhere",
    b"cddb.two.test 8880 N047.40 W117.24 Spokane, WA USA",
    b"short.test 888 N000.00",  # four fields missing: skipped
    b"cddb.three.test 888 E019.05 N047.30 Budapest, Hungary",
]


def handle(words, eol):
    """One command (a list of byte words) -> (reply bytes, close afterwards)."""
    def lines(*items):
        return b"".join(i + eol for i in items)

    if not words:
        return lines(b"500 Unrecognized command."), False
    if words[0] == b"quit":
        return lines(b"230 test.cddb Closing connection.  Goodbye."), True
    if words[0] == b"sites":
        return lines(b"210 OK, site information follows (until terminating `.')",
                     *SITES, b"."), False
    if words[0] != b"cddb" or len(words) < 2:
        return lines(b"500 Unrecognized command."), False
    if words[1] == b"hello":
        if len(words) != 6:
            return lines(b"431 Handshake not successful, closing connection."), True
        return lines(b"200 Hello and welcome " + words[2] + b"@" + words[3] +
                     b" running " + words[4] + b" " + words[5] + b"."), False
    if words[1] == b"query":
        return query(words[2:], lines), False
    if words[1] == b"read" and len(words) == 4:
        return read(words[2], words[3], lines)
    return lines(b"500 Command syntax error."), False


def query(args, lines):
    if ARGS.mode == "badcode":
        return lines(b"2x0 rock 00000000 Malformed / Code")
    if ARGS.mode == "refuse":
        return lines(b"403 Database entry is corrupt.")
    if ARGS.mode in ("inexact20", "inexact500"):
        count = 20 if ARGS.mode == "inexact20" else 500
        return lines(b"211 Found inexact matches, list follows (until terminating `.')",
                     *[b"rock %08x Artist %d / Title %d" % (0x10000000 + i, i, i)
                       for i in range(count)], b".")
    if not args:
        return lines(b"500 Command syntax error.")
    found = DISCS.get(args[0].lower().decode("ascii", "replace"), [])
    if not found:
        return lines(b"202 No match for disc ID " + args[0] + b".")
    if len(found) == 1:
        category, xmcd = found[0]
        return lines(b"200 " + category.encode() + b" " + args[0] + b" " + dtitle(xmcd))
    return lines(b"211 Found inexact matches, list follows (until terminating `.')",
                 *[c.encode() + b" " + args[0] + b" " + dtitle(x) for c, x in found], b".")


def read(category, discid, lines):
    for c, xmcd in DISCS.get(discid.lower().decode("ascii", "replace"), []):
        if c.encode() == category:
            body = [escaped_line(l) for l in xmcd]
            if ARGS.mode == "title100":
                body.append(b"TTITLE100=One too many")
            if ARGS.mode == "longnotes":
                body += [b"EXTD=" + b"Liner notes, line %04d. " % i + b"x" * 60 for i in range(520)]
            reply = lines(b"210 " + category + b" " + discid +
                          b" CD database entry follows (until terminating `.')", *body, b".")
            if ARGS.mode == "cut":
                return reply[:len(reply) // 2], True
            return reply, False
    return lines(b"401 " + category + b" " + discid + b" No such CD entry in database."), False


class NativeHandler(socketserver.StreamRequestHandler):
    def handle(self):
        if ARGS.mode == "silent":
            while self.rfile.read(1024):
                pass
            return
        greeting = (b"201 test.cddb CDDBP server v1.5 ready at " +
                    time.strftime("%a %b %d %H:%M:%S %Y").encode() + b"\r\n")
        if ARGS.mode == "drip":
            self.drip(greeting)
        else:
            self.wfile.write(greeting)
        if ARGS.mode == "closegreeting":
            return
        for raw in self.rfile:
            log("native " + raw.decode("latin-1").rstrip("\r\n"))
            reply, close = handle(raw.split(), b"\r\n")
            if ARGS.mode == "slow":
                time.sleep(ARGS.delay)
            try:
                if ARGS.mode == "drip":
                    self.drip(reply)
                else:
                    self.wfile.write(reply)
                    self.wfile.flush()
            except OSError:
                return
            if close:
                return

    def drip(self, reply):
        drip(self.wfile, reply)


def drip(stream, data):
    """Writes data a byte at a time, spread over --delay seconds."""
    pause = ARGS.delay / max(1, len(data))
    for i in range(len(data)):
        stream.write(data[i:i + 1])
        stream.flush()
        time.sleep(pause)


class GatewayHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if ARGS.mode == "slow":
            time.sleep(ARGS.delay)
        url = urllib.parse.urlsplit(self.path)
        via = self.headers.get("Via")
        if via:
            log("via " + via)
        log("agent " + self.headers.get("User-Agent", ""))
        if ARGS.mode == "http500":
            return self.answer(500, b"Internal Server Error\n")
        moved = url.path.startswith("/moved/")
        if ARGS.mode in ("redirect", "crossredirect") and not moved:
            self.send_response(302)
            self.send_header("Location", self.moved_to() + "/moved" + self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        params = urllib.parse.parse_qs(url.query, encoding="latin-1")
        hello = params.get("hello", [""])[0]
        cmd = params.get("cmd", [""])[0]
        log(self.scheme + " path " + url.path)
        log("http hello " + hello)
        log("http cmd " + cmd)
        if len(hello.split(" ")) != 4:
            return self.answer(200, b"500 Command syntax error: incorrect hello.\n")
        reply, close = handle(cmd.encode("latin-1").split(), b"\n")
        if ARGS.mode == "endless" and reply.startswith(b"210"):
            return self.endless(reply[:reply.rindex(b".\n")])
        if close and ARGS.mode == "cut":
            # The body ends before the length the header announced.
            self.send_response(200)
            self.send_header("Content-Length", str(2 * len(reply) + 1))
            self.end_headers()
            self.wfile.write(reply)
            self.close_connection = True
            return
        self.answer(200, reply)

    scheme = "http"

    def moved_to(self):
        """Where a redirect points: this gateway, or in crossredirect the other."""
        if ARGS.mode != "crossredirect":
            return ""
        if self.scheme == "https":
            return "http://127.0.0.1:%d" % PORTS["http"]
        return "https://127.0.0.1:%d" % PORTS["https"]

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if ARGS.mode == "drip":
            drip(self.wfile, body)
        else:
            self.wfile.write(body)

    def endless(self, start):
        """The entry, then notes for as long as the client keeps reading."""
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        self.close_connection = True
        sent = 0
        notes = b"".join(b"EXTD=Liner notes, line %04d. " % i + b"x" * 60 + b"\n" for i in range(1000))
        try:
            self.wfile.write(start)
            sent = len(start)
            while True:
                self.wfile.write(notes)
                sent += len(notes)
        except OSError:
            pass
        log("http sent %d" % sent)


class TlsGatewayHandler(GatewayHandler):
    scheme = "https"


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class HttpServer(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--mode", default="normal")
    parser.add_argument("--delay", type=float, default=2.0)
    parser.add_argument("--log")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    ARGS = parser.parse_args()
    load_fixtures(ARGS.fixtures)
    native = Server(("127.0.0.1", 0), NativeHandler)
    gateway = HttpServer(("127.0.0.1", 0), GatewayHandler)
    servers = [native, gateway]
    PORTS["http"] = gateway.server_address[1]
    line = "native %d http %d" % (native.server_address[1], PORTS["http"])
    if ARGS.cert:
        tls = HttpServer(("127.0.0.1", 0), TlsGatewayHandler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.cert, ARGS.key)
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        servers.append(tls)
        PORTS["https"] = tls.server_address[1]
        line += " https %d" % PORTS["https"]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(line, flush=True)
    sys.stdin.read()  # until the test closes the pipe or dies
    os._exit(0)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""`tunetool cddb` against the test server (and a loopback tinyproxy).

    tunetool_cddb_test.py TUNETOOL DISCIMAGE DISC SERVER.py FIXTURES

Makes a disc image of the description DISC, looks it up over both protocols, reads an entry,
and checks the messages and exit status of failures.
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

tunetool, discimage, description, server_script, fixtures = sys.argv[1:6]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*args):
    return subprocess.run([tunetool, "cddb", *args], capture_output=True, text=True, timeout=60)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


with tempfile.TemporaryDirectory() as folder:
    cue = os.path.join(folder, "short.cue")
    subprocess.run([discimage, description, cue], check=True)
    server = subprocess.Popen(["/usr/bin/python3", server_script, "--fixtures", fixtures],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proxy = None
    try:
        _, native, _, http = server.stdout.readline().split()
        expected = {"category": "misc", "discid": "11000c03", "artist": "Vantrel Ensemble",
                    "title": "T\u00f6ne f\u00fcr ein stilles Fach",
                    "tracks": ["Stille am Morgen", "Leere B\u00fchne", "Nachklang"]}
        for via in (["--server", "127.0.0.1:" + native],
                    ["--http", "127.0.0.1:" + http],
                    ["--http", "http://127.0.0.1:%s/~cddb/cddb.cgi" % http]):
            result = run("query", cue, "--json", "--email", "me@example.org", *via)
            check(result.returncode == 0, "query %s exits 0: %s" % (via, result.stderr))
            if result.returncode == 0:
                check(json.loads(result.stdout) == expected, "query %s prints %s" % (via, result.stdout))

        port = free_port()
        conf = os.path.join(folder, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write("Port %d\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
                    "LogFile \"%s/tinyproxy.log\"\nPidFile \"%s/tinyproxy.pid\"\n" % (port, folder, folder))
        proxy = subprocess.Popen(["/usr/bin/tinyproxy", "-d", "-c", conf])
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), 0.2).close()
                break
            except OSError:
                time.sleep(0.02)
        result = run("query", cue, "--http", "127.0.0.1:" + http, "--proxy", "127.0.0.1:%d" % port)
        check(result.returncode == 0 and "Nachklang" in result.stdout,
              "query through tinyproxy: %s %s" % (result.stdout, result.stderr))

        result = run("read", "rock", "1502fb03", "--server", "127.0.0.1:" + native, "--json")
        check(result.returncode == 0 and json.loads(result.stdout)["tracks"][1] == "Caf\u00e9 Noir",
              "read prints the entry: " + result.stdout)

        result = run("read", "rock", "0badf00d", "--http", "127.0.0.1:" + http)
        check(result.returncode == 1 and "0x80001992" in result.stderr and
              "Target server or proxy has returned an error." in result.stderr,
              "read of a missing entry: " + result.stderr)
        result = run("query", cue, "--server", "127.0.0.1:1")
        check(result.returncode == 1 and "0x80001990 Could not connect to the CDDB server 127.0.0.1 (port 1): "
              "connection refused." in result.stderr,
              "query with nothing listening: " + result.stderr)
        result = run("query", cue, "--email", "", "--server", "127.0.0.1:" + native)
        check(result.returncode == 1 and "0x80001996" in result.stderr, "no e-mail address: " + result.stderr)
        check(run("query").returncode == 2, "usage")

        hostile = subprocess.Popen(["/usr/bin/python3", server_script, "--fixtures", fixtures,
                                    "--mode", "escapes"],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            _, hostile_native, _, _ = hostile.stdout.readline().split()
            result = run("read", "rock", "1502fb03", "--server", "127.0.0.1:" + hostile_native)
            check(result.returncode == 0 and "Caf\u00e9 Noir" in result.stdout and
                  not any(ord(c) < 32 and c != "\n" for c in result.stdout),
                  "a server's escape sequences are not printed: %r" % result.stdout)
        finally:
            hostile.stdin.close()
            hostile.wait(10)
    finally:
        if proxy:
            proxy.terminate()
            proxy.wait()
        server.stdin.close()
        server.wait(10)

sys.exit(1 if failures else 0)

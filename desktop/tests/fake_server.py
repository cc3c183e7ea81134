#!/usr/bin/env python3
"""A stand-in for feltwise-server in the desktop tests.

It writes the lines it is given, then (with --port) answers every HTTP request on
127.0.0.1:PORT with a status, and runs until it is killed, or exits at once with --exit.

usage: fake_server.py [--out TEXT]... [--err TEXT]... [--out-hex HEX]... [--port N]
                      [--status CODE | --status-file PATH] [--exit CODE]

--out/--err      a line for standard output / standard error
--out-hex        a line of raw bytes (hex) for standard output, e.g. ill-formed UTF-8
--port           listen on 127.0.0.1:N and print "listening on N"
--status         the status of every answer (200 by default)
--status-file    read the status from this file at every request; each request appends its
                 status to PATH.log
--exit           exit with this code after writing the lines
"""
import argparse
import http.server
import os
import signal
import sys


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", action="append", default=[])
    p.add_argument("--err", action="append", default=[])
    p.add_argument("--out-hex", action="append", default=[])
    p.add_argument("--port", type=int)
    p.add_argument("--status", type=int, default=200)
    p.add_argument("--status-file")
    p.add_argument("--exit", type=int)
    p.add_argument("rest", nargs="*")  # the server's own options, such as --no-browser
    a = p.parse_args()

    for line in a.out:
        sys.stdout.write(line + "\n")
    for line in a.out_hex:
        sys.stdout.buffer.write(bytes.fromhex(line) + b"\n")
    sys.stdout.flush()
    for line in a.err:
        sys.stderr.write(line + "\n")
    sys.stderr.flush()
    if a.exit is not None:
        sys.exit(a.exit)
    if a.port is None:
        signal.pause()
        return

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            status = a.status
            if a.status_file:
                with open(a.status_file) as f:
                    status = int(f.read().strip())
                with open(a.status_file + ".log", "a") as f:
                    f.write(f"{status}\n")
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", a.port), Handler)
    print(f"listening on {a.port}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The main page's benchmark: the Dashboard in Debian's chromium over a large database.

usage: scripts/web-bench.py BUILD_DIR [--db PATH] [--hands N] [--runs R] [--summary PATH]
                            [--strict]

The server runs in a temporary HOME over the database (a link to --db, or N generated hands),
serving the built pages of web/dist; the user is marked onboarded and the hand cache, the
winnings curve and the opponents are warmed with one request each. Then web/bench/dashboard.mjs
opens the page once to warm the browser and R times more (5 by default), and reads the page's
marks:
  - web_dashboard_drawn_ms: from navigation to the Dashboard's cards and chart drawn (median of
    the runs; the slowest run too), split into requests (navigation to the answers received),
    parse (their JSON read) and draw (to cards and chart on screen);
  - web_main_js_gzip_bytes: the main page's JavaScript (every script index.html loads or
    preloads), gzip-compressed.
Figures and targets are merged into the summary file (BUILD_DIR/bench-summary.json by default).
"""
import gzip
import json
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_server import (bench_main, fail, free_port, get, post, stop_server,  # noqa: E402
                          wait_first_ok)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEB = os.path.join(ROOT, "web")
DIST = os.path.join(WEB, "dist")
TARGETS = {
    "web_dashboard_drawn_ms": ("<=", 2000.0),
    "web_main_js_gzip_bytes": ("<=", 150 * 1024),
}


def main_js_gzip_bytes():
    """The gzip-compressed size of every script the built index.html loads or preloads."""
    index = open(os.path.join(DIST, "index.html"), encoding="utf-8").read()
    scripts = set(re.findall(r'<script[^>]*\ssrc="([^"]+\.js)"', index))
    scripts |= set(re.findall(r'<link[^>]*rel="modulepreload"[^>]*href="([^"]+\.js)"', index))
    if not scripts:
        fail("no script in web/dist/index.html (build the pages: make build)")
    total = 0
    for src in scripts:
        with open(os.path.join(DIST, src.lstrip("./")), "rb") as f:
            total += len(gzip.compress(f.read(), 9))
    return total


def measure(bin_dir, home, args):
    if not os.path.isfile(os.path.join(DIST, "index.html")):
        fail("web/dist is not built (make build)")
    port = free_port()
    env = dict(os.environ, HOME=home)
    log = open(os.path.join(home, "server.log"), "wb")
    start = time.perf_counter()
    proc = subprocess.Popen([os.path.join(bin_dir, "feltwise-server"), "--no-browser", "--port",
                             str(port), "--web-dir", DIST], env=env, stdout=log, stderr=log)
    try:
        wait_first_ok(proc, port, "/api/onboarding", start, 120)
        post(port, "/api/onboarding/complete", {})
        print("== warming the hand cache, the winnings curve and the opponents", flush=True)
        for path in ("/api/summary", "/api/winnings?max_points=2400",
                     "/api/opponents?min_hands=15"):
            status, body = get(port, path)
            if status != 200:
                fail(f"GET {path} answered {status}: {body[:200]!r}")
        print(f"== 1 + {args.runs} x the Dashboard in chromium", flush=True)
        out = subprocess.run(["node", os.path.join(WEB, "bench", "dashboard.mjs"),
                              f"http://127.0.0.1:{port}/", str(args.runs)],
                             cwd=WEB, check=True, stdout=subprocess.PIPE, text=True).stdout
        runs = json.loads(out.strip().splitlines()[-1])
        if any(r["received"] is None or r["parsed"] is None for r in runs):
            fail(f"the page did not mark its data's reading, or no answer came before: {runs}")
        drawn = [r["drawn"] for r in runs]
        middle = sorted(runs, key=lambda r: r["drawn"])[len(runs) // 2]
        return {
            "web_dashboard_drawn_ms": statistics.median(drawn),
            "web_dashboard_drawn_max_ms": max(drawn),
            "web_dashboard_requests_ms": middle["received"],
            "web_dashboard_parse_ms": middle["parsed"] - middle["received"],
            "web_dashboard_draw_ms": middle["drawn"] - middle["parsed"],
            "web_main_js_gzip_bytes": main_js_gzip_bytes(),
        }
    finally:
        stop_server(proc)
        log.close()


def main():
    bench_main(__doc__.split("\n")[0], "web", measure, TARGETS,
               add_args=lambda ap: ap.add_argument("--runs", type=int, default=5))


if __name__ == "__main__":
    main()

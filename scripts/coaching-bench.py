#!/usr/bin/env python3
"""The coaching endpoints of feltwise-server over a large database.

usage: scripts/coaching-bench.py BUILD_DIR [--hands N] [--db PATH] [--summary PATH]
                                 [--requests N] [--strict]

Serves a database the way scripts/server-bench.py does (--db links or copies an existing
database into a temporary HOME; without it N generated hands, BENCH_IMPORT_HANDS or 1000000,
are imported there), with every AI provider pointed at a fake provider on loopback that
answers at once. After one GET /api/summary has loaded the hand cache, it measures p50 and p95
latency of --requests (10) sequential requests each, after one uncounted request that may
fill cached AI notes, of /api/leak-of-the-week, /api/quests, /api/progress, /api/tilt,
/api/sessions/latest/report-card and /api/study?annotate_n=0.
Figures and their targets (p95 <= 2000 ms each) are merged into the summary file
(BUILD_DIR/bench-summary.json by default) through scripts/bench_report.py. An endpoint that
answers 501 (not built yet) is reported and left out; any other failure ends the run non-zero.
A missed target fails the run only with --strict (or BENCH_STRICT=1).
"""
import os
import statistics
import sys
import time

SCRIPTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, SCRIPTS)
sys.path.insert(0, os.path.join(os.path.dirname(SCRIPTS), "server", "tests", "http"))
from bench_server import bench_main, p95  # noqa: E402
from feltwise_http import FakeProvider, Server  # noqa: E402

# (figure name, path) of the measured endpoints.
ENDPOINTS = [
    ("leak_of_the_week", "/api/leak-of-the-week"),
    ("quests", "/api/quests"),
    ("progress", "/api/progress"),
    ("tilt", "/api/tilt"),
    ("report_card", "/api/sessions/latest/report-card"),
    ("study", "/api/study?annotate_n=0"),
]
TARGET_P95_MS = 2000.0


def fail(message):
    raise SystemExit(f"coaching-bench: {message}")


def timed_get(srv, path):
    """(ms, response) of one GET."""
    t0 = time.perf_counter()
    r = srv.get(path, timeout=600)
    return (time.perf_counter() - t0) * 1e3, r


def measure(bin_dir, home, requests):
    figures = {}
    with FakeProvider() as fake:
        fake.answer("Keep the same focus next session.")
        srv = Server(os.path.join(bin_dir, "feltwise-server"), home=home, env=fake.env())
        try:
            srv.start(timeout=120)
            ms, r = timed_get(srv, "/api/summary")
            if r.status != 200:
                fail(f"GET /api/summary answered {r.status}: {r.body[:200]!r}")
            print(f"== hand cache loaded by the first /api/summary in {ms:,.0f} ms", flush=True)
            for name, path in ENDPOINTS:
                print(f"== {requests} x GET {path}", flush=True)
                first_ms, r = timed_get(srv, path)  # may store AI notes; not counted
                if r.status == 501:
                    print(f"   skipped: {path} answers 501 (not built yet)", flush=True)
                    continue
                if r.status != 200:
                    fail(f"GET {path} answered {r.status}: {r.body[:200]!r}")
                times = []
                for _ in range(requests):
                    t, r = timed_get(srv, path)
                    if r.status != 200:
                        fail(f"GET {path} answered {r.status}: {r.body[:200]!r}")
                    times.append(t)
                print(f"   first {first_ms:,.1f} ms, median {statistics.median(times):,.1f} ms",
                      flush=True)
                figures[f"coaching_{name}_p50_ms"] = statistics.median(times)
                figures[f"coaching_{name}_p95_ms"] = p95(times)
            if srv.proc.poll() is not None:
                fail(f"feltwise-server ended with status {srv.proc.returncode} during the run")
            print(f"== fake provider calls: {fake.count()}", flush=True)
        finally:
            srv.cleanup()
    return figures


def main():
    bench_main(__doc__.split("\n")[0], "coaching",
               lambda bin_dir, home, args: measure(bin_dir, home, args.requests),
               lambda figures: {k: ("<=", TARGET_P95_MS) for k in figures if k.endswith("_p95_ms")},
               add_args=lambda ap: ap.add_argument("--requests", type=int, default=10))

if __name__ == "__main__":
    main()

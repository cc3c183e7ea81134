#!/usr/bin/env python3
"""The live HUD's benchmark: GET /api/hud/live over a large database while tables are played.

usage: scripts/hud-bench.py BUILD_DIR [--db PATH] [--hands N] [--seconds S]
                            [--endurance-hands M] [--summary PATH] [--strict]

The server runs in a temporary HOME over the database (a link to --db, or N generated hands)
with a hand-history folder picked through POST /api/onboarding. Four generated tables of six
players (hero "Hero", as in the stored hands) are written into that folder:
  - latency: a writer appends one hand to one of the tables every 2 s (in turn) for S seconds
    (60 by default) while the endpoint is polled twice a second, as the overlay does; p50,
    p95 and max of the answers, after a warm-up that loads the hand cache and sees one hand of
    every table;
  - endurance: M more hands (6000 by default: an hour of four tables played at a fast
    pace, appended without pause) while the endpoint is polled continuously; every answer must
    be 200 and active, and the server's resident memory is compared before and after with the
    hands it stored meanwhile.
Figures and targets are merged into the summary file (BUILD_DIR/bench-summary.json by default).
"""
import json
import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_server import (bench_main, fail, free_port, get, memory, p95, post,  # noqa: E402
                          stop_server, wait_first_ok)

HAND_START = re.compile(r"^(?=PokerStars (?:Zoom )?Hand #)", re.M)
HERO = "Hero"
TARGETS = {
    "hud_live_p95_ms": ("<=", 50.0),
    "hud_live_max_ms": ("<=", 250.0),
    "hud_endurance_errors": ("<=", 0),
    # Memory grows with the stored hands (cache, index, live copies), not with the polls.
    "hud_endurance_rss_bytes_per_new_hand": ("<=", 16384.0),
}


def table_hands(cli, out, hands, seed):
    """The hand texts of `hands` generated hands on four tables: one list per table file."""
    subprocess.run([cli, "gen", "--seed", str(seed), "--hands", str(hands), "--tables", "4",
                    "--hero", HERO, "--out", out], check=True, stdout=subprocess.DEVNULL)
    tables = []
    for d, _, files in os.walk(out):
        for name in sorted(files):
            with open(os.path.join(d, name), encoding="utf-8", newline="") as f:
                text = f.read().lstrip("\ufeff")
            tables.append((name, [p for p in HAND_START.split(text) if p.startswith("PokerStars")]))
    return tables


class Writer:
    """Appends the generated hands to the live folder's files, one table after the other."""

    def __init__(self, folder, tables):
        self.paths = [os.path.join(folder, name) for name, _ in tables]
        self.hands = [hands for _, hands in tables]
        self.next = [0] * len(tables)
        self.turn = 0
        self.written = 0

    def append_one(self):
        for _ in range(len(self.paths)):
            k = self.turn % len(self.paths)
            self.turn += 1
            if self.next[k] < len(self.hands[k]):
                with open(self.paths[k], "a", encoding="utf-8", newline="") as f:
                    f.write(self.hands[k][self.next[k]])
                self.next[k] += 1
                self.written += 1
                return True
        return False


def poll(port, errors):
    t0 = time.perf_counter()
    status, body = get(port, "/api/hud/live")
    ms = (time.perf_counter() - t0) * 1e3
    ok = status == 200 and json.loads(body).get("active") is True
    if not ok:
        errors.append(f"{status}: {body[:200]!r}")
    return ms


def measure(bin_dir, home, port, seconds, endurance_hands):
    live = os.path.join(home, "hh")
    os.makedirs(live)
    work = os.path.join(home, "gen")
    cli = os.path.join(bin_dir, "feltwise-cli")
    # Enough hands for the latency phase (one per 2 s) and the endurance phase.
    tables = table_hands(cli, work, endurance_hands + seconds // 2 + 64, seed=77)
    writer = Writer(live, tables)

    env = dict(os.environ, HOME=home)
    log = open(os.path.join(home, "server.log"), "wb")
    start = time.perf_counter()
    proc = subprocess.Popen([os.path.join(bin_dir, "feltwise-server"), "--no-browser",
                             "--port", str(port)], env=env, stdout=log, stderr=log)
    figures = {}
    try:
        wait_first_ok(proc, port, "/api/onboarding", start, 120)
        status, body = post(port, "/api/onboarding", {"hh_folder": live})
        if status != 200:
            fail(f"POST /api/onboarding answered {status}: {body[:200]!r}")
        # Warm-up: the hand cache loads, every table is seen, the first merges settle.
        errors = []
        for _ in range(8):
            writer.append_one()
            poll(port, errors)
        if errors:
            fail(f"warm-up: {errors[0]}")

        # Latency: one hand every 2 s, polled every 500 ms.
        times = []
        begin = time.monotonic()
        next_write = begin
        next_poll = begin
        while time.monotonic() - begin < seconds:
            now = time.monotonic()
            if now >= next_write:
                writer.append_one()
                next_write += 2.0
            times.append(poll(port, errors))
            next_poll += 0.5
            time.sleep(max(0.0, next_poll - time.monotonic()))
        ordered = sorted(times)
        figures.update({
            "hud_live_requests": len(times),
            "hud_live_p50_ms": ordered[len(ordered) // 2],
            "hud_live_p95_ms": p95(times),
            "hud_live_max_ms": ordered[-1],
            "hud_live_errors": len(errors),
        })

        # Endurance: many hands without pause, polled continuously from another thread.
        stored_before = json.loads(get(port, "/api/onboarding")[1])["hand_count"]
        written_before = writer.written
        rss_before, _ = memory(proc.pid)
        done = threading.Event()
        polls = []

        def poller():
            while not done.is_set():
                polls.append(poll(port, errors))

        thread = threading.Thread(target=poller)
        t0 = time.monotonic()
        thread.start()
        for _ in range(endurance_hands):
            if not writer.append_one():
                break
            time.sleep(0.002)
        # Let the last hands be seen and stored: the poller keeps asking until the store holds
        # every appended hand, or 10 s have passed.
        deadline = time.monotonic() + 10.0
        while time.monotonic() < deadline:
            count = json.loads(get(port, "/api/onboarding")[1])["hand_count"]
            if count >= stored_before + writer.written - written_before:
                break
            time.sleep(0.05)
        done.set()
        thread.join()
        poll(port, errors)
        endurance_seconds = time.monotonic() - t0
        stored_after = json.loads(get(port, "/api/onboarding")[1])["hand_count"]
        rss_after, hwm = memory(proc.pid)
        new = max(1, stored_after - stored_before)
        figures.update({
            "hud_endurance_hands_appended": endurance_hands,
            "hud_endurance_hands_stored": stored_after - stored_before,
            "hud_endurance_polls": len(polls),
            "hud_endurance_seconds": endurance_seconds,
            "hud_endurance_poll_p95_ms": p95(polls) if polls else 0.0,
            "hud_endurance_errors": len(errors),
            "hud_endurance_rss_before_bytes": rss_before,
            "hud_endurance_rss_after_bytes": rss_after,
            "hud_endurance_rss_bytes_per_new_hand": (rss_after - rss_before) / new,
            "hud_peak_rss_bytes": hwm,
        })
        if errors:
            print(f"hud-bench: first error: {errors[0]}", flush=True)
    finally:
        stop_server(proc, timeout=30)
        log.close()
    return figures


def main():
    def options(ap):
        ap.add_argument("--seconds", type=int, default=60)
        ap.add_argument("--endurance-hands", type=int, default=6000)

    # The database is copied: the benchmark stores the hands it plays and saves a folder.
    bench_main(__doc__.split("\n")[0], "hud",
               lambda bin_dir, home, args: measure(bin_dir, home, free_port(), args.seconds,
                                                   args.endurance_hands),
               TARGETS, add_args=options, copy=True)

if __name__ == "__main__":
    main()

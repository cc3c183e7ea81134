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
  - web_tab_<tab>_drawn_ms: per tab, with the caches warm, from the tab's click to its content
    drawn (no aria-busy="true" left in it and not the "Loading…" text); a tab that does not
    settle within --timeout-ms is reported without a time (null), with web_tab_<tab>_timeout 1,
    and fails;
  - web_player_dialog_drawn_ms: from a click on the Players table's first row to the player
    dialog's sections drawn (the same rule inside the dialog);
  - web_players_scroll_fps, _frames, _dropped_frames: the Players tab's list flicked through
    from its top to its bottom, in ten stretches of 30 frames at 48 px a frame (a frame over
    1.5 x 16.7 ms counts as dropped);
  - web_many_players_scroll_fps, _dropped_frames, web_many_players_opponents: the same over a
    second database of MANY_OPPONENTS players met once each (generated hands whose opponents
    are renamed hand by hand), every one of them listed ("Min hands" 1);
  - web_main_js_gzip_bytes: the main page's JavaScript (every script index.html loads or
    preloads), gzip-compressed;
  - the HUD overlay page (web/bench/overlay.mjs) over four live tables of generated hands
    written into a watched folder: web_overlay_poll_p95_ms (and _p50), the main-thread time of
    one interaction poll; web_overlay_redraw_p95_ms (and _p50), of one data poll's redraw with
    changed numbers; web_overlay_idle_mutations, the DOM mutations over polls that change
    nothing (the windows jittering under 2 points); a page that does not poll is reported
    without figures (null) and with web_overlay_error 1.
Figures and targets are merged into the summary file (BUILD_DIR/bench-summary.json by default).
"""
import gzip
import json
import os
import re
import shutil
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
TABS = ["Dashboard", "Coach", "Graphs", "Progress", "Players", "Sessions", "HUD", "Search",
        "Settings"]
TARGETS = {
    "web_dashboard_drawn_ms": ("<=", 2000.0),
    **{f"web_tab_{tab.lower()}_drawn_ms": ("<=", 3000.0) for tab in TABS},
    "web_player_dialog_drawn_ms": ("<=", 1500.0),
    # 60 fps on the 60 Hz frame clock, less the rounding of its frame times.
    "web_players_scroll_fps": (">=", 59.5),
    "web_many_players_scroll_fps": (">=", 59.5),
    "web_main_js_gzip_bytes": ("<=", 150 * 1024),
    "web_overlay_poll_p95_ms": ("<=", 4.0),
    "web_overlay_redraw_p95_ms": ("<=", 4.0),
    "web_overlay_idle_mutations": ("<=", 0),
}
OVERLAY_TABLES = 4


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
        print(f"== 1 + {args.runs} x the Dashboard in chromium, then each tab, the player dialog "
              "and the Players list scrolled", flush=True)
        out = subprocess.run(["node", os.path.join(WEB, "bench", "dashboard.mjs"),
                              f"http://127.0.0.1:{port}/", str(args.runs), str(args.timeout_ms)],
                             cwd=WEB, check=True, stdout=subprocess.PIPE, text=True).stdout
        page = json.loads(out.strip().splitlines()[-1])
        runs = page["dashboard"]
        if any(r["received"] is None or r["parsed"] is None for r in runs):
            fail(f"the page did not mark its data's reading, or no answer came before: {runs}")
        figures = {
            **dashboard_figures(runs),
            **tab_figures(page, args.timeout_ms),
            "web_main_js_gzip_bytes": main_js_gzip_bytes(),
            **overlay_figures(bin_dir, home, port),
        }
    finally:
        stop_server(proc)
        log.close()
    figures.update(many_players_figures(bin_dir, os.path.dirname(home), args.timeout_ms))
    return figures


MANY_OPPONENTS = 10000
SEAT = re.compile(r"^Seat \d+: (.+?) \(\$[\d.,]+ in chips", re.M)
HAND_START = re.compile(r"(?=PokerStars Hand #)")


def rename_opponents(folder, hero="Hero"):
    """Gives every opponent of every hand in the files of `folder` a name of that hand's own."""
    number = 0
    for file in sorted(os.listdir(folder)):
        path = os.path.join(folder, file)
        with open(path, encoding="utf-8") as f:
            hands = HAND_START.split(f.read())
        out = []
        for hand in hands:
            names = sorted({n for n in SEAT.findall(hand) if n != hero}, key=len, reverse=True)
            for name in names:
                at = re.compile(r"(^|Seat \d+: |Dealt to |returned to )" + re.escape(name) +
                                r"(?=[: (\[]|$)", re.M)
                hand = at.sub(lambda m, n=name: m.group(1) + f"{n}_{number}", hand)
            number += 1
            out.append(hand)
        with open(path, "w", encoding="utf-8") as f:
            f.write("".join(out))


def many_players_figures(bin_dir, work, timeout_ms):
    """The Players list of MANY_OPPONENTS opponents scrolled, on a server of its own."""
    home = os.path.join(work, "many-home")
    hh = os.path.join(work, "many-hh")
    os.makedirs(os.path.join(home, ".feltwise"), mode=0o700)
    cli = os.path.join(bin_dir, "feltwise-cli")
    # Four or five opponents a hand.
    subprocess.run([cli, "gen", "--seed", "5", "--hands", str(MANY_OPPONENTS // 4 + 1),
                    "--out", hh], check=True, stdout=subprocess.DEVNULL)
    rename_opponents(hh)
    subprocess.run([cli, "import", "--db", os.path.join(home, ".feltwise", "feltwise.db"), hh],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(hh)
    port = free_port()
    log = open(os.path.join(home, "server.log"), "wb")
    start = time.perf_counter()
    proc = subprocess.Popen([os.path.join(bin_dir, "feltwise-server"), "--no-browser", "--port",
                             str(port), "--web-dir", DIST], env=dict(os.environ, HOME=home),
                            stdout=log, stderr=log)
    try:
        wait_first_ok(proc, port, "/api/onboarding", start, 120)
        post(port, "/api/onboarding/complete", {})
        print(f"== the Players list of every opponent scrolled ({MANY_OPPONENTS} wanted)",
              flush=True)
        out = subprocess.run(["node", os.path.join(WEB, "bench", "dashboard.mjs"),
                              f"http://127.0.0.1:{port}/", "0", str(timeout_ms), "players"],
                             cwd=WEB, check=True, stdout=subprocess.PIPE, text=True).stdout
        page = json.loads(out.strip().splitlines()[-1])
    finally:
        stop_server(proc)
        log.close()
    scroll = page["scroll"] or {}
    return {
        "web_many_players_opponents": page["opponents"],
        "web_many_players_scroll_fps": scroll.get("fps"),
        "web_many_players_scroll_dropped_frames": scroll.get("dropped_frames"),
        "web_many_players_scroll_longest_frame_ms": scroll.get("longest_frame_ms"),
    }


def overlay_figures(bin_dir, home, port):
    """The overlay page over four live tables: generated hands written now into a new
    watched folder, then web/bench/overlay.mjs."""
    gen = os.path.join(home, "overlay-gen")
    folder = os.path.join(home, "overlay-hh")
    os.makedirs(folder, exist_ok=True)
    subprocess.run([os.path.join(bin_dir, "feltwise-cli"), "gen", "--seed", "17", "--hands",
                    "160", "--tables", str(OVERLAY_TABLES), "--out", gen], check=True,
                   stdout=subprocess.DEVNULL)
    for name in os.listdir(gen):  # written now: the live window is the last 600 seconds
        with open(os.path.join(gen, name), "rb") as src, \
                open(os.path.join(folder, name), "wb") as dst:
            dst.write(src.read())
    status, body = post(port, "/api/sync/folder", {"value": folder})
    if status != 200:
        fail(f"POST /api/sync/folder answered {status}: {body[:200]!r}")
    print(f"== the HUD overlay over {OVERLAY_TABLES} live tables", flush=True)
    out = subprocess.run(["node", os.path.join(WEB, "bench", "overlay.mjs"),
                          f"http://127.0.0.1:{port}/"], cwd=WEB, check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    page = json.loads(out.strip().splitlines()[-1])
    if page.get("error"):
        print(f"   overlay: {page['error']}", flush=True)

    def pct(values, q):
        if not values:
            return None
        ordered = sorted(values)
        return ordered[min(len(ordered) - 1, int(q * len(ordered)))]

    polls, redraws = page.get("polls") or [], page.get("redraws") or []
    return {
        "web_overlay_poll_p50_ms": pct(polls, 0.5),
        "web_overlay_poll_p95_ms": pct(polls, 0.95),
        "web_overlay_polls": len(polls),
        "web_overlay_redraw_p50_ms": pct(redraws, 0.5),
        "web_overlay_redraw_p95_ms": pct(redraws, 0.95),
        "web_overlay_redraws": len(redraws),
        "web_overlay_idle_mutations": page.get("idle_mutations"),
        "web_overlay_idle_polls": page.get("idle_polls"),
        "web_overlay_error": int(bool(page.get("error"))),
    }


def dashboard_figures(runs):
    """The Dashboard's navigation figures: the median run's split and the slowest run."""
    drawn = [r["drawn"] for r in runs]
    middle = sorted(runs, key=lambda r: r["drawn"])[len(runs) // 2]
    return {
        "web_dashboard_drawn_ms": statistics.median(drawn),
        "web_dashboard_drawn_max_ms": max(drawn),
        "web_dashboard_requests_ms": middle["received"],
        "web_dashboard_parse_ms": middle["parsed"] - middle["received"],
        "web_dashboard_draw_ms": middle["drawn"] - middle["parsed"],
    }


def settled(name, m, timeout_ms):
    """A click-to-drawn measurement as figures: its ms (None, a missed target, when it timed out
    or found nothing to click) and whether it timed out; prints why a measurement failed."""
    failed = m is None or m["timed_out"] or m["ms"] is None
    if m is None or m.get("error"):
        print(f"   {name}: {m.get('error') if m else 'not measured'}", flush=True)
    elif m["timed_out"]:
        print(f"   {name}: not drawn within {timeout_ms} ms", flush=True)
    return {f"{name}_ms": None if failed else m["ms"],
            f"{name.removesuffix('_drawn')}_timeout": int(bool(m and m["timed_out"]))}


def tab_figures(page, timeout_ms):
    """Each tab's click to drawn, the player dialog's, and the Players list's scroll."""
    figures = {}
    tabs = {t["tab"]: t for t in page["tabs"]}
    for tab in TABS:
        figures.update(settled(f"web_tab_{tab.lower()}_drawn", tabs.get(tab), timeout_ms))
    figures.update(settled("web_player_dialog_drawn", page["dialog"], timeout_ms))
    scroll = page["scroll"] or {}  # none when the Players tab did not settle
    figures.update({
        "web_players_scroll_fps": scroll.get("fps"),
        "web_players_scroll_frames": scroll.get("frames"),
        "web_players_scroll_dropped_frames": scroll.get("dropped_frames"),
        "web_players_scroll_longest_frame_ms": scroll.get("longest_frame_ms"),
        "web_players_scroll_rows": scroll.get("rows"),
    })
    return figures


def main():
    bench_main(__doc__.split("\n")[0], "web", measure, TARGETS,
               add_args=add_args)


def add_args(ap):
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--timeout-ms", type=int, default=10000,
                    help="how long a tab or the player dialog may take to settle")


if __name__ == "__main__":
    main()

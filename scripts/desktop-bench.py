#!/usr/bin/env python3
"""The desktop app's tracking tick: CPU time per tick, from desktop/tests/tracking_bench run on
a display of its own (desktop/tests/with-display.sh: Xvfb and openbox).

usage: scripts/desktop-bench.py BUILD_DIR [--summary PATH]

Figures (merged into the summary file, BUILD_DIR/bench-summary.json by default), each the 95th
percentile over 20 repetitions of the CPU time per iteration:
  - desktop_tick_logic_cpu_p95_us: the tracker's tick over the fake platform (8 tables, 40
    other windows, 48 hot rectangles): the rules alone;
  - desktop_window_list_cpu_p95_ms: one X11 window list of 8 PokerStars tables and 40 other
    programs' windows (the fake client's), what a tick asks of the X server;
  - desktop_tick_cpu_p95_ms: the two together, a whole tick's CPU time (target 2 ms);
  - desktop_idle_cpu_pct: the app's own CPU time (not its server's) over IDLE_SECONDS after
    its main window is shown, no PokerStars window open (the overlay hidden), in % of one core
    (target 1 %);
  - desktop_main_shown_after_ready_ms: from the boot log's "Sidecar ready" line to its "Main
    window shown" line, as the app's log clock sees them (target 1000 ms).
Skipped (no figures) when the desktop app was not built.
"""
import argparse
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_report import check_targets, record, report  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = {
    "desktop_tick_cpu_p95_ms": ("<=", 2.0),
    "desktop_idle_cpu_pct": ("<=", 1.0),
    "desktop_main_shown_after_ready_ms": ("<=", 1000.0),
}
IDLE_SECONDS = 60


def cpu_seconds(pid):
    """The user and system CPU time of process `pid` so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle(build):
    """Runs on the display: starts the app over a HOME of its own and a free port, waits for its
    main window, measures its CPU over IDLE_SECONDS and prints the figures as one JSON line."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    with tempfile.TemporaryDirectory(prefix="feltwise-desktop-idle-") as home:
        state = os.path.join(home, "state")
        env = dict(os.environ, HOME=home, XDG_STATE_HOME=state, XDG_RUNTIME_DIR=home,
                   FELTWISE_SERVER_URL=f"http://127.0.0.1:{port}",
                   FELTWISE_SERVER_BIN=os.path.join(build, "bin", "feltwise-server"),
                   FELTWISE_WEB_DIR=os.path.join(ROOT, "web", "dist"), NO_AT_BRIDGE="1")
        app = subprocess.Popen([os.path.join(build, "bin", "Feltwise")], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log_path = os.path.join(state, "feltwise", "boot.log")
        seen = {}
        deadline = time.monotonic() + 120
        try:
            while "shown" not in seen and time.monotonic() < deadline and app.poll() is None:
                text = open(log_path, errors="replace").read() if os.path.exists(log_path) else ""
                if "ready" not in seen and "Sidecar ready after" in text:
                    seen["ready"] = time.monotonic()
                if "Main window shown" in text:
                    seen["shown"] = time.monotonic()
                time.sleep(0.01)  # a measurement's sampling step, not a wait for an outcome
            if "shown" not in seen:
                print(json.dumps({"error": "the main window was not shown"}))
                return 1
            before = cpu_seconds(app.pid)
            time.sleep(IDLE_SECONDS)  # the measured minute itself
            used = cpu_seconds(app.pid) - before
            text = open(log_path, errors="replace").read()
            print(json.dumps({"idle_cpu_pct": 100 * used / IDLE_SECONDS,
                              "shown_after_ready_ms": 1000 * (seen["shown"] - seen["ready"])}))
            return 0
        finally:
            text = open(log_path, errors="replace").read() if os.path.exists(log_path) else ""
            app.send_signal(signal.SIGTERM)
            app.wait(timeout=30)
            for pid in re.findall(r"Sidecar running \(pid (\d+)\)", text):
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build_dir")
    ap.add_argument("--summary")
    ap.add_argument("--idle", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    build = os.path.abspath(args.build_dir)
    if args.idle:
        return idle(build)
    bench = os.path.join(build, "bin", "tracking_bench")
    if not os.access(bench, os.X_OK):
        print("desktop-bench: the desktop app was not built; skipped")
        return 0
    summary = args.summary or os.path.join(build, "bench-summary.json")
    with tempfile.TemporaryDirectory(prefix="feltwise-desktop-bench-") as work:
        out = os.path.join(work, "tracking.json")
        subprocess.run([os.path.join(ROOT, "desktop", "tests", "with-display.sh"), bench,
                        "--benchmark_repetitions=20", f"--benchmark_out={out}",
                        "--benchmark_out_format=json"], check=True)
        with open(out) as f:
            runs = [b for b in json.load(f)["benchmarks"]
                    if b.get("run_type", "iteration") == "iteration"]

    def cpu(name, unit):
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}
        times = [b["cpu_time"] * scale[b["time_unit"]] / unit for b in runs if b["name"] == name]
        if not times:
            raise SystemExit(f"desktop-bench: no result for {name}")
        return p95(times)

    logic_us = cpu("BM_TrackingTick", 1e-6)
    list_ms = cpu("BM_X11Windows", 1e-3)
    print(f"== the app idle for {IDLE_SECONDS} s after its main window is shown", flush=True)
    ran = subprocess.run([os.path.join(ROOT, "desktop", "tests", "with-display.sh"),
                          sys.executable, os.path.abspath(__file__), build, "--idle"],
                         stdout=subprocess.PIPE, text=True)
    idle_figures = json.loads(ran.stdout.strip().splitlines()[-1]) if ran.stdout.strip() else {}
    if "error" in idle_figures or not idle_figures:
        print(f"   desktop idle: {idle_figures.get('error', 'no figures')}", flush=True)
    figures = {
        "desktop_tick_logic_cpu_p95_us": logic_us,
        "desktop_window_list_cpu_p95_ms": list_ms,
        "desktop_tick_cpu_p95_ms": list_ms + logic_us / 1000,
        "desktop_idle_cpu_pct": idle_figures.get("idle_cpu_pct"),
        "desktop_main_shown_after_ready_ms": idle_figures.get("shown_after_ready_ms"),
    }
    checks = check_targets(figures, TARGETS)
    record(summary, figures, checks, merge=True)
    missed = report(summary, figures, checks, label="desktop targets missed")
    return 1 if missed and os.environ.get("BENCH_STRICT", "0") == "1" else 0


if __name__ == "__main__":
    sys.exit(main())

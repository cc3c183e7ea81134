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
  - desktop_tick_cpu_p95_ms: the two together, a whole tick's CPU time (target 2 ms).
Skipped (no figures) when the desktop app was not built.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_report import check_targets, record, report  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = {"desktop_tick_cpu_p95_ms": ("<=", 2.0)}


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build_dir")
    ap.add_argument("--summary")
    args = ap.parse_args()
    build = os.path.abspath(args.build_dir)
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
    figures = {
        "desktop_tick_logic_cpu_p95_us": logic_us,
        "desktop_window_list_cpu_p95_ms": list_ms,
        "desktop_tick_cpu_p95_ms": list_ms + logic_us / 1000,
    }
    checks = check_targets(figures, TARGETS)
    record(summary, figures, checks, merge=True)
    missed = report(summary, figures, checks, label="desktop targets missed")
    return 1 if missed and os.environ.get("BENCH_STRICT", "0") == "1" else 0


if __name__ == "__main__":
    sys.exit(main())

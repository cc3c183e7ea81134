#!/usr/bin/env python3
"""The whole-program benchmark of feltwise-server over a large database.

usage: scripts/server-bench.py BUILD_DIR [--hands N] [--db PATH] [--summary PATH] [--strict]

Generates N hands (BENCH_IMPORT_HANDS, 1000000 by default) with feltwise-cli gen and imports
them with feltwise-cli import into a temporary HOME's .feltwise/feltwise.db (or, with --db,
links or copies that existing database there instead), then starts
`feltwise-server --no-browser --port P` with that HOME and measures:
  - the time from spawning the process to the first answer of GET /api/onboarding and to the
    first answer of GET /api/summary (which loads the hand cache), in ms;
  - p50 and p95 latency of about 20 sequential requests each, after the cache is loaded, of
    /api/summary, /api/opponents, /api/winnings, /api/winnings?max_points=2400 (the outline a
    chart draws) and /api/player/{hero}/detail;
  - the server's resident memory once the cache is loaded and after those requests (VmRSS),
    and its peak over the whole run (VmHWM), in bytes;
  - wrk with 64 connections and 2 threads for 20 s on /api/onboarding: requests/s, p95
    latency and errors (socket errors plus non-2xx answers);
  - the same wrk run again while 200 idle connections (connected, sending nothing) and 64 slow
    ones (sending a request head that never ends, one byte each every 0.5 s) stay open, each
    one the server closes replaced at once: requests/s, p95 latency and errors. The slow
    clients must not hold the server up;
  - the same wrk run again while 64 slow bodies (a POST /api/search head announcing a
    100000-byte body, then the body one byte every 0.5 s) stay open, replaced likewise.
wrk's p95 counts a request that was not answered within wrk's timeout (2 s), or not at all
during the run, as slower than that timeout; when more than 5% are, the figure is the
timeout, a lower bound. A server that holds requests shows there and in requests/s, not in
the errors: wrk counts no error for a request still unanswered when the run ends.
The hero is the generator's hero ("Hero"), found from the hands (no hero setting is stored).
Figures and their targets are merged into the summary file (BUILD_DIR/bench-summary.json by
default, created when missing) the way scripts/run-bench.sh records them; each figure is
printed with its target and PASS/FAIL. Exits non-zero when the server fails to start or answer;
a missed target fails the run only with --strict (or BENCH_STRICT=1).
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

SCRIPTS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, SCRIPTS)
sys.path.insert(0, os.path.join(os.path.dirname(SCRIPTS), "server", "tests", "http"))
from bench_server import (REQUESTS, bench_main, fail, free_port, get, latencies,  # noqa: E402
                          memory, p95, stop_server, wait_first_ok)
from feltwise_http import SlowClients  # noqa: E402

HERO = "Hero"
WRK_CONNECTIONS, WRK_THREADS, WRK_SECONDS, WRK_TIMEOUT_S = 64, 2, 20, 2
SLOW_IDLE, SLOW_HEADS, SLOW_BODIES, SLOW_STEP_S = 200, 64, 64, 0.5

# wrk's script for the p95: it counts the requests it sends, so the percentile ranks those never
# answered, and those answered after the timeout (which wrk's histogram leaves out), above the
# timeout. Its answer is "p95_us N", or "p95_us over" when more than 5% are above it.
WRK_P95_LUA = """
local threads = {}
function setup(thread) table.insert(threads, thread) end
sent = 0
function request() sent = sent + 1 return wrk.request() end
function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("sent") end
  local recorded = summary.requests - summary.errors.timeout
  io.write(string.format("sent %d\\n", total))
  if recorded > 0 and 95 * total <= 100 * recorded then
    io.write(string.format("p95_us %d\\n", latency:percentile(95 * total / recorded)))
  else
    io.write("p95_us over\\n")
  end
end
"""

# figure: (comparison, target), recorded as run-bench.sh does.
TARGETS = {
    "server_first_onboarding_ms": ("<=", 1000.0),
    "server_first_summary_ms": ("<=", 5000.0),
    "server_summary_p95_ms": ("<=", 300.0),
    "server_opponents_p95_ms": ("<=", 2000.0),
    "server_winnings_2400_p95_ms": ("<=", 150.0),
    "server_rss_bytes": ("<=", 1.5e9),
    "server_wrk_errors": ("<=", 0),
    "server_wrk_slow_clients_p95_ms": ("<=", 100.0),
    "server_wrk_slow_clients_errors": ("<=", 0),
    "server_wrk_slow_bodies_p95_ms": ("<=", 100.0),
    "server_wrk_slow_bodies_errors": ("<=", 0),
}


def run_wrk(port):
    """(requests/s, p95 ms, socket errors, non-2xx answers) of wrk on /api/onboarding."""
    if not shutil.which("wrk"):
        fail("wrk is not installed (scripts/debian-packages-test.txt)")
    with tempfile.NamedTemporaryFile("w", suffix=".lua") as script:
        script.write(WRK_P95_LUA)
        script.flush()
        out = subprocess.run(["wrk", "-t", str(WRK_THREADS), "-c", str(WRK_CONNECTIONS),
                              "-d", f"{WRK_SECONDS}s", "--timeout", f"{WRK_TIMEOUT_S}s",
                              "-s", script.name, f"http://127.0.0.1:{port}/api/onboarding"],
                             check=True, stdout=subprocess.PIPE, text=True).stdout
    print(out.rstrip(), flush=True)
    found = re.search(r"p95_us (\d+|over)", out)
    if not found:
        fail("no p95 in the output of wrk")
    if found.group(1) == "over":
        print(f"p95 >= {WRK_TIMEOUT_S} s: more than 5% of the requests were not answered within "
              "wrk's timeout", flush=True)
        p95_ms = WRK_TIMEOUT_S * 1e3
    else:
        p95_ms = int(found.group(1)) / 1e3
    rps = re.search(r"Requests/sec:\s*([\d.]+)", out)
    if not rps:
        fail("no Requests/sec in the output of wrk")
    errors_line = re.search(r"Socket errors:.*", out)
    socket_errors = sum(int(x) for x in re.findall(r"(?:connect|read|write|timeout) (\d+)",
                                                   errors_line.group(0))) if errors_line else 0
    non_2xx = re.search(r"Non-2xx or 3xx responses:\s*(\d+)", out)
    return (float(rps.group(1)), p95_ms, socket_errors,
            int(non_2xx.group(1)) if non_2xx else 0)


def measure(bin_dir, home, port):
    env = dict(os.environ, HOME=home)
    log = open(os.path.join(home, "server.log"), "wb")
    start = time.perf_counter()
    proc = subprocess.Popen([os.path.join(bin_dir, "feltwise-server"), "--no-browser",
                             "--port", str(port)], env=env, stdout=log, stderr=log)
    try:
        fig = {}
        fig["server_first_onboarding_ms"] = wait_first_ok(proc, port, "/api/onboarding", start, 120)
        fig["server_first_summary_ms"] = wait_first_ok(proc, port, "/api/summary", start, 600)
        fig["server_rss_after_load_bytes"] = memory(proc.pid)[0]
        detail = "/api/player/" + urllib.parse.quote(HERO, safe="") + "/detail"
        for name, path in (("summary", "/api/summary"), ("opponents", "/api/opponents"),
                           ("winnings", "/api/winnings"),
                           ("winnings_2400", "/api/winnings?max_points=2400"), ("detail", detail)):
            print(f"== {REQUESTS} x GET {path}", flush=True)
            get(port, path)  # the first of each may fill per-endpoint state; not counted
            times = latencies(port, path)
            fig[f"server_{name}_p50_ms"] = statistics.median(times)
            fig[f"server_{name}_p95_ms"] = p95(times)
        fig["server_rss_bytes"] = memory(proc.pid)[0]
        print(f"== wrk -t{WRK_THREADS} -c{WRK_CONNECTIONS} -d{WRK_SECONDS}s /api/onboarding",
              flush=True)
        rps, p95_ms, socket_errors, non_2xx = run_wrk(port)
        fig["server_wrk_onboarding_rps"] = rps
        fig["server_wrk_onboarding_p95_ms"] = p95_ms
        fig["server_wrk_socket_errors"] = socket_errors
        fig["server_wrk_non_2xx"] = non_2xx
        fig["server_wrk_errors"] = socket_errors + non_2xx
        print(f"== the same with {SLOW_IDLE} idle connections and {SLOW_HEADS} slow heads open",
              flush=True)
        with SlowClients(port, idle=SLOW_IDLE, slow=SLOW_HEADS, step=SLOW_STEP_S,
                         replace=True) as clients:
            rps, p95_ms, socket_errors, non_2xx = run_wrk(port)
            print(f"slow clients open at the end: {clients.open_count('idle')} idle, "
                  f"{clients.open_count('slow')} slow; {len(clients.conns)} opened in all",
                  flush=True)
        fig["server_wrk_slow_clients_rps"] = rps
        fig["server_wrk_slow_clients_p95_ms"] = p95_ms
        fig["server_wrk_slow_clients_errors"] = socket_errors + non_2xx
        print(f"== the same with {SLOW_BODIES} slow bodies open", flush=True)
        with SlowClients(port, idle=0, slow=0, bodies=SLOW_BODIES, step=SLOW_STEP_S,
                         replace=True) as clients:
            rps, p95_ms, socket_errors, non_2xx = run_wrk(port)
            print(f"slow bodies open at the end: {clients.open_count('bodies')}; "
                  f"{len(clients.conns)} opened in all", flush=True)
        fig["server_wrk_slow_bodies_rps"] = rps
        fig["server_wrk_slow_bodies_p95_ms"] = p95_ms
        fig["server_wrk_slow_bodies_errors"] = socket_errors + non_2xx
        _, fig["server_peak_rss_bytes"] = memory(proc.pid)
        if proc.poll() is not None:
            fail(f"feltwise-server ended with status {proc.returncode} during the run")
        return fig
    finally:
        stop_server(proc)
        log.close()


def main():
    bench_main(__doc__.split("\n")[0], "server",
               lambda bin_dir, home, args: measure(bin_dir, home, free_port()), TARGETS)

if __name__ == "__main__":
    main()

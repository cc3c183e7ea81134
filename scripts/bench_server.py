"""What the whole-program benchmarks share: a free port, plain GET requests to the server,
the benchmark database in a temporary HOME, latencies and their percentiles, and the server's
memory."""
import http.client
import math
import os
import shutil
import socket
import sqlite3
import subprocess
import time

REQUESTS = 20


def fail(message):
    raise SystemExit(f"bench: {message}")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path, timeout=600):
    """(status, body bytes) of GET path on the server."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        conn.request("GET", path, headers={"Host": f"127.0.0.1:{port}"})
        resp = conn.getresponse()
        return resp.status, resp.read()
    finally:
        conn.close()


def post(port, path, body):
    """(status, body bytes) of POST path with the JSON `body` on the server."""
    import json
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    try:
        conn.request("POST", path, body=json.dumps(body),
                     headers={"Host": f"127.0.0.1:{port}", "Content-Type": "application/json"})
        resp = conn.getresponse()
        return resp.status, resp.read()
    finally:
        conn.close()


def make_database(bin_dir, home, hands, source_db, work, copy=False):
    """Fills HOME/.feltwise/feltwise.db: a link to (or, with `copy` or when linking fails, a
    copy of) `source_db`, or `hands` generated hands imported with feltwise-cli. Returns the
    number of stored hands."""
    data = os.path.join(home, ".feltwise")
    os.makedirs(data)
    db = os.path.join(data, "feltwise.db")
    cli = os.path.join(bin_dir, "feltwise-cli")
    if source_db:
        try:
            if copy:
                raise OSError("a copy was asked for")
            os.link(source_db, db)
        except OSError:
            shutil.copyfile(source_db, db)
    else:
        hh = os.path.join(work, "hh")
        print(f"== feltwise-cli gen + import of {hands} hands", flush=True)
        subprocess.run([cli, "gen", "--seed", "9", "--hands", str(hands), "--out", hh],
                       check=True, stdout=subprocess.DEVNULL)
        run = subprocess.run([cli, "import", "--db", db, hh], check=True,
                             stdout=subprocess.PIPE, text=True)
        print(run.stdout.strip(), flush=True)
        shutil.rmtree(hh)
    con = sqlite3.connect(db)
    try:
        return con.execute("SELECT COUNT(*) FROM hands").fetchone()[0]
    finally:
        con.close()


def wait_first_ok(proc, port, path, start, deadline_s):
    """Polls GET path until it answers 2xx; returns the ms from `start` to that answer."""
    while True:
        if proc.poll() is not None:
            fail(f"feltwise-server ended with status {proc.returncode}")
        try:
            status, _ = get(port, path, timeout=deadline_s)
            if 200 <= status < 300:
                return (time.perf_counter() - start) * 1e3
            fail(f"GET {path} answered {status}")
        except OSError:
            pass
        if time.perf_counter() - start > deadline_s:
            fail(f"GET {path} did not answer within {deadline_s} s")
        time.sleep(0.005)


def latencies(port, path, n=REQUESTS):
    """The ms of `n` sequential GET requests of `path` (each must answer 200)."""
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        status, body = get(port, path)
        times.append((time.perf_counter() - t0) * 1e3)
        if status != 200:
            fail(f"GET {path} answered {status}: {body[:200]!r}")
    return times


def p95(values):
    """Nearest-rank 95th percentile."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(0.95 * len(ordered)) - 1)]


def memory(pid):
    """(VmRSS, VmHWM) of process `pid` in bytes."""
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                fields[key] = int(value.split()[0]) * 1024
    return fields["VmRSS"], fields["VmHWM"]


def stop_server(proc, timeout=10):
    """Ends the server process `proc`: terminated, then killed when it outlives `timeout` s."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def bench_main(description, name, measure, targets, add_args=None, copy=False):
    """The command line and frame every whole-program benchmark shares.

    Parses BUILD_DIR, --hands, --db, --summary and --strict (and the options `add_args(parser)`
    adds), checks the programs, fills a temporary HOME's database (a copy of --db when `copy`),
    calls `measure(bin_dir, home, args)` for the figures, and records and reports them against
    `targets` (a dict, or a function of the figures giving one) under `name`."""
    import argparse
    import sys
    import tempfile

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from bench_report import check_targets, record, report

    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("build_dir")
    ap.add_argument("--hands", type=int, default=int(os.environ.get("BENCH_IMPORT_HANDS",
                                                                    "1000000")))
    ap.add_argument("--db", help="an existing database to serve instead of generated hands")
    ap.add_argument("--summary", help="the summary file (default BUILD_DIR/bench-summary.json)")
    ap.add_argument("--strict", action="store_true",
                    default=os.environ.get("BENCH_STRICT", "0") == "1")
    if add_args:
        add_args(ap)
    args = ap.parse_args()
    os.environ.setdefault("FELTWISE_LOG_LEVEL", "WARNING")
    build = os.path.abspath(args.build_dir)
    bin_dir = os.path.join(build, "bin")
    for b in ("feltwise-server", "feltwise-cli"):
        if not os.access(os.path.join(bin_dir, b), os.X_OK):
            fail(f"{bin_dir}/{b} is missing")
    summary_path = args.summary or os.path.join(build, "bench-summary.json")

    work = tempfile.mkdtemp(prefix=f"feltwise-{name}-bench-", dir=os.environ.get("TMPDIR"))
    try:
        home = os.path.join(work, "home")
        stored = make_database(bin_dir, home, args.hands, args.db, work, copy=copy)
        os.sync()
        print(f"== {name} benchmark over {stored} hands", flush=True)
        figures = {f"{name}_hands": stored}
        figures.update(measure(bin_dir, home, args))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    checks = check_targets(figures, targets(figures) if callable(targets) else targets)
    record(summary_path, figures, checks, merge=True)
    if report(summary_path, figures, checks, f"{name} targets missed") and args.strict:
        sys.exit(1)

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

"""Clients that connect and wait, or send their request head a few bytes at a time, do not keep
the server from the others: with 200 idle connections and 64 slow heads open, normal requests,
on fresh connections and on one kept-alive connection, are answered at once. The server closes
an idle connection after its keep-alive time (5 s) and one whose head is not finished by its
deadline (10 s); above its cap of open connections (512) it closes the oldest idle ones first
and still answers a new request. Request bodies hold nobody up either: with 64 JSON bodies and
64 chunked uploads sent a byte at a time, or 64 clients that pipeline requests and never read
the answers, normal requests are answered at once; the slow bodies are answered 408 and closed
once their deadline (10 s from the head's end) passes, an upload streamed slower than 64 KB in
10 s is too."""
import http.client
import os
import resource
import select
import socket
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from feltwise_http import Checks, Server, SlowClients  # noqa: E402

SERVER = sys.argv[1]
t = Checks()

IDLE, SLOW = 200, 64
STEP_S = 0.5           # a slow head sends one byte this often
REQUESTS = 10          # timed requests of each form
TYPICAL_MS = 100.0     # their median must be below this
LONGEST_MS = 1000.0    # and each one below this
IDLE_CLOSED_S = 8.0    # an idle connection is closed by then (keep-alive time 5 s)
HEAD_CLOSED_S = 13.0   # an unfinished head is closed by then (head deadline 10 s)
CAP = 512              # open connections the server keeps
ABOVE_CAP = 48         # idle connections opened beyond the cap
CAP_CLOSED_S = 2.0     # those beyond the cap are closed by then
BODIES = 64            # slow JSON bodies, and as many slow chunked uploads
BODY_CLOSED_S = 13.0   # a slow body is answered and closed by then (deadline 10 s)
UPLOAD_CLOSED_S = 16.0  # a long upload sent too slowly is (64 KB in any 10 s)
PIPELINERS = 64        # clients that pipeline requests and never read


def raise_open_files(need):
    """Lifts this process's open-file limit (and so the server's, which inherits it) to at
    least `need` when the hard limit allows."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < need:
        resource.setrlimit(resource.RLIMIT_NOFILE,
                           (need if hard == resource.RLIM_INFINITY else min(need, hard), hard))


def timed_requests(srv, kept_alive):
    """The ms of REQUESTS GET /api/onboarding, each on a fresh connection or all on one
    kept-alive connection, None for one not answered 200 within twice LONGEST_MS (after two of
    those in a row the rest are not tried, so a server that answers nothing fails quickly);
    and the kept-alive connection (None for fresh connections), left open."""
    timeout = 2 * LONGEST_MS / 1000
    conn = http.client.HTTPConnection("127.0.0.1", srv.port, timeout=timeout) if kept_alive \
        else None
    times, local_ports = [], set()
    for _ in range(REQUESTS):
        if times[-2:] == [None, None]:
            times.append(None)
            continue
        t0 = time.perf_counter()
        try:
            if kept_alive:
                conn.request("GET", "/api/onboarding", headers={"Host": f"127.0.0.1:{srv.port}"})
                r = conn.getresponse()
                status, body = r.status, r.read()
                local_ports.add(conn.sock.getsockname()[1])
            else:
                r = srv.get("/api/onboarding", timeout=timeout)
                status, body = r.status, r.body
            ms = (time.perf_counter() - t0) * 1e3
            times.append(ms if status == 200 and b"hand_count" in body else None)
        except OSError:
            times.append(None)
            if conn:
                conn.close()
    if kept_alive and None not in times:
        t.equal(len(local_ports), 1, "the kept-alive requests all went on one connection")
    return times, conn


def check_times(times, what):
    """Checks that every request of `times` (from timed_requests) was answered, their median
    below TYPICAL_MS and each below LONGEST_MS."""
    answered = [ms for ms in times if ms is not None]
    t.equal(len(answered), len(times), f"{what}: every request is answered")
    if not answered:
        return
    median = statistics.median(ms if ms is not None else float("inf") for ms in times)
    t.check(median < TYPICAL_MS, f"{what}: median {median:.1f} ms, want < {TYPICAL_MS:g} ms")
    t.check(max(answered) < LONGEST_MS,
            f"{what}: slowest {max(answered):.1f} ms, want < {LONGEST_MS:g} ms")


def wait_closed_by_server(sock, until):
    """Whether the server closed `sock` (end of stream or reset) before the time.monotonic()
    value `until`; anything it sends first is read away."""
    while True:
        left = until - time.monotonic()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            return False
        try:
            if not sock.recv(65536):
                return True
        except OSError:
            return True


def check_closed_in_time(clients, kind, limit_s, what):
    """Waits until every connection of `kind` is closed or `limit_s` has passed since the last
    was opened; checks each was closed within `limit_s` of its opening."""
    conns = clients.of_kind(kind)
    clients.wait(lambda: all(c.closed is not None for c in conns),
                 max(c.opened for c in conns) + limit_s)
    late = [c for c in conns if c.closed is None or c.closed - c.opened > limit_s]
    t.check(not late, f"{what}: {len(late)} of {len(conns)} not closed by the server within "
                      f"{limit_s:g} s")


def test_slow_clients_hold_up_nobody():
    with Server(SERVER) as srv:
        with SlowClients(srv.port, idle=IDLE, slow=SLOW, step=STEP_S) as clients:
            fresh, _ = timed_requests(srv, kept_alive=False)
            kept, conn = timed_requests(srv, kept_alive=True)
            measured = time.monotonic()
            early = [c for c in clients.conns if c.closed is not None and c.closed < measured]
            t.equal(len(early), 0, "every idle connection and slow head was open during the "
                                   "requests")
            check_times(fresh, "requests on fresh connections")
            check_times(kept, "requests on one kept-alive connection")

            check_closed_in_time(clients, "idle", IDLE_CLOSED_S,
                                 "connections that send nothing")
            if conn.sock:
                t.check(wait_closed_by_server(conn.sock, measured + IDLE_CLOSED_S),
                        f"the kept-alive connection is closed by the server within "
                        f"{IDLE_CLOSED_S:g} s of its last answer")
            conn.close()
            check_closed_in_time(clients, "slow", HEAD_CLOSED_S,
                                 "heads that never end")


def test_oldest_idle_closed_above_cap():
    with Server(SERVER) as srv:
        with SlowClients(srv.port, idle=CAP + ABOVE_CAP, slow=0) as clients:
            conns = clients.of_kind("idle")
            # The server takes them all at once, and closes those beyond the cap as they come:
            # so what is closed by CAP_CLOSED_S after the last came was closed for the cap,
            # long before any idle connection's keep-alive time runs out.
            opening = conns[-1].opened - conns[0].opened
            t.check(opening < CAP_CLOSED_S, f"the server takes {len(conns)} connections at "
                                            f"once: opening them took {opening:.1f} s")
            if opening < CAP_CLOSED_S:
                clients.wait(lambda: sum(c.closed is not None for c in conns) >= ABOVE_CAP,
                             conns[-1].opened + CAP_CLOSED_S)
                closed = [i for i, c in enumerate(conns) if c.closed is not None]
                t.check(len(closed) >= ABOVE_CAP,
                        f"{len(closed)} of {len(conns)} idle connections closed within "
                        f"{CAP_CLOSED_S:g} s, want at least {ABOVE_CAP}")
                t.check(closed == list(range(len(closed))),
                        f"the oldest idle connections are closed first: the closed ones are "
                        f"numbers {closed[:4]}... of the order they were opened in")
            times, _ = timed_requests(srv, kept_alive=False)
            check_times(times, "requests beyond the cap of open connections")


def test_slow_bodies_hold_up_nobody():
    with Server(SERVER) as srv:
        with SlowClients(srv.port, idle=0, slow=0, bodies=BODIES, chunked=BODIES,
                         step=STEP_S) as clients:
            fresh, _ = timed_requests(srv, kept_alive=False)
            kept, conn = timed_requests(srv, kept_alive=True)
            conn.close()
            measured = time.monotonic()
            early = [c for c in clients.conns if c.closed is not None and c.closed < measured]
            t.equal(len(early), 0, "every slow body was open during the requests")
            check_times(fresh, "requests on fresh connections beside slow bodies")
            check_times(kept, "requests on one kept-alive connection beside slow bodies")
            check_closed_in_time(clients, "bodies", BODY_CLOSED_S, "JSON bodies that never end")
            check_closed_in_time(clients, "chunked", BODY_CLOSED_S,
                                 "chunked uploads that never end")


def test_slow_long_upload_ends_408():
    """An upload longer than the server reads before a worker takes it, sent a byte at a time,
    is answered 408 once it has brought less than 64 KB in 10 s."""
    with Server(SERVER) as srv:
        sock = socket.create_connection(("127.0.0.1", srv.port), timeout=UPLOAD_CLOSED_S)
        head = (f"POST /api/import HTTP/1.1\r\nHost: 127.0.0.1:{srv.port}\r\n"
                "Content-Type: multipart/form-data; boundary=b\r\n"
                f"Content-Length: {4 << 20}\r\n\r\n--b\r\n").encode()
        sock.sendall(head)
        start = time.monotonic()
        got = b""
        while time.monotonic() - start < UPLOAD_CLOSED_S:
            readable = select.select([sock], [], [], STEP_S)[0]
            if readable:
                try:
                    piece = sock.recv(65536)
                except OSError:
                    break
                if not piece:
                    break
                got += piece
            else:
                try:
                    sock.send(b"x")
                except OSError:
                    break
        sock.close()
        t.check(got.startswith(b"HTTP/1.1 408"), f"a slow long upload is answered 408: {got[:60]!r}")
        t.check(time.monotonic() - start < UPLOAD_CLOSED_S,
                f"and closed within {UPLOAD_CLOSED_S:g} s")


def test_unread_answers_hold_up_nobody():
    with Server(SERVER) as srv:
        request = (f"GET /api/onboarding HTTP/1.1\r\nHost: 127.0.0.1:{srv.port}\r\n"
                   "\r\n").encode()
        socks = []
        for _ in range(PIPELINERS):
            sock = socket.socket()
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            sock.connect(("127.0.0.1", srv.port))
            sock.setblocking(False)
            try:
                sock.send(request * 4000)  # as much as the socket takes; never read
            except BlockingIOError:
                pass
            socks.append(sock)
        fresh, _ = timed_requests(srv, kept_alive=False)
        check_times(fresh, "requests beside clients that never read their answers")
        for sock in socks:
            sock.close()


raise_open_files(4 * (CAP + ABOVE_CAP))
for test in [test_slow_clients_hold_up_nobody, test_oldest_idle_closed_above_cap,
             test_slow_bodies_hold_up_nobody, test_slow_long_upload_ends_408,
             test_unread_answers_hold_up_nobody]:
    print("==", test.__name__)
    start = time.monotonic()
    test()
    print(f"   {time.monotonic() - start:.1f} s")
t.done()

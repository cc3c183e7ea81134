"""Streamed answers whose client goes away: over 50,000 generated hands, a client that stops
reading a streamed answer (a small receive buffer it never reads again) and one that resets its
connection after the first bytes each end their own answer and nothing else. The server closes
such a connection (a stopped one after its write time-out, 5 s), stays alive, answers other
requests meanwhile and after, and then streams the same answers whole.

usage: dropped_downloads_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import os
import re
import socket
import struct
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import Checks, Server, generate_hands, import_into, wait_until  # noqa: E402

SERVER, CLI = sys.argv[1], sys.argv[2]
HANDS = 50000
# The streamed answers: the three exports and a JSON list (the hero's winnings curve; every
# list answer is streamed the same way).
STREAMED = ["/api/export/hands.csv", "/api/export/stats.csv", "/api/export/full.json",
            "/api/winnings"]
RECEIVE_BUFFER = 4096  # the stopped client's receive buffer (the kernel doubles it)
# An answer larger than this does not fit the buffers of one connection (the largest send
# buffer the kernel grows to, and the stopped client's), so a stopped client holds its writer.
with open("/proc/sys/net/ipv4/tcp_wmem") as f:
    CUT_BYTES = int(f.read().split()[2]) + 2 * RECEIVE_BUFFER
NOTICED_S = 30.0       # the server has closed a stopped or reset connection by then
FINAL_CHUNK = b"0\r\n\r\n"

c = Checks()


def server_socket_inode(port, client_port):
    """The inode of the server's end of the loopback connection from `client_port` to `port`,
    from /proc/net/tcp (None when it is not there)."""
    local, remote = f"0100007F:{port:04X}", f"0100007F:{client_port:04X}"
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1] == local and fields[2] == remote:
                return fields[9]
    return None


def holds_socket(pid, inode):
    """Whether the process `pid` still has the socket `inode` open."""
    target = f"socket:[{inode}]"
    try:
        names = os.listdir(f"/proc/{pid}/fd")
    except FileNotFoundError:
        return False
    for name in names:
        try:
            if os.readlink(f"/proc/{pid}/fd/{name}") == target:
                return True
        except FileNotFoundError:
            pass
    return False


class Download:
    """A GET of `path` on its own connection with a small receive buffer, read until the
    answer's head has arrived; `inode` is the server's end of the connection."""

    def __init__(self, port, path):
        self.path = path
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
        self.sock.settimeout(60)
        self.sock.connect(("127.0.0.1", port))
        self.sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        self.got = b""
        while b"\r\n\r\n" not in self.got:
            piece = self.sock.recv(1024)
            if not piece:
                break
            self.got += piece
        self.status = self.got.split(b"\r\n", 1)[0]
        self.inode = server_socket_inode(port, self.sock.getsockname()[1])

    def reset(self):
        """Closes the connection at once with a reset, unread bytes and all."""
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()

    def read_rest(self):
        """Reads what is left until the server's end of the stream or a reset; all the bytes
        received, the head's included."""
        try:
            while True:
                piece = self.sock.recv(1 << 20)
                if not piece:
                    break
                self.got += piece
        except ConnectionResetError:
            pass
        self.sock.close()
        return self.got


def whole_answers(srv):
    """Each streamed answer in full, by path; the full export without its time stamp."""
    answers = {}
    for path in STREAMED:
        r = srv.get(path, timeout=300)
        c.equal(r.status, 200, f"{path}: status of a whole download")
        answers[path] = re.sub(rb'"exported_at":"[^"]*",', b"", r.body, count=1)
    return answers


def check_dropped(srv, kind, before):
    """Opens a download of every streamed answer at once and drops them all the `kind` way
    ("stopped": never read again; "reset": reset after the head); checks that the server
    answers meanwhile, closes each of them, stays alive and then streams every answer whole,
    as `before`."""
    downloads = [Download(srv.port, p) for p in STREAMED]
    for d in downloads:
        c.equal(d.status, b"HTTP/1.1 200 OK", f"{kind} {d.path}: the answer begins")
        c.check(d.inode is not None, f"{kind} {d.path}: the server's end of it is seen")
        if kind == "reset":
            d.reset()
    try:
        r = srv.get("/api/onboarding", timeout=10)
        answered = (r.status, r.json()["hand_count"])
    except OSError as e:
        answered = e
    c.equal(answered, (200, HANDS), f"{kind}: another request is answered meanwhile")

    def closed_all():
        return srv.proc.poll() is not None or not any(
            holds_socket(srv.pid, d.inode) for d in downloads if d.inode)

    c.check(wait_until(closed_all, timeout=NOTICED_S, interval=0.05),
            f"{kind}: the server closes every connection within {NOTICED_S} s")
    c.check(srv.proc.poll() is None, f"{kind}: the server is alive ({srv.stderr()[-300:]})")
    if srv.proc.poll() is not None:
        return
    if kind == "stopped":
        for d in downloads:
            got = d.read_rest()
            if len(before[d.path]) > CUT_BYTES:
                c.check(not got.endswith(FINAL_CHUNK),
                        f"{d.path}: the stopped answer was ended early ({len(got)} bytes)")
            else:  # it fits the connection's buffers: the server wrote it all and went on
                print(f"{d.path}: {len(before[d.path])} bytes fit the buffers of a stopped "
                      "client")
    c.check(" failed" not in srv.stderr(), f"{kind}: nothing failed: {srv.stderr()[-300:]}")
    after = whole_answers(srv)
    for path in STREAMED:
        c.check(after[path] == before[path], f"{kind} {path}: the whole answer again after")


def test_clients_that_go_away(work):
    hh = os.path.join(work, "hh")
    generate_hands(CLI, hh, HANDS, seed=31)
    home = tempfile.mkdtemp(prefix="feltwise-dropped-", dir=work)
    import_into(CLI, os.path.join(home, ".feltwise", "feltwise.db"), hh)
    with Server(SERVER, home=home) as srv:
        before = whole_answers(srv)
    for kind in ("reset", "stopped"):  # a server of its own for each, on the same hands
        with Server(SERVER, home=home) as srv:
            check_dropped(srv, kind, before)


def main():
    with tempfile.TemporaryDirectory(prefix="feltwise-dropped-test-") as work:
        test_clients_that_go_away(work)
    c.done()


if __name__ == "__main__":
    main()

"""Runs the real feltwise-server on a free loopback port with a private HOME, for the HTTP tests.

Usage in a test script:
    with Server(server_bin) as srv:
        r = srv.get("/api/onboarding")
        assert r.status == 200 and r.json()["hand_count"] == 0
"""
import http.client
import http.server
import json
import os
import select
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.parse
import uuid


def free_port():
    """A loopback port that was free a moment ago."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Response:
    def __init__(self, status, headers, body, header_lines=None):
        self.status = status
        self.headers = headers  # dict with lower-case names
        self.body = body        # bytes
        # Every header as (lower-case name, value), in order, repeated names included.
        self.header_lines = header_lines if header_lines is not None else list(headers.items())

    def header_values(self, name):
        """Every value of the header `name` (lower case), in order."""
        return [v for k, v in self.header_lines if k == name]

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def text(self):
        return self.body.decode("utf-8")

    def __repr__(self):
        return f"Response({self.status}, {self.body[:200]!r})"


def part_head(boundary, field, name):
    """The boundary line and headers that open a form's file part named `name`."""
    return (f"--{boundary}\r\n"
            f'Content-Disposition: form-data; name="{field}"; filename="{name}"\r\n'
            "Content-Type: text/plain\r\n\r\n").encode()


def multipart(files, field="files"):
    """(body, content type) of a multipart form with one part per (filename, bytes) pair."""
    boundary = "feltwise-" + uuid.uuid4().hex
    out = bytearray()
    for name, data in files:
        out += part_head(boundary, field, name)
        out += data + b"\r\n"
    out += f"--{boundary}--\r\n".encode()
    return bytes(out), f"multipart/form-data; boundary={boundary}"


class StreamedBody:
    """A request body of `size` bytes, sent piece by piece as the iterable `pieces` yields them,
    so that it is never held whole."""

    def __init__(self, pieces, size):
        self.pieces = pieces
        self.size = size

    def __len__(self):
        return self.size

    def __iter__(self):
        return iter(self.pieces)


def streamed_multipart(name, pieces, size, field="files"):
    """(body, content type) of a multipart form of one file part named `name` whose content is
    the bytes that `pieces` yields, `size` in all; the body is a StreamedBody."""
    boundary = "feltwise-" + uuid.uuid4().hex
    head = part_head(boundary, field, name)
    tail = f"\r\n--{boundary}--\r\n".encode()

    def all_pieces():
        yield head
        yield from pieces
        yield tail

    return (StreamedBody(all_pieces(), len(head) + size + len(tail)),
            f"multipart/form-data; boundary={boundary}")


def peak_resident_bytes(pid):
    """The peak resident memory (VmHWM) of the process `pid` so far, in bytes."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError(f"no VmHWM for process {pid}")


class Server:
    """One feltwise-server process. HOME is a fresh temporary folder unless `home` is given;
    the data folder is HOME/.feltwise. `args` are extra command-line arguments; `wrapper` is a
    command line the server's is appended to (one that ends by running it in place)."""

    def __init__(self, binary, home=None, port=None, args=(), env=None, no_browser=True,
                 wait=True, wrapper=()):
        self.binary = binary
        self.wrapper = list(wrapper)
        self._own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="feltwise-http-")
        self.port = port or free_port()
        self.args = list(args)
        self.env = dict(env or {})
        self.no_browser = no_browser
        self.wait = wait
        self.proc = None
        self._log_dir = tempfile.mkdtemp(prefix="feltwise-http-log-")

    # --- process -----------------------------------------------------------------------
    @property
    def pid(self):
        """The server's process id (once started)."""
        return self.proc.pid

    @property
    def data_dir(self):
        return os.path.join(self.home, ".feltwise")

    @property
    def db_path(self):
        return os.path.join(self.data_dir, "feltwise.db")

    def start(self, timeout=60):
        env = dict(os.environ)
        env["HOME"] = self.home
        # No key, model or provider address of the machine's own reaches a test's server.
        for name in ("ANTHROPIC_API_KEY", "ZAI_API_KEY", "XAI_API_KEY",
                     "FELTWISE_ANTHROPIC_BASE_URL", "FELTWISE_ZAI_BASE_URL",
                     "FELTWISE_XAI_BASE_URL", "FELTWISE_COACH_MODEL", "FELTWISE_CHAT_MODEL",
                     "FELTWISE_SUMMARY_MODEL"):
            env.pop(name, None)
        env.setdefault("FELTWISE_LOG_LEVEL", "INFO")
        env.update(self.env)
        argv = self.wrapper + [self.binary, "--port", str(self.port)] + self.args
        if self.no_browser:
            argv.append("--no-browser")
        self._out = open(os.path.join(self._log_dir, "stdout"), "wb")
        self._err = open(os.path.join(self._log_dir, "stderr"), "wb")
        self.proc = subprocess.Popen(argv, env=env, stdout=self._out, stderr=self._err)
        if self.wait:
            self.wait_ready(timeout)
        return self

    def wait_ready(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"server ended with {self.proc.returncode}: {self.stderr()}")
            try:
                r = self.get("/api/onboarding", timeout=5)
                if r.status < 500:
                    return
            except OSError:
                pass
            time.sleep(0.05)
        raise RuntimeError("server did not answer in time: " + self.stderr())

    def stop(self):
        if self.proc and self.proc.poll() is not None and self.proc.returncode < 0 and self.wait:
            print(f"server died with signal {-self.proc.returncode}; its log ends:\n"
                  + self.stderr()[-3000:])
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        for f in ("_out", "_err"):
            if hasattr(self, f):
                getattr(self, f).close()

    def stdout(self):
        with open(os.path.join(self._log_dir, "stdout"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        with open(os.path.join(self._log_dir, "stderr"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def cleanup(self):
        self.stop()
        shutil.rmtree(self._log_dir, ignore_errors=True)
        if self._own_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.cleanup()

    # --- requests ----------------------------------------------------------------------
    def request(self, method, path, body=None, headers=None, json_body=None, timeout=120):
        """Sends one request. `json_body` is sent as JSON with its content type; `body` (bytes,
        or a StreamedBody) is sent as it is. Host defaults to 127.0.0.1:port; pass headers to
        override."""
        hdrs = {"Host": f"127.0.0.1:{self.port}"}
        if json_body is not None:
            body = json.dumps(json_body).encode("utf-8")
            hdrs["Content-Type"] = "application/json"
        hdrs.update(headers or {})
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            for k, v in hdrs.items():
                if v is not None:
                    conn.putheader(k, v)
            if body is not None:
                conn.putheader("Content-Length", str(len(body)))
            elif method in ("POST", "PUT", "PATCH"):
                conn.putheader("Content-Length", "0")
            conn.endheaders(body)
            resp = conn.getresponse()
            data = resp.read()
            lines = [(k.lower(), v) for k, v in resp.getheaders()]
            return Response(resp.status, dict(lines), data, lines)
        finally:
            conn.close()

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, json_body=None, **kw):
        return self.request("POST", path, json_body=json_body, **kw)

    def put(self, path, json_body=None, **kw):
        return self.request("PUT", path, json_body=json_body, **kw)

    def delete(self, path, **kw):
        return self.request("DELETE", path, **kw)

    def upload(self, files, path="/api/import", **kw):
        body, ctype = multipart(files)
        headers = {"Content-Type": ctype}
        headers.update(kw.pop("headers", {}) or {})
        return self.request("POST", path, body=body, headers=headers, **kw)


def raw_exchange(port, data, timeout=30):
    """Sends the bytes `data` as they are on a new connection to the server and reads until it
    closes: the answers as a list of Responses, in order. Unlike http.client, nothing in the
    request is checked or normalised, so a test can send repeated or malformed header lines."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        got = b""
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            got += piece
    answers = []
    while got:
        head, _, rest = got.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        fields = [(k.strip().lower(), v.strip())
                  for k, _, v in (line.partition(":") for line in lines[1:])]
        headers = dict(fields)
        size = int(headers.get("content-length", "0"))
        answers.append(Response(int(lines[0].split()[1]), headers, rest[:size], fields))
        got = rest[size:]
    return answers


class SlowClients:
    """Connections to the server on `port` that hold it without finishing a request, driven by
    one background thread: `idle` ones that connect and send nothing, then `slow` ones that send
    a request head that never ends, one byte each every `step` seconds (the first at once), then
    `bodies` ones that send a whole head of POST /api/search announcing a 100000-byte JSON body
    and then that body, and `chunked` ones that send a whole head of a chunked multipart upload
    (POST /api/import) and then chunks of one byte, at the same pace.
    The thread notes when the server closes each (end of stream or reset; an answer sent before
    the close, such as a 408, is read away). With `replace`, a closed connection is replaced by
    a new one of its kind, so as many stay open for as long as the clients run (for a
    benchmark); without it a closed one stays closed (for a test of when the server closes).

    Entering opens every connection and starts the thread; leaving stops the thread and closes
    every socket. `conns` lists the connections in the order they were opened, replacements
    last; each has `kind` ("idle", "slow", "bodies" or "chunked"), `opened` and `closed` (time.monotonic() values,
    `closed` None while open). Read them under `lock`, or through `wait`."""

    class Conn:
        """One connection and what became of it."""

        def __init__(self, sock, kind, opened):
            self.sock, self.kind, self.opened = sock, kind, opened
            self.closed = None
            self.sent = 0         # bytes of the endless head sent so far
            self.next_send = None  # when the next byte is due, for a slow one

    TRICKLING = ("slow", "bodies", "chunked")

    def __init__(self, port, idle=200, slow=64, step=0.5, replace=False, bodies=0, chunked=0):
        self.port, self.step, self.replace = port, step, replace
        self.counts = {"idle": idle, "slow": slow, "bodies": bodies, "chunked": chunked}
        host = f"Host: 127.0.0.1:{port}\r\n"
        # What each trickling kind sends at once, and the endless bytes it then sends one at
        # a time.
        self._streams = {
            "slow": (b"", lambda n: self._head_byte(n)),
            "bodies": ((f"POST /api/search HTTP/1.1\r\n{host}Content-Type: application/json\r\n"
                        "Content-Length: 100000\r\n\r\n").encode(), lambda n: b" "),
            "chunked": ((f"POST /api/import HTTP/1.1\r\n{host}Transfer-Encoding: chunked\r\n"
                         "Content-Type: multipart/form-data; boundary=b\r\n\r\n").encode(),
                        lambda n: b"1\r\nx\r\n"[n % 6:n % 6 + 1]),
        }
        self.conns = []
        self.lock = threading.Condition()
        self._head = (f"GET /api/onboarding HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                      "User-Agent: feltwise-slow-client\r\n").encode()
        self._line = b"X-Wait: " + b"w" * 54 + b"\r\n"
        self._open = {}     # fd -> Conn, the connections the thread watches
        self._missing = []  # kinds whose replacement could not connect yet
        self._stopped = False
        self._wake_r, self._wake_w = socket.socketpair()
        self._poller = select.poll()
        self._poller.register(self._wake_r, select.POLLIN)
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        try:
            for kind in ("idle", *self.TRICKLING):
                for i in range(self.counts[kind]):
                    self._connect(kind, i / max(1, self.counts[kind]))
        except BaseException:
            self._stopped = True
            self._close_all()
            raise
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stopped = True
        self._wake_w.send(b"x")
        self._thread.join()
        self._close_all()

    def _close_all(self):
        for c in self._open.values():
            c.sock.close()
        self._open.clear()
        self._wake_r.close()
        self._wake_w.close()

    def of_kind(self, kind):
        """The connections of `kind`, in the order they were opened."""
        with self.lock:
            return [c for c in self.conns if c.kind == kind]

    def open_count(self, kind=None):
        """How many connections (of `kind`, or of either) are open now."""
        with self.lock:
            return sum(1 for c in self.conns if c.closed is None and kind in (None, c.kind))

    def wait(self, done, until):
        """Waits until `done()` holds (called under the lock after each close) or the
        time.monotonic() value `until` passes; returns its last value."""
        with self.lock:
            return self.lock.wait_for(done, max(0.0, until - time.monotonic()))

    # --- the driving thread ------------------------------------------------------------
    def _connect(self, kind, phase=0.0):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        sock.setblocking(False)
        c = SlowClients.Conn(sock, kind, time.monotonic())
        if kind in self.TRICKLING:  # the first byte at once, the others spread over the step
            try:
                sock.sendall(self._streams[kind][0])
                sock.send(self._streams[kind][1](0))
            except OSError:
                sock.close()
                raise
            c.sent = 1
            c.next_send = c.opened + (1 + phase) * self.step
        with self.lock:
            self.conns.append(c)
        self._open[sock.fileno()] = c
        self._poller.register(sock, select.POLLIN)

    def _closed(self, c):
        self._poller.unregister(c.sock)
        del self._open[c.sock.fileno()]
        c.sock.close()
        with self.lock:
            c.closed = time.monotonic()
            self.lock.notify_all()
        if self.replace:
            self._missing.append(c.kind)

    def _head_byte(self, n):
        if n < len(self._head):
            return self._head[n:n + 1]
        n = (n - len(self._head)) % len(self._line)
        return self._line[n:n + 1]

    def _send_due(self, now):
        for c in [c for c in self._open.values()
                  if c.kind in self.TRICKLING and c.next_send <= now]:
            try:
                c.sock.send(self._streams[c.kind][1](c.sent))
                c.sent += 1
                c.next_send += self.step
            except BlockingIOError:
                c.next_send += self.step
            except OSError:
                self._closed(c)

    def _read(self, c):
        try:
            while c.sock.recv(65536):
                pass
            self._closed(c)  # the end of the stream
        except BlockingIOError:
            pass
        except OSError:
            self._closed(c)  # reset

    def _run(self):
        while not self._stopped:
            for kind in self._missing[:]:
                try:
                    self._connect(kind)
                    self._missing.remove(kind)
                except OSError:
                    break
            now = time.monotonic()
            self._send_due(now)
            due = [c.next_send for c in self._open.values() if c.kind in self.TRICKLING]
            wait = min(due) - time.monotonic() if due else None
            if self._missing:
                wait = min(wait if wait is not None else 0.1, 0.1)
            events = self._poller.poll(None if wait is None else max(0, wait) * 1000)
            for fd, _ in events:
                if fd == self._wake_r.fileno():
                    return
                if fd in self._open:
                    self._read(self._open[fd])


def generate_hands(cli, out_dir, hands, seed=1, extra=()):
    """Writes generated hand-history files with feltwise-cli gen into out_dir; returns the
    generator's JSON report."""
    out = subprocess.run([cli, "gen", "--seed", str(seed), "--hands", str(hands), "--out", out_dir,
                          *extra], check=True, capture_output=True)
    return json.loads(out.stdout)


def import_into(cli, db_path, *paths):
    """Imports hand files or folders into the database at db_path with feltwise-cli import."""
    os.makedirs(os.path.dirname(db_path), exist_ok=True)
    subprocess.run([cli, "import", "--db", db_path, *paths], check=True, capture_output=True)


class Checks:
    """Collects failed checks so one run reports all of them; `done()` exits non-zero on any."""

    def __init__(self):
        self.failures = []
        self.count = 0

    def check(self, cond, what):
        self.count += 1
        if not cond:
            self.failures.append(what)
            print("FAIL:", what)

    def equal(self, got, want, what):
        self.check(got == want, f"{what}: got {got!r}, want {want!r}")

    def done(self):
        import sys
        if self.failures:
            print(f"{len(self.failures)} of {self.count} checks failed")
            sys.exit(1)
        print(f"all {self.count} checks passed")


def cli_json(cli, *args):
    """The JSON that `feltwise-cli ARGS...` prints."""
    out = subprocess.run([cli, *args], check=True, capture_output=True)
    return json.loads(out.stdout)


def ok_json(c, srv, path, what=None):
    """GET `path`, checked to answer 200; its JSON, or None."""
    r = srv.get(path)
    c.equal(r.status, 200, f"{what or path} status ({r.body[:200]!r})")
    return r.json() if r.status == 200 else None


def check_paging(c, srv, path, size):
    """The list at `path` (at least a few items) paged with "limit" and "offset": pages of
    `size` are consecutive slices that add up to the whole list, any slice is the whole list's,
    past the end is empty; negative or non-integer values are refused with 422."""
    whole = ok_json(c, srv, path)
    n = len(whole)
    c.check(n > 2 * size, f"{path}: several pages ({n} items)")
    sep = "&" if "?" in path else "?"
    pages = [ok_json(c, srv, f"{path}{sep}limit={size}&offset={o}") for o in range(0, n, size)]
    c.equal([len(p) for p in pages[:-1]], [size] * (len(pages) - 1), f"{path}: full pages")
    c.check(sum(pages, []) == whole, f"{path}: the pages make the whole list")
    for query, want in (("offset=0", whole), ("offset=3", whole[3:]), ("limit=5", whole[:5]),
                        ("limit=0", []), (f"limit={n + 10}", whole),
                        ("offset=2&limit=4", whole[2:6]), (f"offset={n}", []),
                        (f"offset={n + 5}&limit=3", [])):
        got = ok_json(c, srv, f"{path}{sep}{query}")
        c.check(got == want, f"{path}{sep}{query}: {len(got or [])} items, want {len(want)}")
    for query, name in (("limit=-1", "limit"), ("offset=-3", "offset"), ("limit=abc", "limit"),
                        ("offset=1.5", "offset"), ("limit=", "limit")):
        r = srv.get(f"{path}{sep}{query}")
        c.equal(r.status, 422, f"{path}{sep}{query} is refused")
        c.check(f"'{name}'" in r.json().get("detail", ""), f"{query}: the detail names {name}")


def position_label(hand, player):
    """The seat label of `player`, walking from the seat after the button (a test-side copy of
    the table-position rule, for up to ten seats)."""
    seats = sorted(s["seat_no"] for s in hand["seats"])
    owner = {s["seat_no"]: s["player"] for s in hand["seats"]}
    if hand["button_seat"] not in seats or player not in owner.values():
        return ""
    n = len(seats)
    if n == 6:
        labels = ["SB", "BB", "EP", "MP", "CO", "BTN"]
    elif 7 <= n <= 10:
        labels = ["SB", "BB"] + ["UTG", "UTG1", "MP", "MP1", "LJ", "HJ", "CO"][:n - 3] + ["BTN"]
    else:
        labels = {1: ["BTN"], 2: ["BB", "BTN"], 3: ["SB", "BB", "BTN"],
                  4: ["SB", "BB", "UTG", "BTN"], 5: ["SB", "BB", "UTG", "UTG1", "BTN"]}[n]
    b = seats.index(hand["button_seat"])
    walk = seats[b + 1:] + seats[:b + 1]
    return labels[walk.index(next(no for no, p in owner.items() if p == player))]


def quoted(name):
    """`name` percent-encoded as one path segment."""
    return urllib.parse.quote(name, safe="")


def seated(hand, player):
    """Whether `player` has a seat in the parsed `hand` (a JSON record)."""
    return any(s["player"] == player for s in hand["seats"])


class FakeProvider:
    """An AI provider on loopback for the server's tests. It answers both the Z.AI/xAI
    chat-completions form and the Anthropic messages form, records every request, and replies
    `reply` as the message content, or `status` with an error body when `status` is set.
    `responder`, when set, is called with (path, request JSON) and returns (status, reply) for
    that request, so a test can answer each prompt differently; `delay` (seconds) is waited
    before each answer. Point the server at it with `env()`."""

    def __init__(self):
        self.requests = []  # (path, headers with lower-case names, raw body bytes)
        self.reply = ""
        self.status = None
        self.responder = None
        self.delay = 0.0
        self.active = 0
        self.max_active = 0
        self.lock = threading.Lock()
        fake = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                with fake.lock:
                    fake.requests.append(
                        (self.path, {k.lower(): v for k, v in self.headers.items()}, body))
                    reply, status, responder, delay = (fake.reply, fake.status, fake.responder,
                                                       fake.delay)
                    fake.active += 1
                    fake.max_active = max(fake.max_active, fake.active)
                try:
                    if responder:
                        try:
                            request = json.loads(body)
                        except ValueError:
                            request = None
                        status, reply = responder(self.path, request)
                    if delay:
                        time.sleep(delay)
                finally:
                    with fake.lock:
                        fake.active -= 1
                if status and status != 200:
                    answer = {"error": {"message": "upstream exploded"}}
                elif self.path.endswith("/v1/messages"):
                    status = 200
                    answer = {"content": [{"type": "text", "text": reply or ""}],
                              "usage": {"input_tokens": 90, "output_tokens": 12}}
                else:
                    status = 200
                    answer = {"choices": [{"message": {"role": "assistant",
                                                       "content": reply or ""}}],
                              "usage": {"prompt_tokens": 90, "completion_tokens": 12,
                                        "total_tokens": 102}}
                data = json.dumps(answer).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()

    def env(self, keys=True):
        """Environment for a Server that sends every provider's requests here (with test keys
        unless `keys` is false)."""
        env = {"FELTWISE_ANTHROPIC_BASE_URL": self.url, "FELTWISE_ZAI_BASE_URL": self.url,
               "FELTWISE_XAI_BASE_URL": self.url}
        if keys:
            env.update({"ANTHROPIC_API_KEY": "test-anthropic", "ZAI_API_KEY": "test-zai",
                        "XAI_API_KEY": "test-xai"})
        return env

    def answer(self, reply=None, status=None):
        with self.lock:
            self.reply, self.status = reply or "", status

    def count(self):
        with self.lock:
            return len(self.requests)

    def last(self):
        with self.lock:
            return self.requests[-1]

    def bodies(self, since=0):
        """The JSON bodies of the requests from number `since` on."""
        with self.lock:
            return [json.loads(r[2]) for r in self.requests[since:]]


def hand_blocks(folder):
    """Every hand of the hand-history files (*.txt) of `folder`, each as its own text block
    ending in the blank lines that separate hands, in file-name then file order."""
    blocks = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".txt"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8-sig") as f:
            text = f.read()
        blocks += [b.strip("\n") + "\n\n\n" for b in text.split("\n\n\n") if b.strip()]
    return blocks


def wait_until(fn, timeout=60.0, interval=0.1):
    """Polls `fn()` until it returns a true value or `timeout` seconds pass; its last value."""
    deadline = time.monotonic() + timeout
    value = fn()
    while not value and time.monotonic() < deadline:
        time.sleep(interval)
        value = fn()
    return value


def rows_of(db_path, sql, params=()):
    """The rows of a read-only query on the database at db_path (safe while the server runs)."""
    import sqlite3
    conn = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True, timeout=10)
    try:
        return conn.execute(sql, params).fetchall()
    finally:
        conn.close()

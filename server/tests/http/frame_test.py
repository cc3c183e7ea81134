"""The server program and its frame: first start, the key-file template, start-up lines, the
browser opener, the loopback-only rules (Host, Origin, content type), error forms, static pages,
the hand cache, and parallel requests while the watcher stores a growing file."""
import glob
import json
import os
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
from feltwise_http import (Checks, Server, free_port, generate_hands,  # noqa: E402
                           multipart, peak_resident_bytes, raw_exchange, rows_of)

SERVER, CLI = sys.argv[1], sys.argv[2]
t = Checks()

ENV_TEMPLATE = (
    "# Feltwise API keys\n"
    "# Each AI feature needs the key of its model's provider. With the default models:\n"
    "#   ZAI_API_KEY (Z.AI, model glm-5.2): the coach, the leak report, session debriefs, the\n"
    "#     progress review, tilt and study notes, the hand search and the player reads\n"
    "#   ANTHROPIC_API_KEY (Anthropic, model claude-haiku-4-5): the chat about one player;\n"
    "#     without it the chat uses the coach's model, and so ZAI_API_KEY\n"
    "#   XAI_API_KEY (xAI): Grok models, and any other model named in FELTWISE_COACH_MODEL,\n"
    "#     FELTWISE_SUMMARY_MODEL or FELTWISE_CHAT_MODEL\n"
    "# ZAI_API_KEY alone is enough for every feature.\n"
    "# Get a Z.AI key from https://z.ai/manage-apikey/apikey-list  (free tier available)\n"
    "# Paste a key below and remove the \"# \" before it (no quotes needed). A key set in the\n"
    "# environment wins over this file.\n"
    "# Lines read NAME=value, as in other .env files: the value may be in double or single\n"
    "# quotes, a \" # comment\" may follow it, and \"export \", blanks around \"=\", indentation\n"
    "# and Windows line ends are all fine. Lines that begin with \"#\" are comments.\n"
    "#\n"
    "# ZAI_API_KEY=your-key-here\n"
    "#\n"
    "# Optional: Anthropic key for Claude models\n"
    "# ANTHROPIC_API_KEY=your-key-here\n"
    "#\n"
    "# Optional: xAI key for Grok models\n"
    "# XAI_API_KEY=your-key-here\n"
)


def poll(fn, timeout=60.0, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = fn()
        if value:
            return value
        time.sleep(step)
    return fn()


def hand_blocks(folder):
    """Every hand of the generated files of `folder` as its own text block."""
    blocks = []
    for path in sorted(glob.glob(os.path.join(folder, "*.txt"))):
        text = open(path, encoding="utf-8-sig").read()
        blocks += [b.strip("\n") + "\n\n\n" for b in text.split("\n\n\n") if b.strip()]
    return blocks


def test_first_and_second_start():
    home = tempfile.mkdtemp(prefix="feltwise-home-")
    with Server(SERVER, home=home) as srv:
        data = srv.data_dir
        t.check(os.path.isdir(data), "the data folder is created")
        t.equal(stat.S_IMODE(os.stat(data).st_mode), 0o700, "the data folder is private")
        env_path = os.path.join(data, ".env")
        t.equal(open(env_path).read(), ENV_TEMPLATE, "the key-file template, line by line")
        t.equal(stat.S_IMODE(os.stat(env_path).st_mode), 0o600, "the key file is private")
        t.check(os.path.isfile(srv.db_path), "the database is created")
        out = srv.stdout().splitlines()
        t.equal(out[:3], [f"Created config template: {env_path}",
                          f"Feltwise starting on http://localhost:{srv.port}",
                          f"Data: {srv.db_path}"], "start-up lines of a first start")
        srv.put("/api/settings", {"hh_folder": os.path.join(home, "hh")})
    with open(os.path.join(home, ".feltwise", ".env"), "a") as f:
        f.write("ZAI_API_KEY=abc\n")
    edited = open(os.path.join(home, ".feltwise", ".env")).read()
    with Server(SERVER, home=home) as srv:
        t.equal(open(os.path.join(srv.data_dir, ".env")).read(), edited,
                "a second start leaves an edited key file alone")
        out = srv.stdout().splitlines()
        t.equal(out, [f"Feltwise starting on http://localhost:{srv.port}", f"Data: {srv.db_path}",
                      f"HH folder: {os.path.join(home, 'hh')}"],
                "start-up lines with a saved watch folder")
        status = srv.get("/api/sync/status").json()
        t.check(status["active"], "the saved watch folder is watched from the start")


def test_browser_opener():
    bin_dir = tempfile.mkdtemp(prefix="feltwise-bin-")
    marker = os.path.join(bin_dir, "opened")
    for tool in ("xdg-open", "open"):
        path = os.path.join(bin_dir, tool)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "$@" >> "{marker}"\n')
        os.chmod(path, 0o755)
    env = {"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")}
    with Server(SERVER, env=env, no_browser=False) as srv:
        opened = poll(lambda: os.path.exists(marker) and open(marker).read(), timeout=20)
        t.equal((opened or "").strip(), f"http://localhost:{srv.port}",
                "without --no-browser the browser is opened on the server's address")
    os.remove(marker)
    with Server(SERVER, env=env) as srv:
        time.sleep(3)  # the opener waits 1.5 s; give it double and then some
        t.check(not os.path.exists(marker), "--no-browser opens no browser")


def test_loopback_rules():
    with Server(SERVER) as srv:
        p = srv.port
        cases = [
            # (method, path, headers, json body, expected status, what)
            ("GET", "/api/onboarding", {"Host": f"evil.example:{p}"}, None, 400,
             "a foreign Host header (DNS rebinding) is refused"),
            ("GET", "/api/onboarding", {"Host": "127.0.0.1"}, None, 400,
             "a Host header without the server's port is refused"),
            ("GET", "/api/onboarding", {"Host": f"localhost:{p}"}, None, 200, "localhost is served"),
            ("GET", "/api/onboarding", {"Origin": "http://evil.example"}, None, 403,
             "a foreign page cannot read either"),
            ("POST", "/api/onboarding/complete", {"Origin": "http://evil.example"}, None, 403,
             "a foreign page cannot change anything"),
            ("PUT", "/api/settings", {"Origin": "null"}, {"hero_name": "x"}, 403,
             "an opaque origin cannot change anything"),
            ("DELETE", "/api/data/hands", {"Origin": f"http://127.0.0.1:{p + 1}"}, None, 403,
             "another port is another origin"),
            ("POST", "/api/onboarding/complete", {"Origin": f"http://localhost:{p}"}, None, 200,
             "the server's own pages may change settings"),
        ]
        for method, path, headers, body, want, what in cases:
            r = srv.request(method, path, headers=headers, json_body=body)
            t.equal(r.status, want, what)
            if r.status in (400, 403):
                t.check("detail" in r.json(), what + ": the answer has a detail")
        t.equal(srv.get("/api/settings").json()["hero_name"], "", "the refused PUT changed nothing")

        r = srv.get("/api/onboarding", headers={"Origin": f"http://127.0.0.1:{p}"})
        t.equal(r.headers.get("access-control-allow-origin"), f"http://127.0.0.1:{p}",
                "the own origin may read answers")
        r = srv.get("/api/onboarding", headers={"Origin": "http://evil.example"})
        t.check("access-control-allow-origin" not in r.headers, "a foreign origin may not read")
        r = srv.request("OPTIONS", "/api/settings", headers={
            "Origin": f"http://localhost:{p}", "Access-Control-Request-Method": "PUT",
            "Access-Control-Request-Headers": "content-type"})
        t.equal((r.status, r.headers.get("access-control-allow-headers")), (200, "content-type"),
                "the preflight of the own origin is granted")
        r = srv.request("OPTIONS", "/api/settings", headers={
            "Origin": "http://evil.example", "Access-Control-Request-Method": "PUT"})
        t.equal(r.status, 400, "the preflight of a foreign origin is refused")

        # The desktop shell's pages (its own URI scheme) use the API as the server's own pages
        # do; a browser marks their requests as another site's, which is not held against them.
        app = "feltwise://app"
        for headers in ({"Origin": app}, {"Origin": app, "Sec-Fetch-Site": "cross-site"}):
            r = srv.get("/api/onboarding", headers=headers)
            t.equal((r.status, r.headers.get("access-control-allow-origin")), (200, app),
                    f"the desktop shell's pages may read answers {headers}")
        r = srv.request("OPTIONS", "/api/settings", headers={
            "Origin": app, "Access-Control-Request-Method": "PUT",
            "Access-Control-Request-Headers": "content-type"})
        t.equal((r.status, r.headers.get("access-control-allow-origin"),
                 r.headers.get("access-control-allow-headers")), (200, app, "content-type"),
                "the preflight of the desktop shell's pages is granted")
        r = srv.request("PUT", "/api/settings", json_body={"hero_name": "shell"},
                        headers={"Origin": app, "Sec-Fetch-Site": "cross-site"})
        t.equal((r.status, r.json()["hero_name"]), (200, "shell"),
                "the desktop shell's pages may change settings")
        srv.put("/api/settings", json_body={"hero_name": ""})

        # A form post carries no Origin from old browsers' simple requests only when same-site;
        # its body type is refused anyway.
        for ctype in ("text/plain", "application/x-www-form-urlencoded"):
            r = srv.request("PUT", "/api/settings", body=b'{"hero_name": "form"}',
                            headers={"Content-Type": ctype})
            t.equal(r.status, 415, f"a {ctype} body is refused")
        t.equal(srv.get("/api/settings").json()["hero_name"], "", "the refused bodies changed nothing")
        r = srv.request("PUT", "/api/settings", body=b'{"hero_name": "json"}',
                        headers={"Content-Type": "application/json; charset=utf-8"})
        t.equal((r.status, r.json()["hero_name"]), (200, "json"), "JSON with a charset is accepted")


def test_other_sites_pages():
    # Whatever a browser marks as another site's page is refused on every API path, reads too
    # (some reads spend the user's AI key); requests without those marks are served.
    web = tempfile.mkdtemp(prefix="feltwise-web-")
    open(os.path.join(web, "index.html"), "w").write("<html>feltwise</html>")
    with Server(SERVER, args=["--web-dir", web]) as srv:
        p = srv.port
        own, evil = f"http://127.0.0.1:{p}", "http://evil.example"
        cases = [
            # (method, path, headers, expected status)
            ("GET", "/api/settings", {"Origin": evil}, 403),
            ("GET", "/api/leaks", {"Origin": "null"}, 403),
            ("GET", "/api/settings", {"Origin": f"http://localhost:{p + 1}"}, 403),
            ("GET", "/api/settings", {"Sec-Fetch-Site": "cross-site"}, 403),
            ("GET", "/api/settings", {"Sec-Fetch-Site": "same-site"}, 403),
            ("GET", "/api/settings", {"Sec-Fetch-Site": "Cross-Site"}, 403),
            ("GET", "/api/settings", {"Origin": own, "Sec-Fetch-Site": "cross-site"}, 403),
            ("GET", "/%61pi/settings", {"Sec-Fetch-Site": "cross-site"}, 403),
            ("GET", "/api/no-such-thing", {"Sec-Fetch-Site": "cross-site"}, 403),
            ("POST", "/api/onboarding/complete", {"Sec-Fetch-Site": "same-site"}, 403),
            ("GET", "/api/settings", {}, 200),
            ("GET", "/api/settings", {"Origin": own}, 200),
            ("GET", "/api/settings", {"Origin": f"http://localhost:{p}"}, 200),
            ("GET", "/api/settings", {"Origin": own, "Sec-Fetch-Site": "same-origin"}, 200),
            ("GET", "/api/settings", {"Sec-Fetch-Site": "none"}, 200),
            ("POST", "/api/onboarding/complete", {"Sec-Fetch-Site": "same-origin"}, 200),
            # A link from another site may open the pages themselves.
            ("GET", "/", {"Sec-Fetch-Site": "cross-site"}, 200),
        ]
        for method, path, headers, want in cases:
            r = srv.request(method, path, headers=headers)
            what = f"{method} {path} {headers}"
            t.equal(r.status, want, what)
            if want == 403:
                t.equal(r.json(), {"detail": "Origin not allowed"}, what + ": the detail")
        # A repeated mark counts whichever line says another site.
        head = (f"GET /api/settings HTTP/1.1\r\nHost: 127.0.0.1:{p}\r\n"
                "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Site: cross-site\r\n"
                "Connection: close\r\n\r\n").encode()
        t.equal([a.status for a in raw_exchange(p, head)], [403], "a repeated Sec-Fetch-Site")
        # Judged on the head alone: a refused request's announced body is never waited for
        # (only its head is sent here, so an answer proves nothing of the body was needed).
        for path, ctype, host, origin, want in [
                ("/api/import", "multipart/form-data; boundary=x", f"127.0.0.1:{p}", evil, 403),
                ("/api/import", "multipart/form-data; boundary=x", f"evil.example:{p}", own, 400),
                ("/api/onboarding", "application/json", f"127.0.0.1:{p}", evil, 403)]:
            head = (f"POST {path} HTTP/1.1\r\nHost: {host}\r\nOrigin: {origin}\r\n"
                    f"Content-Type: {ctype}\r\nContent-Length: 900000000\r\n\r\n").encode()
            t.equal([a.status for a in raw_exchange(p, head)], [want],
                    f"{path} from {origin} via {host}: refused before its 900 MB body")


def test_strict_heads():
    # Host and Origin are judged on the bytes sent: the HTTP library decodes escapes in header
    # values, ends a value at a NUL, drops an empty one and keeps the first of repeated lines,
    # so each of these heads would pass a check made on its view. Raw sockets, since
    # http.client refuses or normalises most of them.
    with Server(SERVER) as srv:
        port = str(srv.port).encode()
        host = b"Host: 127.0.0.1:" + port
        own = b"Origin: http://127.0.0.1:" + port
        evil = b"Origin: http://evil.example"
        cases = [
            # (header lines after the request line, expected status, detail holds)
            ([host + b"%00.evil.example"], 400, "'%' or NUL"),
            ([host + b"\x00.evil.example"], 400, "'%' or NUL"),
            ([b"Host: 127.0.0.1%3A" + port], 400, "'%' or NUL"),
            ([b"Host: %6cocalhost:" + port], 400, "'%' or NUL"),
            ([host, b"Host: evil.example"], 400, "Repeated Host"),
            ([b"Host: evil.example", host], 400, "Repeated Host"),
            ([], 400, "host"),
            ([host, own, evil], 400, "Repeated Origin"),
            ([host, own, own], 400, "Repeated Origin"),
            ([host, b"Origin:"], 400, "Empty Origin"),
            ([host, b"Origin:  "], 400, "Empty Origin"),
            ([host, own + b"%00.evil.example"], 400, "'%' or NUL"),
            ([host, b"Origin: http://127.0.0.1%3A" + port], 400, "'%' or NUL"),
            ([host, own, b" .evil.example"], 400, "Folded"),
            ([evil + b"\n" + host], 400, "CRLF"),
            ([host], 200, None),
            ([b"hOST:   127.0.0.1:" + port + b"  "], 200, None),
            ([b"Host: LOCALHOST:" + port, own], 200, None),
        ]
        for i, (lines, want, detail) in enumerate(cases):
            body = json.dumps({"hero_name": f"case {i}"}).encode()
            head = [b"PUT /api/settings HTTP/1.1", *lines, b"Content-Type: application/json",
                    b"Content-Length: " + str(len(body)).encode(), b"Connection: close"]
            answers = raw_exchange(srv.port, b"\r\n".join(head) + b"\r\n\r\n" + body)
            what = repr(lines)
            got = answers[0] if answers else None
            t.equal(got and got.status, want, what)
            if detail:
                t.check(got and detail in got.json().get("detail", ""),
                        f"{what}: the detail names {detail!r}: {got!r}")
                t.check(srv.get("/api/settings").json()["hero_name"] != f"case {i}",
                        f"{what}: the refused request changed nothing")

        # One connection keeps its requests apart: each is judged on its own head.
        def get(*lines):
            return b"\r\n".join([b"GET /api/settings HTTP/1.1", *lines]) + b"\r\n\r\n"
        answers = raw_exchange(srv.port, get(host) + get(host, b"Host: evil.example") + get(host)
                               + get(host, own, b"Connection: close"))
        t.equal([a.status for a in answers], [200, 400, 200, 200],
                "requests on one kept-alive connection")


def test_json_bodies():
    # JSON endpoints read only JSON: a form (which another site's page can post without asking)
    # changes nothing; a body is required where the endpoint needs one; JSON bodies are limited
    # to 1 MB, refused from the head before the body is read.
    with Server(SERVER) as srv:
        srv.put("/api/settings", {"skill_level": "advanced"})
        form, form_type = multipart([("f.txt", b"x")], field="skill_level")
        json_type = {"Content-Type": "application/json"}
        limit = 1 << 20
        near = json.dumps({"hero_name": "big", "skill_level": "advanced",
                           "pad": "a" * (limit - 70)}).encode()
        over = json.dumps({"hero_name": "big", "pad": "a" * limit}).encode()
        cases = [
            # (method, path, body, headers, expected status)
            ("PUT", "/api/settings", form, {"Content-Type": form_type}, 415),
            ("POST", "/api/onboarding", form, {"Content-Type": form_type}, 415),
            ("POST", "/api/onboarding", b"hero_name=x",
             {"Content-Type": "application/x-www-form-urlencoded"}, 415),
            ("POST", "/api/onboarding/complete", b"x", {"Content-Type": "text/plain"}, 415),
            ("PUT", "/api/settings", b"", {"Content-Type": "text/plain"}, 415),
            ("PUT", "/api/settings", b'{"hero_name": "x"}', {}, 415),
            ("PUT", "/api/player/Villain/note", b'{"note": "x"}', {"Content-Type": "json"}, 415),
            ("PUT", "/api/settings", None, {}, 422),
            ("PUT", "/api/settings", b"", json_type, 422),
            ("PUT", "/api/settings", b"  \r\n", json_type, 422),
            ("PUT", "/api/player/Villain/note", None, {}, 422),
            ("PUT", "/api/settings/coach-prompt", None, {}, 422),
            ("PUT", "/api/settings", over, json_type, 413),
            ("POST", "/api/onboarding/complete", None, {}, 200),
            ("POST", "/api/onboarding/check-folder", None, {}, 200),
            ("PUT", "/api/settings", b'{"skill_level": "advanced"}',
             {"Content-Type": "Application/JSON ; charset=utf-8"}, 200),
            ("PUT", "/api/settings", near, json_type, 200),
        ]
        for method, path, body, headers, want in cases:
            r = srv.request(method, path, body=body, headers=headers)
            what = f"{method} {path} {headers} {(body or b'')[:30]!r}"
            t.equal(r.status, want, what)
            if want != 200:
                t.check(r.json().get("detail"), f"{what}: a detail")
        t.equal(srv.get("/api/settings").json()["skill_level"], "advanced",
                "no refused body reset the skill level")
        t.equal(srv.get("/api/onboarding").json()["onboarded"], True, "onboarded by its own step")

        # A body announced too large is refused from the head: the answer comes though the
        # body is never sent. A chunked one, whose size the head does not tell, once read.
        head = (f"PUT /api/settings HTTP/1.1\r\nHost: 127.0.0.1:{srv.port}\r\n"
                "Content-Type: application/json\r\n").encode()
        answers = raw_exchange(srv.port, head + b"Content-Length: 50000000\r\n\r\n")
        t.equal([a.status for a in answers], [413], "an announced 50 MB body is refused unread")
        chunk = b"%x\r\n%s\r\n" % (len(over), over)
        answers = raw_exchange(srv.port, head + b"Transfer-Encoding: chunked\r\n"
                               b"Connection: close\r\n\r\n" + chunk + b"0\r\n\r\n")
        t.equal([a.status for a in answers], [413], "a chunked body over 1 MB is refused")
        t.equal(srv.get("/api/settings").json()["hero_name"], "big", "only the 1 MB body was taken")

        # A chunked body is read only up to the bound: 200 MB sent as fast as the server takes
        # them leave its memory as it was.
        before = peak_resident_bytes(srv.pid)
        status = chunked_put_of(srv.port, head, 200 << 20)
        t.equal(status, 413, "a chunked 200 MB body is refused")
        growth = peak_resident_bytes(srv.pid) - before
        t.check(growth < 50 << 20, f"the server held none of it: its peak grew {growth >> 20} MB")


def chunked_put_of(port, head, size):
    """Sends `head` and then a chunked JSON body of `size` bytes in 1 MB chunks, on a thread, as
    fast as the server reads them, until the server answers or closes; returns the status of
    its answer (None without one)."""
    chunk = b"%x\r\n%s\r\n" % (1 << 20, b" " * (1 << 20))
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        def send():
            try:
                s.sendall(head + b"Transfer-Encoding: chunked\r\n\r\n")
                for _ in range(size >> 20):
                    s.sendall(chunk)
                s.sendall(b"0\r\n\r\n")
            except OSError:
                pass  # the server stopped reading
        sender = threading.Thread(target=send)
        sender.start()
        got = b""
        try:
            while b"\r\n" not in got:
                piece = s.recv(4096)
                if not piece:
                    break
                got += piece
        except OSError:
            pass
        s.shutdown(socket.SHUT_RDWR)
        sender.join()
    return int(got.split()[1]) if got.startswith(b"HTTP/1.1 ") else None


def test_path_values_are_text():
    # A path value whose bytes are not UTF-8 is refused before it is stored or echoed (an
    # answer holding it would not be JSON); UTF-8 names are served.
    with Server(SERVER) as srv:
        cases = [
            # (method, path, expected status)
            ("PUT", "/api/player/%ff%fe/note", 422),
            ("GET", "/api/player/%ff%fe/note", 422),
            ("GET", "/api/player/Ann%e9/detail", 422),      # Latin-1, not UTF-8
            ("GET", "/api/player/%c0%af/summary", 422),     # overlong "/"
            ("GET", "/api/player/%ed%a0%80/hands", 422),    # a UTF-16 surrogate
            ("POST", "/api/player/%c3/chat", 422),          # a cut character
            ("PUT", "/api/player/J%C3%BCrgen/note", 200),
            ("GET", "/api/player/J%C3%BCrgen/note", 200),
        ]
        for method, path, want in cases:
            r = srv.request(method, path, json_body={"note": "x"} if method != "GET" else None)
            t.equal(r.status, want, f"{method} {path}")
            try:
                answer = r.json()
            except ValueError:  # bytes that are not UTF-8 among them
                answer = None
            t.check(isinstance(answer, dict), f"{method} {path}: the answer is JSON: {r!r}")
        t.equal(rows_of(srv.db_path, "SELECT CAST(player AS BLOB) FROM player_notes"),
                [("Jürgen".encode(),)],
                "only the UTF-8 name's note is stored")


def test_error_forms_and_static_pages():
    web = tempfile.mkdtemp(prefix="feltwise-web-")
    os.makedirs(os.path.join(web, "assets", "sub"))
    open(os.path.join(web, "index.html"), "w").write("<html>feltwise</html>")
    open(os.path.join(web, "assets", "app.js"), "w").write("console.log(1)")
    open(os.path.join(web, "assets", "sub", "style.css"), "w").write("body{}")
    open(os.path.join(web, "secret.txt"), "w").write("not an asset")
    os.symlink(os.path.join(web, "secret.txt"), os.path.join(web, "assets", "link.txt"))
    # Top-level pages, and .html files that are not one: in a subfolder, outside the folder
    # (beside it, and through a link), or a folder.
    for name in ("splash.html", "hud-overlay.html", os.path.join("pages", "inner.html"),
                 os.path.join("..", "outside.html")):
        os.makedirs(os.path.dirname(os.path.join(web, name)), exist_ok=True)
        open(os.path.join(web, name), "w").write(f"<html>{name}</html>")
    os.symlink(os.path.join(os.path.dirname(web), "outside.html"), os.path.join(web, "link.html"))
    os.makedirs(os.path.join(web, "folder.html"))
    with Server(SERVER, args=["--web-dir", web]) as srv:
        cases = [
            ("/", 200, "text/html"), ("/assets/app.js", 200, "text/javascript"),
            ("/assets/sub/style.css", 200, "text/css"), ("/assets/../secret.txt", 404, None),
            ("/assets/%2e%2e/secret.txt", 404, None), ("/assets/sub/../app.js", 404, None),
            ("/assets/link.txt", 404, None), ("/assets/missing.js", 404, None),
            ("/splash.html", 200, "text/html"), ("/hud-overlay.html?x=1", 200, "text/html"),
            ("/hud%2Doverlay.html", 200, "text/html"), ("/index.html", 200, "text/html"),
            ("/pages/inner.html", 404, None), ("/pages%2Finner.html", 404, None),
            ("/../outside.html", 404, None), ("/..%2Foutside.html", 404, None),
            ("/%2e%2e%2foutside.html", 404, None), ("/link.html", 404, None),
            ("/folder.html", 404, None), ("/secret.txt", 404, None), ("/missing.html", 404, None),
            ("/splash.htm", 404, None), ("/.html", 404, None), ("/splash.html/", 404, None),
        ]
        for path, want, ctype in cases:
            r = srv.get(path)
            t.equal(r.status, want, f"GET {path}")
            if ctype:
                t.check(r.headers.get("content-type", "").startswith(ctype), f"{path} media type")
        t.equal(srv.get("/").text(), "<html>feltwise</html>", "GET / answers index.html")
        t.equal(srv.get("/splash.html").text(), "<html>splash.html</html>",
                "GET /splash.html answers the page")

    missing = os.path.join(web, "no-such-folder")
    with Server(SERVER, args=["--web-dir", missing]) as srv:
        t.equal(srv.get("/").status, 404, "without the web folder GET / answers 404")
        t.equal(srv.get("/api/onboarding").status, 200, "... and the API still works")
        cases = [
            ("GET", "/api/no-such-thing", None, None, 404, {"detail": "Not Found"}),
            ("DELETE", "/api/summary", None, None, 405, {"detail": "Method Not Allowed"}),
            ("GET", "/api/opponents?min_hands=abc", None, None, 422, None),
            ("GET", "/api/sessions/x/hands", None, None, 422, None),
            ("PUT", "/api/settings", b"{not json", "application/json", 422, None),
            ("PUT", "/api/settings", b"[1, 2]", "application/json", 422, None),
            ("PUT", "/api/settings", b'{"hero_name": 5}', "application/json", 422, None),
            ("POST", "/api/sync/folder", b"{}", "application/json", 422, None),
        ]
        for method, path, body, ctype, want, want_body in cases:
            r = srv.request(method, path, body=body, headers={"Content-Type": ctype} if ctype else {})
            t.equal(r.status, want, f"{method} {path} {body!r}")
            detail = r.json().get("detail")
            t.check(isinstance(detail, str) and detail, f"{method} {path}: a detail text")
            if want_body:
                t.equal(r.json(), want_body, f"{method} {path} body")
            if want == 422 and "min_hands" in path:
                t.check("min_hands" in detail, "the 422 names the parameter")
        # An error inside an endpoint answers 500 and the server goes on serving: a stored hand
        # that cannot be decoded fails the load of the hand cache.
        gen = tempfile.mkdtemp(prefix="feltwise-gen-")
        generate_hands(CLI, gen, 20, seed=4)
        files = sorted(glob.glob(os.path.join(gen, "*.txt")))
        srv.upload([(os.path.basename(f), open(f, "rb").read()) for f in files])
        db = sqlite3.connect(srv.db_path)
        db.execute("UPDATE hands SET blob = 'garbage' WHERE rowid = 1")
        db.commit()
        db.close()
        r = srv.get("/api/summary")
        t.equal((r.status, r.json()), (500, {"detail": "Internal Server Error"}),
                "an undecodable stored hand answers 500")
        t.equal(srv.get("/api/onboarding").status, 200, "the server serves on after a 500")
        t.check("failed" in srv.stderr(), "the failure is logged")


def test_start_failures():
    home = tempfile.mkdtemp(prefix="feltwise-home-")
    with Server(SERVER, home=home) as first:
        second = Server(SERVER, home=tempfile.mkdtemp(prefix="feltwise-home-"), port=first.port,
                        wait=False).start()
        code = second.proc.wait(30)
        t.check(code != 0, "a second server on a busy port ends with an error")
        t.check("cannot listen" in second.stderr(), "... saying why")
        second.cleanup()
    broken = tempfile.mkdtemp(prefix="feltwise-home-")
    os.makedirs(os.path.join(broken, ".feltwise", "feltwise.db"))  # a folder where the file goes
    srv = Server(SERVER, home=broken, wait=False).start()
    t.check(srv.proc.wait(30) != 0, "a database that cannot be opened ends the start")
    srv.cleanup()


def run_server(*args):
    """Runs the program with `args` and a private HOME; (exit status, stdout, stderr)."""
    home = tempfile.mkdtemp(prefix="feltwise-home-")
    done = subprocess.run([SERVER, *args], env=dict(os.environ, HOME=home), capture_output=True,
                          text=True, timeout=30)
    return done.returncode, done.stdout, done.stderr


def test_command_line():
    # Options that end the program before it serves: (arguments, status, stdout holds,
    # stderr holds). Errors are one line on standard error.
    cases = [
        (["--help"], 0, "usage: feltwise-server", ""),
        (["-h"], 0, "--version", ""),
        (["--version"], 0, "feltwise-server 0.", ""),
        (["--no-browser", "--help"], 0, "--port N", ""),
        (["--bogus"], 2, "", "unknown option '--bogus'"),
        (["--port"], 2, "", "--port needs a value"),
        (["--port", "http"], 2, "", "got 'http'"),
        (["--port=0"], 2, "", "got '0'"),
        (["--port=65536"], 2, "", "got '65536'"),
        (["--port="], 2, "", "got ''"),
        (["--web-dir="], 2, "", "--web-dir needs a folder"),
        (["--no-browser=yes"], 2, "", "unknown option '--no-browser=yes'"),
        (["serve"], 2, "", "unknown option 'serve'"),
    ]
    for args, status, out, err in cases:
        code, stdout, stderr = run_server(*args)
        what = " ".join(args) or "(none)"
        t.equal(code, status, f"{what}: exit status")
        t.check(out in stdout, f"{what}: standard output holds {out!r}: {stdout!r}")
        t.check(err in stderr, f"{what}: standard error holds {err!r}: {stderr!r}")
        if status == 2:
            t.equal(stderr.count("\n"), 1, f"{what}: the error is one line: {stderr!r}")
            t.check("Feltwise starting" not in stdout, f"{what}: nothing is served")
    # The value forms serve alike: --port=N and --web-dir=PATH.
    pages = tempfile.mkdtemp(prefix="feltwise-pages-")
    with open(os.path.join(pages, "index.html"), "w") as f:
        f.write("<p>own pages</p>")
    port = free_port()
    home = tempfile.mkdtemp(prefix="feltwise-home-")
    proc = subprocess.Popen([SERVER, f"--port={port}", f"--web-dir={pages}", "--no-browser"],
                            env=dict(os.environ, HOME=home), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)

    def page():
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5) as answer:
                return answer.read().decode()
        except OSError:
            return None
    try:
        t.check("own pages" in (poll(page, timeout=60) or ""),
                "--port=N and --web-dir=PATH are taken")
    finally:
        proc.terminate()
        proc.wait(10)


def test_hand_cache_and_parallel_watching():
    gen = tempfile.mkdtemp(prefix="feltwise-gen-")
    generate_hands(CLI, gen, 600, seed=11)
    blocks = hand_blocks(gen)
    t.equal(len(blocks), 600, "the generated hands split into blocks")
    with Server(SERVER) as srv:
        # New hands stored while the cache is empty do not load it.
        first = "".join(blocks[:50]).encode("utf-8")
        r = srv.upload([("first.txt", first)])
        t.equal(r.json()["inserted"], 50, "the first hands are stored")
        status = srv.get("/api/sync/status").json()
        t.equal((status["cache_loaded"], status["cache_count"], status["db_count"]), (False, 0, 50),
                "storing hands does not load the cache")
        t.equal(srv.get("/api/summary").json()["hands"], 50, "the first request loads all hands")
        status = srv.get("/api/sync/status").json()
        t.equal((status["cache_loaded"], status["cache_count"], status["cache_stale"]),
                (True, 50, False), "the cache is loaded")

        # The watcher stores a growing file while requests run in parallel.
        folder = tempfile.mkdtemp(prefix="feltwise-watch-")
        r = srv.post("/api/sync/folder", {"value": folder})
        t.equal(r.json()["active"], True, "watching starts")
        live = os.path.join(folder, "HH live table.txt")
        errors, answers = [], [0]
        stop = threading.Event()

        def client(paths):
            while not stop.is_set():
                for path in paths:
                    try:
                        r = srv.get(path, timeout=120)
                        if r.status != 200:
                            errors.append((path, r.status, r.body[:200]))
                        else:
                            r.json()
                            answers[0] += 1
                    except Exception as e:  # noqa: BLE001
                        errors.append((path, repr(e)))

        groups = [["/api/onboarding", "/api/sync/status"], ["/api/summary", "/api/winnings"],
                  ["/api/opponents?min_hands=1", "/api/sessions"], ["/api/positions", "/api/rake"],
                  ["/api/player/Hero/detail", "/api/graphs/by-hour"], ["/api/onboarding"] * 2,
                  ["/api/summary?pot_type=srp"], ["/api/pots/biggest?limit=3"]]
        threads = [threading.Thread(target=client, args=(g,)) for g in groups]
        for th in threads:
            th.start()
        rest = blocks[50:]
        for i in range(0, len(rest), 50):
            with open(live, "a", encoding="utf-8") as f:
                piece = "".join(rest[i:i + 50])
                cut = len(piece) // 2  # half a hand now, the rest a moment later
                f.write(piece[:cut])
                f.flush()
                time.sleep(0.3)
                f.write(piece[cut:])
            time.sleep(0.7)
        done = poll(lambda: srv.get("/api/sync/status").json()["db_count"] == 600, timeout=90)
        time.sleep(1)
        stop.set()
        for th in threads:
            th.join()
        t.check(done, "the watcher stored every hand of the growing file")
        t.equal(errors[:5], [], "no request failed while the watcher stored hands")
        t.check(answers[0] > 50, f"the parallel clients were answered ({answers[0]} answers)")
        status = srv.get("/api/sync/status").json()
        t.equal((status["db_count"], status["cache_count"], status["cache_stale"]), (600, 600, False),
                "no hand is lost: the cache holds every stored hand")
        t.equal(srv.get("/api/summary").json()["hands"],
                sum(1 for b in blocks if "Dealt to Hero" in b),
                "the summary counts every hand of the hero")
        t.equal(status["last_cache_hand_id"], status["last_db_hand_id"],
                "the cache's last hand is the latest stored hand")


for test in [test_first_and_second_start, test_browser_opener, test_loopback_rules,
             test_other_sites_pages, test_strict_heads, test_json_bodies,
             test_path_values_are_text, test_error_forms_and_static_pages,
             test_start_failures, test_command_line, test_hand_cache_and_parallel_watching]:
    print("==", test.__name__)
    test()
t.done()

"""The headers every answer carries for the browser: the pages' content security policy and the
refusal to be framed, nosniff everywhere, and how each kind of answer may be cached."""
import os
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from feltwise_http import (Checks, Server, generate_hands, import_into,  # noqa: E402
                           raw_exchange)

SERVER, CLI = sys.argv[1], sys.argv[2]
t = Checks()

HASHED_JS = "index-C7pKMQhm.js"
HASHED_CSS = "theme-lEG72_QK.css"


def web_folder():
    """A built interface in miniature: two pages, two assets named with a content hash as the
    build names them and one without."""
    web = tempfile.mkdtemp(prefix="feltwise-web-")
    os.makedirs(os.path.join(web, "assets"))
    for name, text in [("index.html", "<html>feltwise</html>"), ("splash.html", "<html>s</html>"),
                       (os.path.join("assets", HASHED_JS), "console.log(1)"),
                       (os.path.join("assets", HASHED_CSS), "body{}"),
                       (os.path.join("assets", "app.js"), "console.log(2)")]:
        with open(os.path.join(web, name), "w") as f:
            f.write(text)
    return web


def policy(text):
    """A content security policy as {directive: set of sources}."""
    out = {}
    for part in text.split(";"):
        words = part.split()
        if words:
            out[words[0]] = set(words[1:])
    return out


def check_answer(srv, what, r, kind):
    """Checks the browser headers of the answer `r` of `kind`: "page", "hashed" (an asset named
    with its content hash), "asset" (any other asset) or "other" (API answers and errors)."""
    t.equal(r.header_values("x-content-type-options"), ["nosniff"], f"{what}: nosniff")
    t.equal(r.header_values("x-frame-options"), ["DENY"], f"{what}: X-Frame-Options")
    csp = r.header_values("content-security-policy")
    cache = r.header_values("cache-control")
    t.equal((len(csp), len(cache)), (1, 1), f"{what}: one policy and one cache rule")
    if len(csp) != 1 or len(cache) != 1:
        return
    rules = policy(csp[0])
    t.equal(rules.get("frame-ancestors"), {"'none'"}, f"{what}: no page may frame it")
    if kind == "page":
        own = {f"http://127.0.0.1:{srv.port}", f"http://localhost:{srv.port}"}
        t.equal(rules.get("script-src"), {"'self'"}, f"{what}: scripts of its own origin only")
        t.equal(rules.get("default-src"), {"'self'"}, f"{what}: default-src")
        t.equal(rules.get("connect-src"), {"'self'"} | own,
                f"{what}: requests only to this server, on its own port")
        t.equal(rules.get("img-src"), {"'self'", "data:"}, f"{what}: img-src")
        t.equal(rules.get("style-src"), {"'self'", "'unsafe-inline'"}, f"{what}: style-src")
    else:
        t.equal(rules.get("default-src"), {"'none'"}, f"{what}: a policy that allows nothing")
    want_cache = {"page": "no-cache", "asset": "no-cache", "other": "no-store",
                  "hashed": "public, max-age=31536000, immutable"}[kind]
    t.equal(cache[0], want_cache, f"{what}: Cache-Control")


def test_answer_headers():
    web = web_folder()
    with Server(SERVER, args=["--web-dir", web]) as srv:
        evil = {"Host": "evil.example"}
        cases = [
            ("GET", "/", {}, 200, "page"),
            ("GET", "/splash.html", {}, 200, "page"),
            ("HEAD", "/index.html", {}, 200, "page"),
            ("GET", f"/assets/{HASHED_JS}", {}, 200, "hashed"),
            ("GET", f"/assets/{HASHED_CSS}?v=1", {}, 200, "hashed"),
            ("GET", "/assets/app.js", {}, 200, "asset"),
            ("GET", "/api/onboarding", {}, 200, "other"),
            ("GET", "/api/sessions", {}, 200, "other"),
            ("GET", "/api/no-such-thing", {}, 404, "other"),
            ("GET", "/missing.html", {}, 404, "other"),
            # A missing file named like a build's is no more kept than any error.
            ("GET", "/assets/missing-C7pKMQhm.js", {}, 404, "other"),
            ("GET", "/api/opponents?min_hands=abc", {}, 422, "other"),
            ("DELETE", "/api/summary", {}, 405, "other"),
            ("GET", "/api/onboarding", evil, 400, "other"),
            ("GET", "/api/summary", {"Origin": "http://evil.example"}, 403, "other"),
            ("GET", "/", {"Sec-Fetch-Site": "cross-site"}, 200, "page"),
        ]
        for method, path, headers, status, kind in cases:
            r = srv.request(method, path, headers=headers)
            what = f"{method} {path} {headers or ''}"
            t.equal(r.status, status, what)
            check_answer(srv, what, r, kind)

        # An endpoint's error keeps the headers that came before it, the cross-origin ones too.
        mine = f"http://localhost:{srv.port}"
        r = srv.get("/api/opponents?min_hands=abc", headers={"Origin": mine})
        t.equal((r.status, r.header_values("access-control-allow-origin")), (422, [mine]),
                "an endpoint's error is shared with the server's own origin")

        # An answer the HTTP library makes itself: a request line too long to read.
        long_line = b"GET /" + b"a" * 10000 + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        answers = raw_exchange(srv.port, long_line)
        t.equal([a.status for a in answers], [414], "a request line too long is refused")
        if answers:
            check_answer(srv, "the library's own refusal", answers[0], "other")

    # Without the pages, and with a stored hand that cannot be decoded: an error inside an
    # endpoint answers 500.
    srv = Server(SERVER, args=["--web-dir", os.path.join(web, "no-such-folder")])
    try:
        gen = tempfile.mkdtemp(prefix="feltwise-gen-")
        generate_hands(CLI, gen, 20, seed=4)
        import_into(CLI, srv.db_path, gen)
        db = sqlite3.connect(srv.db_path)
        db.execute("UPDATE hands SET blob = 'garbage' WHERE rowid = 1")
        db.commit()
        db.close()
        srv.start()
        r = srv.get("/")
        t.equal(r.status, 404, "without the web folder GET / answers 404")
        check_answer(srv, "GET / without pages", r, "other")
        r = srv.get("/api/summary")
        t.equal(r.status, 500, "an undecodable stored hand answers 500")
        check_answer(srv, "a 500", r, "other")
    finally:
        srv.cleanup()


for test in [test_answer_headers]:
    print("==", test.__name__)
    test()
t.done()

"""HTTP tests of the setup endpoints: onboarding, settings, import, sync and sites.

Usage: setup_test.py <feltwise-server> <feltwise-cli> <corpus dir>

Each group runs its own server with a private HOME, and with TMPDIR pointing into a private
sandbox, so an import's temporary folder and anything written outside it can be seen.
"""
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, Server, generate_hands, multipart,  # noqa: E402
                           peak_resident_bytes, streamed_multipart)

# A hand's first line: its id and its date text (everything after ") - ", which is what the
# store orders hands by).
HAND_HEADER = re.compile(r"^\ufeff?PokerStars (?:Zoom )?Hand #(\d+):.*?\) - (.*?)\s*$", re.M)

SETTINGS_KEYS = ["hero_name", "skill_level", "hh_folder"]
STATUS_KEYS = ["active", "folder", "last_scan", "lifetime_inserted", "db_count", "cache_loaded",
               "cache_count", "cache_stale", "last_cache_hand_id", "last_db_hand_id", "first_scan"]
FIRST_SCAN_KEYS = ["running", "done", "files_done", "files_total", "hands_read", "hands_stored",
                   "bytes_done", "bytes_total", "error"]
SITE_KEYS = ["key", "name", "tier", "hud_allowed", "hh_available", "parser_status", "notes",
             "hh_paths", "hh_path_variants"]
SITE_ORDER = ["pokerstars", "ipoker", "winamax", "acr_wpn", "888poker", "chico", "ggpoker",
              "partypoker", "wptglobal"]
STARS_CLIENTS = ["PokerStars", "PokerStarsUK", "PokerStarsBE", "PokerStarsDE", "PokerStarsNJ"]


def headers_of(text):
    """(hand_id, datetime text) of every hand in a hand-history text."""
    return HAND_HEADER.findall(text)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def hand_files(folder):
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".txt"))


def wait_for(fn, timeout=90.0):
    """Polls fn() until it returns a true value or the deadline passes; returns the last value."""
    deadline = time.monotonic() + timeout
    value = fn()
    while not value and time.monotonic() < deadline:
        time.sleep(0.2)
        value = fn()
    return value


class Sandbox:
    """A private folder for one group: HOME, TMPDIR (two levels down, so a name escaping the
    import folder by "../.." would still land inside the sandbox) and generated hands."""

    def __init__(self, cli):
        self.cli = cli
        self.root = tempfile.mkdtemp(prefix="feltwise-setup-")
        self.home = os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "a", "b", "tmp")
        os.makedirs(self.home)
        os.makedirs(self.tmp)

    def generate(self, name, hands, seed, tables=2):
        out = os.path.join(self.root, name)
        generate_hands(self.cli, out, hands, seed=seed, extra=("--tables", str(tables)))
        return out

    def server(self, server_bin, env=None):
        # WINEPREFIX names a folder of the sandbox (missing unless a test makes it), so no Wine
        # prefix of the machine's own is looked at.
        full_env = {"TMPDIR": self.tmp, "WINEPREFIX": os.path.join(self.root, "wineprefix")}
        full_env.update(env or {})
        return Server(server_bin, home=self.home, env=full_env)

    def import_leftovers(self):
        return [n for n in os.listdir(self.tmp) if n.startswith("feltwise-import-")]

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def status(srv):
    return srv.get("/api/sync/status").json()


# --- onboarding and settings -----------------------------------------------------------------

def test_onboarding_and_settings(c, server_bin, cli):
    box = Sandbox(cli)
    hh = os.path.join(box.home, "hh")  # given as "~/hh": stored as entered, watched expanded
    shutil.copytree(box.generate("gen-onboard", 30, seed=11), hh)
    onboard_ids = set()
    for f in hand_files(hh):
        onboard_ids.update(i for i, _ in headers_of(read(f).decode()))
    settings_dir = box.generate("gen-settings", 24, seed=12)
    settings_ids = set()
    for f in hand_files(settings_dir):
        settings_ids.update(i for i, _ in headers_of(read(f).decode()))
    try:
        with box.server(server_bin) as srv:
            r = srv.get("/api/onboarding")
            c.equal(r.status, 200, "first start: GET onboarding status")
            c.equal(list(r.json().items()),
                    [("onboarded", False), ("hero_name", ""), ("skill_level", "intermediate"),
                     ("hh_folder", ""), ("hand_count", 0)],
                    "first start: GET onboarding answer")

            # An empty body only marks the user as onboarded.
            r = srv.post("/api/onboarding")
            c.equal(r.status, 200, "empty onboarding body: status")
            c.equal(list(r.json().items()),
                    [("onboarded", True), ("hero_name", ""), ("skill_level", "intermediate"),
                     ("hh_folder", "")], "empty onboarding body: answer")
            c.equal(srv.get("/api/onboarding").json(),
                    {"onboarded": True, "hero_name": "", "skill_level": "intermediate",
                     "hh_folder": "", "hand_count": 0}, "empty onboarding body: state after")
            c.equal(status(srv)["active"], False, "empty onboarding body: no watcher started")

            # An unknown skill level is refused, naming the accepted ones, and nothing is stored.
            srv.post("/api/onboarding", {"hero_name": "Zed", "skill_level": "advanced"})
            for level in ["expert", "Advanced", ""]:
                r = srv.post("/api/onboarding", {"hero_name": "Yan", "skill_level": level})
                c.equal(r.status, 422, f"skill level {level!r}: refused")
                c.check(all(w in r.json()["detail"] for w in
                            ["beginner", "intermediate", "advanced", repr(level)]),
                        f"skill level {level!r}: the detail names the accepted values: {r.json()}")
            after = srv.get("/api/onboarding").json()
            c.equal((after["hero_name"], after["skill_level"]), ("Zed", "advanced"),
                    "unknown skill level: neither the hero nor the skill level stored")
            c.equal(srv.post("/api/onboarding", {"hero_name": 7}).status, 422,
                    "onboarding: a hero name that is not text")

            # A folder: stored as entered, watched with "~" expanded, first pass in the background.
            r = srv.post("/api/onboarding", {"hh_folder": "~/hh"})
            c.equal(r.json(), {"onboarded": True, "hero_name": "", "skill_level": "intermediate",
                               "hh_folder": "~/hh"}, "onboarding with folder: answer")
            c.equal(srv.get("/api/settings").json()["hh_folder"], "~/hh",
                    "onboarding with folder: stored unchanged")
            got = wait_for(lambda: srv.get("/api/onboarding").json()["hand_count"]
                           == len(onboard_ids))
            c.check(got, f"onboarding with folder: hands of the folder stored "
                         f"(want {len(onboard_ids)}, status {status(srv)})")
            st = status(srv)
            c.equal((st["active"], st["folder"]), (True, "~/hh"),
                    "onboarding with folder: watcher active on the setting's folder")

            c.equal(srv.post("/api/onboarding/complete").json(), {"onboarded": True},
                    "onboarding complete: answer")

            # PUT settings: partial updates.
            r = srv.get("/api/settings")
            c.equal(list(r.json().keys()), SETTINGS_KEYS, "GET settings: key order")
            c.equal(r.json(), {"hero_name": "Zed", "skill_level": "intermediate",
                               "hh_folder": "~/hh"}, "GET settings: values")

            # A new folder: the first pass over it runs after the answer, and the sync status
            # counts it.
            r = srv.put("/api/settings", {"hero_name": "Alice", "skill_level": "beginner",
                                          "hh_folder": settings_dir})
            c.equal(list(r.json().items()),
                    [("hero_name", "Alice"), ("skill_level", "beginner"),
                     ("hh_folder", settings_dir)], "PUT settings with a folder: answer")
            st = wait_for(lambda: (lambda s: s if s["first_scan"]["done"] else None)(status(srv)))
            c.check(st is not None, f"PUT settings with a folder: first pass done ({status(srv)})")
            st = status(srv)
            c.equal(st["db_count"], len(onboard_ids | settings_ids),
                    "PUT settings with a folder: hands stored by the first pass")
            files = hand_files(settings_dir)
            c.equal(st["first_scan"],
                    {"running": False, "done": True, "files_done": len(files),
                     "files_total": len(files), "hands_read": len(settings_ids),
                     "hands_stored": len(settings_ids - onboard_ids),
                     "bytes_done": sum(os.path.getsize(f) for f in files),
                     "bytes_total": sum(os.path.getsize(f) for f in files), "error": None},
                    "PUT settings with a folder: the first pass's counts")
            c.equal((st["active"], st["folder"], st["lifetime_inserted"]),
                    (True, settings_dir, len(settings_ids - onboard_ids)), "PUT settings with a folder: the new watcher")

            cases = [
                # (body, expected answer, what)
                ({"skill_level": "advanced"},
                 {"hero_name": "Alice", "skill_level": "advanced", "hh_folder": settings_dir},
                 "only skill level: hero and folder unchanged"),
                ({"hero_name": "Bob", "hh_folder": None},
                 {"hero_name": "Bob", "skill_level": "intermediate", "hh_folder": settings_dir},
                 "hero only: skill level back to its default, null folder unchanged"),
                ({"hero_name": ""},
                 {"hero_name": "", "skill_level": "intermediate", "hh_folder": settings_dir},
                 "empty hero stored"),
            ]
            for body, want, what in cases:
                r = srv.put("/api/settings", body)
                c.equal((r.status, r.json()), (200, want), f"PUT settings, {what}")
                c.equal(srv.get("/api/settings").json(), want, f"PUT settings, {what}: read back")
            r = srv.put("/api/settings", {"hero_name": "Eve", "skill_level": "expert"})
            c.equal(r.status, 422, "PUT settings, unknown skill level: refused")
            c.check("beginner, intermediate, advanced" in r.json()["detail"],
                    f"PUT settings, unknown skill level: accepted values named: {r.json()}")
            c.equal(srv.get("/api/settings").json(), want,
                    "PUT settings, unknown skill level: nothing stored")
            c.equal(status(srv)["active"], True, "PUT settings without folder: watcher kept")

            r = srv.put("/api/settings", {"hh_folder": ""})
            c.equal(r.json()["hh_folder"], "", "PUT settings folder \"\": answer")
            st = status(srv)
            c.equal((st["active"], st["folder"], st["last_scan"], st["lifetime_inserted"]),
                    (False, "", 0, 0), "PUT settings folder \"\": watcher stopped, slot empty")
            c.equal(srv.get("/api/onboarding").json()["hh_folder"], "",
                    "PUT settings folder \"\": setting deleted")
    finally:
        box.cleanup()


# --- folder detection ------------------------------------------------------------------------

def test_detection(c, server_bin, cli):
    box = Sandbox(cli)
    appdata = os.path.join(box.root, "appdata")
    if sys.platform == "darwin":
        base, env = os.path.join(box.home, "Library", "Application Support"), {}
    else:
        base, env = appdata, {"LOCALAPPDATA": appdata}

    def screen(client, name, txt=0, other=0, under=None):
        folder = os.path.join(under or base, client, "HandHistory", name)
        os.makedirs(folder)
        for i in range(txt):
            open(os.path.join(folder, f"h{i}.txt"), "w").close()
        for i in range(other):
            open(os.path.join(folder, f"o{i}.log"), "w").close()
        return folder

    try:
        # Without the folders (and, off macOS, without the variable) nothing is found.
        with box.server(server_bin) as srv:
            c.equal(srv.get("/api/onboarding/detect-screens").json(), {"screens": []},
                    "detect-screens: nothing on this machine")
            c.equal(srv.get("/api/onboarding/detect-folder?name=Alice").json(), {"folder": ""},
                    "detect-folder: nothing on this machine")

        alice = screen("PokerStars", "Alice", txt=1)
        bob = screen("PokerStars", "Bob", txt=3, other=2)
        dave = screen("PokerStars", "Dave", txt=1)
        screen("PokerStars", ".hidden", txt=9)
        open(os.path.join(base, "PokerStars", "HandHistory", "loose.txt"), "w").close()
        screen("PokerStarsUK", "Alice", txt=7)  # listed once, with the folder found first
        carol = screen("PokerStarsDE", "Carol", txt=2)
        # Files in subfolders count; a folder named like a hand file does not.
        os.makedirs(os.path.join(carol, "sub.txt"))
        open(os.path.join(carol, "sub.txt", "h9.txt"), "w").close()
        with box.server(server_bin, env=env) as srv:
            r = srv.get("/api/onboarding/detect-screens")
            c.equal(r.status, 200, "detect-screens: status")
            screens = r.json()["screens"]
            c.equal([list(s.keys()) for s in screens[:1]], [["screen", "folder", "hand_files"]],
                    "detect-screens: key order")
            c.equal([(s["screen"], s["folder"], s["hand_files"]) for s in screens],
                    [("Bob", bob, 3), ("Carol", carol, 3), ("Alice", alice, 1), ("Dave", dave, 1)],
                    "detect-screens: hidden skipped, duplicates once, most files first")

            cases = [("Bob", bob), ("Carol", carol), ("Nobody", ""), (".hidden",
                     os.path.join(base, "PokerStars", "HandHistory", ".hidden"))]
            for name, want in cases:
                r = srv.get(f"/api/onboarding/detect-folder?name={name}")
                c.equal((r.status, r.json()), (200, {"folder": want}), f"detect-folder {name}")
            c.equal(srv.get("/api/onboarding/detect-folder").status, 422,
                    "detect-folder without name")

            if sys.platform.startswith("linux"):
                # PokerStars under Wine: the screens of a prefix follow the native ones, a
                # screen found natively is listed once.
                wine = os.path.join(box.root, "wineprefix", "drive_c", "users", "alice",
                                    "AppData", "Local")
                eve = screen("PokerStars", "Eve", txt=2, under=wine)
                screen("PokerStars", "Bob", txt=5, under=wine)
                r = srv.get("/api/onboarding/detect-screens")
                c.equal([(s["screen"], s["folder"], s["hand_files"])
                         for s in r.json()["screens"]],
                        [("Bob", bob, 3), ("Carol", carol, 3), ("Eve", eve, 2), ("Alice", alice, 1),
                         ("Dave", dave, 1)], "detect-screens: a Wine prefix too")
                for name, want in (("Eve", eve), ("Bob", bob)):
                    c.equal(srv.get(f"/api/onboarding/detect-folder?name={name}").json(),
                            {"folder": want}, f"detect-folder {name} with a Wine prefix")

            # check-folder: trimmed, "~" expanded, existence and the hand-history files below
            # it reported.
            os.makedirs(os.path.join(box.home, "hands"))
            parent = os.path.dirname(bob)
            cases = [
                ({"path": "  ~/hands \t"}, {"exists": True, "hand_files": 0,
                                            "folder": os.path.join(box.home, "hands")}),
                ({"path": bob}, {"exists": True, "hand_files": 3, "folder": bob}),
                # Every file below, in subfolders too: Alice 1, Bob 3, Dave 1, .hidden 9 and
                # loose.txt.
                ({"path": parent}, {"exists": True, "hand_files": 15, "folder": parent}),
                ({"path": "/no/such/folder"}, {"exists": False, "hand_files": 0,
                                               "folder": "/no/such/folder"}),
                ({"path": os.path.join(bob, "h0.txt")},
                 {"exists": False, "hand_files": 0, "folder": os.path.join(bob, "h0.txt")}),
                ({"path": "   "}, {"exists": False, "hand_files": 0, "folder": ""}),
                ({}, {"exists": False, "hand_files": 0, "folder": ""}),
                ({"other": 1, "path": None}, {"exists": False, "hand_files": 0, "folder": ""}),
            ]
            for body, want in cases:
                r = srv.post("/api/onboarding/check-folder", body)
                c.equal((r.status, list(r.json().items())), (200, list(want.items())),
                        f"check-folder {body}")
            c.equal(srv.post("/api/onboarding/check-folder", [1]).status, 422,
                    "check-folder: a body that is not an object")
    finally:
        box.cleanup()


# --- import ----------------------------------------------------------------------------------

# The size of the large upload, and the most the server's peak memory may grow while it arrives.
LARGE_UPLOAD_BYTES = 200 << 20
LARGE_UPLOAD_GROWTH = 100 << 20


def check_large_upload(c, srv, box):
    """One file part of about LARGE_UPLOAD_BYTES of generated hands (one file's text over and
    over, sent as it is generated) is imported whole, and the server's peak resident memory
    until its last byte is sent grows by less than LARGE_UPLOAD_GROWTH: the part streams to its
    temporary file. (Parsing the file afterwards is the ingestion's cost, not measured here.)"""
    source = max(hand_files(box.generate("gen-big", 1000, seed=24, tables=1)),
                 key=os.path.getsize)
    text = read(source)
    hands = len(headers_of(text.decode()))
    times = -(-LARGE_UPLOAD_BYTES // len(text))
    before = peak_resident_bytes(srv.pid)
    received = []

    def pieces():
        for _ in range(times):
            yield text
        # Every byte of the file is sent; the server parses it only once the form has ended.
        received.append(peak_resident_bytes(srv.pid))

    body, ctype = streamed_multipart("big.txt", pieces(), times * len(text))
    r = srv.request("POST", "/api/import", body=body, headers={"Content-Type": ctype})
    c.equal((r.status, r.json() if r.status == 200 else r.body[:200]),
            (200, {"parsed": times * hands, "inserted": hands, "skipped": (times - 1) * hands,
                   "failed_files": [],
                   "not_imported": {}}),
            f"large upload of {times * len(text)} bytes: imported whole")
    growth = received[0] - before if received else None
    c.check(growth is not None and growth < LARGE_UPLOAD_GROWTH,
            f"large upload: the server's peak memory grew by {growth} bytes while it arrived")
    c.equal(box.import_leftovers(), [], "large upload: temporary folder removed")


def test_import(c, server_bin, cli):
    box = Sandbox(cli)
    first = hand_files(box.generate("gen-a", 40, seed=21, tables=2))
    more = hand_files(box.generate("gen-b", 30, seed=22, tables=3))
    c.check(len(first) >= 2 and len(more) >= 3, "generator wrote the expected files")

    def count(path):
        return len(headers_of(read(path).decode()))

    # Temporary upload folders of servers that ended during an upload are removed at start;
    # those of a running process, and other folders, stay.
    leftovers = {"feltwise-import-999999999-Ab12Cd": False, "feltwise-import-Xy34Zw": False,
                 f"feltwise-import-{os.getpid()}-Qr56St": True, "feltwise-imports": True}
    for name in leftovers:
        os.makedirs(os.path.join(box.tmp, name, "inner"))
        with open(os.path.join(box.tmp, name, "inner", "big.txt"), "wb") as f:
            f.write(b"x" * 1000)
    try:
        with box.server(server_bin) as srv:
            c.equal({n: os.path.isdir(os.path.join(box.tmp, n)) for n in leftovers}, leftovers,
                    "start: leftovers of ended servers removed, others kept")
            for name in leftovers:
                shutil.rmtree(os.path.join(box.tmp, name), ignore_errors=True)
            files = [(os.path.basename(p), read(p)) for p in first[:2]]
            want = count(first[0]) + count(first[1])
            r = srv.upload(files)
            c.equal((r.status, list(r.json().items())),
                    (200, [("parsed", want), ("inserted", want), ("skipped", 0),
                           ("failed_files", []), ("not_imported", {})]),
                    "import two files: counts, no failed files, in this key order")
            c.equal(srv.get("/api/onboarding").json()["hand_count"], want,
                    "import two files: stored")
            r = srv.upload(files)
            c.equal(r.json(), {"parsed": want, "inserted": 0, "skipped": want, "failed_files": [],
                   "not_imported": {}},
                    "import the same files again")
            c.equal(box.import_leftovers(), [], "import: temporary folder removed")

            # Hand starts that give no hand are counted by reason, after the other keys.
            stars = os.path.join(sys.argv[3], "pokerstars")
            found = [("razz.txt", read(os.path.join(stars, "Stud", "Razz-USD-0.04-0.08-200911.txt"))),
                     ("cut.txt", read(os.path.join(
                         stars, "Flop", "PLO-6max-USD-200-400-201510.partial.observed.txt")))]
            r = srv.upload(found)
            reasons = [("unsupported game: Razz Limit", 9), ("cancelled", 1), ("incomplete hand", 1)]
            c.equal((r.status, list(r.json().items())),
                    (200, [("parsed", 1), ("inserted", 1), ("skipped", 0), ("failed_files", []),
                           ("not_imported", dict(reasons))]),
                    "import: hands not imported, by reason")
            c.equal(list(r.json()["not_imported"].items()), reasons,
                    "import: reasons in the order first met")
            want += 1

            # Same base name twice: both kept. Names with folder parts or without a usable name
            # are written inside the temporary folder only.
            stored = want
            parts = [("../../evil.txt", read(more[2])), ("dup.txt", read(more[0])),
                     ("x/dup.txt", read(more[1])), ("a/b/c.txt", b""),
                     ("..\\..\\win-evil.txt", b""), ("..", b""), ("", b"")]
            want = count(more[0]) + count(more[1]) + count(more[2])
            r = srv.upload(parts)
            c.equal((r.status, r.json()),
                    (200, {"parsed": want, "inserted": want, "skipped": 0, "failed_files": [],
                   "not_imported": {}}),
                    "import: duplicate names and names with folder parts")
            stored += want
            c.equal(srv.get("/api/onboarding").json()["hand_count"], stored,
                    "import: hands of every part stored")
            strays = [os.path.join(d, n) for d, _, names in os.walk(box.root) for n in names
                      if "evil" in n]
            c.equal(strays, [], "import: nothing written outside the temporary folder")
            c.equal(box.import_leftovers(), [], "import with odd names: temporary folder removed")

            # No file parts.
            body, ctype = multipart([("a.txt", read(first[0]))], field="notfiles")
            r = srv.request("POST", "/api/import", body=body, headers={"Content-Type": ctype})
            c.equal(r.status, 422, "import without file parts")
            c.check("detail" in r.json(), "import without file parts: detail")

            # Names longer than the file system takes are shortened, keeping their extension.
            before = srv.get("/api/onboarding").json()["hand_count"]
            fresh = hand_files(box.generate("gen-c", 36, seed=23, tables=3))
            c.check(len(fresh) >= 3, "generator wrote three files for the long names")
            want = sum(count(f) for f in fresh[:3])
            r = srv.upload([("ok.txt", read(fresh[0])), ("n" * 300 + ".txt", read(fresh[1])),
                            ("\u724c" * 100 + ".txt", read(fresh[2]))])
            c.equal((r.status, r.json()),
                    (200, {"parsed": want, "inserted": want, "skipped": 0, "failed_files": [],
                   "not_imported": {}}),
                    "import with names longer than the file system takes")
            c.equal(srv.get("/api/onboarding").json()["hand_count"], before + want,
                    "import with long names: every file stored")
            c.equal(box.import_leftovers(), [], "import with long names: temporary folder removed")

            check_large_upload(c, srv, box)
    finally:
        box.cleanup()


# --- sync ------------------------------------------------------------------------------------

def test_sync(c, server_bin, cli):
    box = Sandbox(cli)
    folder = box.generate("gen-sync", 60, seed=31, tables=3)
    headers = []
    for f in hand_files(folder):
        headers += headers_of(read(f).decode())
    ids = {i for i, _ in headers}
    latest_by_time = max(headers, key=lambda h: (h[1], h[0]))[0]
    extra = hand_files(box.generate("gen-extra", 10, seed=32, tables=1))[0]
    extra_ids = [i for i, _ in headers_of(read(extra).decode())]
    try:
        with box.server(server_bin) as srv:
            st = status(srv)
            c.equal(list(st.items()),
                    [("active", False), ("folder", ""), ("last_scan", 0), ("lifetime_inserted", 0),
                     ("db_count", 0), ("cache_loaded", False), ("cache_count", 0),
                     ("cache_stale", False), ("last_cache_hand_id", None),
                     ("last_db_hand_id", None), ("first_scan", None)],
                    "sync status before any folder")

            c.equal(srv.post("/api/sync/folder", {}).status, 422, "sync/folder without value")
            c.equal(srv.post("/api/sync/folder", {"value": 3}).status, 422,
                    "sync/folder with a value that is not text")

            r = srv.post("/api/sync/folder", {"value": f"  {folder}  "})
            c.equal(r.status, 200, "sync/folder: status")
            answer = r.json()
            c.equal(list(answer.keys()), ["active", "folder", "lifetime_inserted"],
                    "sync/folder: key order")
            c.equal((answer["active"], answer["folder"]), (True, folder),
                    "sync/folder: active on the trimmed folder")
            c.check(isinstance(answer["lifetime_inserted"], int),
                    "sync/folder: lifetime_inserted is a count")

            st = wait_for(lambda: (lambda s: s if s["db_count"] == len(ids) else None)(status(srv)))
            c.check(st is not None, f"sync/folder: all {len(ids)} hands stored ({status(srv)})")
            st = status(srv)
            c.equal(list(st.keys()), STATUS_KEYS, "sync status: key order")
            c.equal(list(st["first_scan"].keys()), FIRST_SCAN_KEYS, "sync status: first_scan keys")
            c.equal((st["active"], st["folder"], st["lifetime_inserted"], st["last_db_hand_id"]),
                    (True, folder, len(ids), latest_by_time), "sync status after the first pass")
            c.check(st["last_scan"] > 1.0e9, f"sync status: last_scan is a wall-clock time "
                                             f"({st['last_scan']})")
            c.equal((st["cache_loaded"], st["cache_count"], st["last_cache_hand_id"]),
                    (False, 0, None), "sync status: the status never loads the cache")

            # Load the cache through an endpoint that reads every hand, then add hands.
            c.equal(srv.get("/api/export/full.json").status, 200, "loading the hand cache")
            st = status(srv)
            c.equal((st["cache_loaded"], st["cache_count"], st["cache_stale"],
                     st["last_cache_hand_id"]),
                    (True, len(ids), False, max(ids, key=int)),
                    "sync status with the cache loaded (numeric id order)")
            r = srv.upload([("extra.txt", read(extra))])
            c.equal(r.json()["inserted"], len(extra_ids), "import beside the watcher")
            st = status(srv)
            c.equal((st["db_count"], st["cache_count"], st["cache_stale"]),
                    (len(ids) + len(extra_ids),) * 2 + (False,),
                    "sync status: imported hands merged into the cache")

            r = srv.post("/api/sync/folder", {"value": "   "})
            c.equal(list(r.json().items()), [("active", False), ("folder", "")],
                    "sync/folder empty: answer")
            st = status(srv)
            c.equal((st["active"], st["folder"], st["lifetime_inserted"]), (False, "", 0),
                    "sync/folder empty: watcher stopped and setting deleted")
            c.equal(srv.get("/api/settings").json()["hh_folder"], "",
                    "sync/folder empty: settings show no folder")
    finally:
        box.cleanup()


def test_settings_answer_before_a_big_first_pass(c, server_bin, cli):
    """A folder of many hands: PUT /api/settings answers while its first pass has only begun,
    and the sync status shows the pass moving until every file is read."""
    box = Sandbox(cli)
    folder = box.generate("gen-big", 40000, seed=41, tables=40)
    files = hand_files(folder)
    total_bytes = sum(os.path.getsize(f) for f in files)
    try:
        with box.server(server_bin) as srv:
            r = srv.put("/api/settings", {"hh_folder": folder})
            c.equal(r.status, 200, "big folder: PUT settings answered")
            first = status(srv)["first_scan"]
            c.check(not first["done"] and first["files_done"] < len(files),
                    f"big folder: answered before the first pass ended ({first})")
            seen = [first]
            while not seen[-1]["done"]:
                time.sleep(0.05)  # polling the progress itself
                seen.append(status(srv)["first_scan"])
                if len(seen) > 20000:
                    break
            c.check(seen[-1]["done"], f"big folder: the first pass ends ({seen[-1]})")
            c.equal((seen[-1]["files_done"], seen[-1]["files_total"], seen[-1]["bytes_total"],
                     seen[-1]["bytes_done"]), (len(files), len(files), total_bytes, total_bytes),
                    "big folder: every file and byte read")
            c.check(all(s["files_total"] in (0, len(files)) and s["bytes_total"] in (0, total_bytes)
                        for s in seen), "big folder: the totals are known from the start")
            for key in ("files_done", "bytes_done", "hands_read", "hands_stored"):
                values = [s[key] for s in seen]
                c.check(values == sorted(values), f"big folder: {key} never goes back")
            c.check(len({s["hands_read"] for s in seen}) > 2,
                    "big folder: progress seen between the answer and the end "
                    f"({[s['hands_read'] for s in seen][:10]}…)")
            c.equal(status(srv)["db_count"], seen[-1]["hands_stored"],
                    "big folder: every hand read is stored once")
    finally:
        box.cleanup()


def test_field_lengths(c, server_bin, cli):
    """The texts a user can store have bounds: one more character answers 422 naming the field
    and the bound, and nothing is stored; the bound itself is taken."""
    box = Sandbox(cli)
    try:
        with box.server(server_bin) as srv:
            base = srv.get("/api/settings").json()
            cases = [
                # (method, path, field, bound, other fields, read back)
                ("PUT", "/api/settings", "hero_name", 100, {},
                 lambda: srv.get("/api/settings").json()["hero_name"]),
                ("PUT", "/api/settings", "hh_folder", 4096, {},
                 lambda: srv.get("/api/settings").json()["hh_folder"]),
                ("POST", "/api/sync/folder", "value", 4096, {},
                 lambda: srv.get("/api/settings").json()["hh_folder"]),
                ("PUT", "/api/player/Villain/note", "note", 20000, {"tag": "fish"},
                 lambda: srv.get("/api/player/Villain/note").json()["note"]),
                ("PUT", "/api/player/Villain/note", "tag", 50, {"note": "n"},
                 lambda: srv.get("/api/player/Villain/note").json()["tag"]),
                ("PUT", "/api/settings/coach-prompt", "value", 20000, {},
                 lambda: srv.get("/api/settings/coach-prompt").json()["value"]),
            ]
            for method, path, field, bound, others, read_back in cases:
                what = f"{method} {path} {field}"
                before = read_back()
                text = "\u00e9" * (bound + 1)  # two bytes each: characters are counted
                r = srv.request(method, path, json_body={**others, field: text})
                c.equal(r.status, 422, f"{what}: one character too many refused")
                c.check(field in r.json()["detail"] and str(bound) in r.json()["detail"],
                        f"{what}: the detail names the field and its bound ({r.json()})")
                c.equal(read_back(), before, f"{what}: nothing stored")
                if field not in ("hh_folder", "value") or "coach" in path:
                    r = srv.request(method, path, json_body={**others, field: "\u00e9" * bound})
                    c.equal(r.status, 200, f"{what}: the bound itself taken")
            c.equal(srv.get("/api/settings").json()["skill_level"], base["skill_level"],
                    "field lengths: settings otherwise unchanged")
    finally:
        box.cleanup()


# --- sites -----------------------------------------------------------------------------------

def test_sites(c, server_bin, cli):
    box = Sandbox(cli)
    try:
        with box.server(server_bin) as srv:
            r = srv.get("/api/sites")
            c.equal(r.status, 200, "sites: status")
            sites = r.json()
            c.equal([s["key"] for s in sites], SITE_ORDER, "sites: registry order")
            c.equal({tuple(s.keys()) for s in sites}, {tuple(SITE_KEYS)}, "sites: key order")
            stars = sites[0]
            c.equal((stars["name"], stars["tier"], stars["hud_allowed"], stars["parser_status"]),
                    ("PokerStars", "GREEN", True, "implemented"), "sites: the PokerStars row")
            c.equal(list(stars["hh_path_variants"].keys()), ["mac", "win"],
                    "sites: variants per platform")
            c.equal([p.split("/")[3] for p in stars["hh_path_variants"]["mac"]], STARS_CLIENTS,
                    "sites: the regional client folders")
            gg = sites[SITE_ORDER.index("ggpoker")]
            c.equal((gg["tier"], gg["hud_allowed"], gg["hh_available"], gg["hh_paths"]),
                    ("RED", False, False, {}), "sites: a RED row")
    finally:
        box.cleanup()


def main():
    server_bin, cli = sys.argv[1], sys.argv[2]
    c = Checks()
    for test in (test_onboarding_and_settings, test_settings_answer_before_a_big_first_pass,
                 test_detection, test_import, test_sync, test_field_lengths, test_sites):
        print("--", test.__name__)
        try:
            test(c, server_bin, cli)
        except Exception as e:  # one broken group must not hide the others' results
            c.check(False, f"{test.__name__} raised {type(e).__name__}: {e}")
    c.done()


if __name__ == "__main__":
    main()

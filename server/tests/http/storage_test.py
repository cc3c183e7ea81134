"""HTTP tests of the data folder's failures against the real feltwise-server: a full disk and a
folder that cannot be written (a private tmpfs and a read-only bind mount, in a mount namespace
of the test's own), and a database deleted while the server runs.

usage: storage_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
The namespace part is skipped (said on standard output) where `unshare -rm` is not allowed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import Checks, Server, generate_hands  # noqa: E402

SERVER, CLI = sys.argv[1], sys.argv[2]
c = Checks()

# Mounts a small tmpfs over HOME inside a new user and mount namespace, then runs the server
# in place (same process id, so nsenter finds the namespace through it).
MOUNT_HOME = 'mount -t tmpfs -o size=8m tmpfs "$HOME" && exec "$@"'


def namespaces_allowed():
    probe = subprocess.run(["unshare", "-rm", "sh", "-c", "mount -t tmpfs tmpfs /mnt"],
                           capture_output=True)
    return probe.returncode == 0 and shutil.which("nsenter") is not None


def inside(srv, script):
    """Runs `script` with sh in the server's namespaces, with its HOME."""
    return subprocess.run(["nsenter", "-t", str(srv.pid), "-m", "-U", "--preserve-credentials",
                           "env", "HOME=" + srv.home, "sh", "-c", script], capture_output=True)


def wait_for(what, probe, timeout=30):
    """Polls `probe` until it returns a true value; that value, or None after `timeout`."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        got = probe()
        if got:
            return got
        time.sleep(0.1)
    c.check(False, f"{what} within {timeout} s")
    return None


def status(srv):
    return srv.get("/api/sync/status").json()


def test_full_and_read_only_folder(work):
    hands_dir = os.path.join(work, "hands")
    later_dir = os.path.join(work, "later")
    generate_hands(CLI, hands_dir, 300, seed=3)
    generate_hands(CLI, later_dir + "-made", 200, seed=4)
    srv = Server(SERVER, wrapper=["unshare", "-rm", "sh", "-c", MOUNT_HOME, "sh"])
    with srv:
        files = [(n, open(os.path.join(hands_dir, n), "rb").read())
                 for n in sorted(os.listdir(hands_dir))]
        r = srv.upload(files)
        c.equal(r.status, 200, f"import ({r.body[:200]!r})")
        stored = r.json()["inserted"]
        c.check(stored > 0, "hands imported")
        c.equal(srv.put("/api/player/Nobody/note", {"note": "first", "tag": "fish"}).status, 200,
                "a note while there is room")
        # The watcher looks at a folder that does not exist yet: its first pass has not begun.
        c.equal(srv.post("/api/sync/folder", {"value": later_dir}).status, 200, "folder set")
        summary = srv.get("/api/summary")
        c.equal(summary.status, 200, "summary")

        filled = inside(srv, 'dd if=/dev/zero of="$HOME/fill" bs=64k 2>/dev/null; df "$HOME"')
        c.check(b"100%" in filled.stdout, f"the tmpfs is full ({filled.stdout!r})")

        r = srv.put("/api/player/Nobody/note", {"note": "x" * 19000, "tag": ""})
        c.equal((r.status, r.json()), (507, {"detail": "disk full"}), "a note on a full disk")
        r = srv.upload([("more.txt", open(os.path.join(later_dir + "-made",
                                                       sorted(os.listdir(later_dir + "-made"))[0]),
                                          "rb").read())])
        c.equal((r.status, r.json()), (507, {"detail": "disk full"}), "an import on a full disk")
        again = srv.get("/api/summary")
        c.equal((again.status, again.body), (200, summary.body), "reads go on on a full disk")
        c.equal(srv.get("/api/player/Nobody/note").json().get("note"), "first", "the note stays")
        c.equal(srv.get("/api/settings").status, 200, "settings read on a full disk")

        # The first pass of the folder fails, and says why in the status.
        os.rename(later_dir + "-made", later_dir)
        failed = wait_for("the first pass's error", lambda: (status(srv)["first_scan"] or {})
                          .get("error"))
        c.check(failed is not None and "full" in failed, f"first_scan.error ({failed!r})")
        st = status(srv)
        c.equal((st["first_scan"]["done"], st["db_count"]), (False, stored),
                "the failed pass is not done and stored nothing")

        # Room again: the next pass completes, and the error goes.
        inside(srv, 'rm "$HOME/fill"')
        done = wait_for("the first pass done", lambda: status(srv)["first_scan"]["done"])
        st = status(srv)
        c.equal((done, st["first_scan"]["error"]), (True, None), "the pass completes")
        c.check(st["db_count"] > stored, "the folder's hands are stored once there is room")
        count = st["db_count"]
        srv.get("/api/summary")  # the cache takes the new hands in

        # The data folder becomes read-only to every new open.
        ro = inside(srv, 'mount --bind -o ro "$HOME/.feltwise" "$HOME/.feltwise" && '
                         '! touch "$HOME/.feltwise/probe" 2>/dev/null')
        c.equal(ro.returncode, 0, f"the folder is read-only ({ro.stderr!r})")
        r = srv.put("/api/player/Nobody/note", {"note": "second", "tag": ""})
        c.equal((r.status, r.json()), (503, {"detail": "the database is read-only"}),
                "a note in a read-only folder")
        r = srv.put("/api/settings", {"hero_name": "Someone"})
        c.equal(r.status, 503, "a settings write in a read-only folder")
        for path in ("/api/summary", "/api/onboarding", "/api/sync/status", "/api/settings",
                     "/api/sessions", "/api/review/latest", "/api/opponents",
                     "/api/player/Nobody/note"):
            r = srv.get(path)
            c.equal(r.status, 200, f"GET {path} in a read-only folder ({r.body[:200]!r})")
        c.equal(srv.get("/api/onboarding").json()["hand_count"], count, "every hand is kept")
        c.equal(srv.get("/api/player/Nobody/note").json().get("note"), "first",
                "the note is kept")


def test_database_deleted_while_running(work):
    folder = os.path.join(work, "watched")
    generate_hands(CLI, folder, 50, seed=5)
    home = os.path.join(work, "home")
    # A data folder and key file that others may read are made private at start.
    os.makedirs(os.path.join(home, ".feltwise"))
    os.chmod(os.path.join(home, ".feltwise"), 0o755)
    with open(os.path.join(home, ".feltwise", ".env"), "w") as f:
        f.write("ZAI_API_KEY=k\n")
    os.chmod(os.path.join(home, ".feltwise", ".env"), 0o644)
    with Server(SERVER, home=home) as srv:
        c.equal([os.stat(os.path.join(home, ".feltwise", n)).st_mode & 0o777 for n in ("", ".env")],
                [0o700, 0o600], "the data folder and key file made private")
        c.equal(srv.stderr().count("it is made private"), 2, "one log line for each")
        c.equal(srv.put("/api/settings", {"hh_folder": folder, "hero_name": "Hero"}).status, 200,
                "folder set")
        c.equal(status(srv)["folder"], folder, "the folder before")
        for suffix in ("", "-wal", "-shm"):
            try:
                os.remove(srv.db_path + suffix)
            except FileNotFoundError:
                pass
        st = status(srv)
        c.equal((st["active"], st["folder"]), (True, folder),
                "the watcher and its folder after the database was deleted")
        c.equal(srv.get("/api/settings").json()["hh_folder"], folder, "settings show the folder")
        c.check(os.path.exists(srv.db_path), "a new database file")
    # The folder is in the new file, so a restart watches it too.
    with Server(SERVER, home=home) as again:
        c.equal(status(again)["folder"], folder, "the folder after a restart")
        c.equal(status(again)["active"], True, "watched after a restart")


def main():
    work = tempfile.mkdtemp(prefix="feltwise-storage-")
    try:
        test_database_deleted_while_running(work)
        if namespaces_allowed():
            test_full_and_read_only_folder(work)
        else:
            print("skipped: the full and read-only folder (unshare -rm is not allowed here)")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


main()

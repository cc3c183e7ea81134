"""HTTP tests of the exports (hands CSV, statistics CSV, full JSON) and of deleting all hands,
against the real feltwise-server with a private HOME and a real database.

usage: data_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import Checks, Server, generate_hands, import_into  # noqa: E402

SERVER, CLI = sys.argv[1], sys.argv[2]

HANDS_CSV_HEADER = ("hand_id,datetime_et,table,variant,sb_cents,bb_cents,hero_position,"
                    "hero_net_cents,hero_net_bb,num_players,went_to_showdown,run_twice,currency")
STATS_CSV_HEADER = ("player,hands,vpip_pct,pfr_pct,three_bet_pct,cbet_flop_pct,fold_to_cbet_pct,"
                    "aggression_factor,wtsd_pct,wsd_pct,net_cents")
SUMMARY_KEYS = ["exported_at", "hero", "total_hands", "hero_hands", "total_net_cents",
                "total_net_dollars", "currency"]

c = Checks()


def csv_rows(body):
    """The rows of a CSV body (CR LF line ends, a final CR LF); a bare LF counts as a fault."""
    text = body.decode("utf-8")
    c.check(text.endswith("\r\n"), "CSV ends with CR LF")
    rows = text.split("\r\n")[:-1]
    c.check(all("\n" not in r for r in rows), "CSV rows end with CR LF, not a bare LF")
    return rows


def rows_of(srv):
    """The data rows of the hands table as the server exports it now."""
    return csv_rows(srv.get("/api/export/hands.csv").body)[1:]


def ordered(body):
    """The JSON of `body` with objects as lists of (key, value) pairs, to see key order."""
    return json.loads(body.decode("utf-8"), object_pairs_hook=lambda pairs: pairs)


def cli_export(kind, db, hero=None):
    argv = [CLI, "export", kind, "--db", db] + (["--hero", hero] if hero is not None else [])
    return subprocess.run(argv, check=True, capture_output=True).stdout


def check_download(r, filename, what):
    c.equal(r.status, 200, f"{what}: status")
    c.check(r.headers.get("content-type", "").startswith("text/csv"),
            f"{what}: content type {r.headers.get('content-type')!r}")
    c.equal(r.headers.get("content-disposition"), f"attachment; filename={filename}",
            f"{what}: content disposition")


def check_full_json(r, what, hero, total, hero_hands):
    """The full export's shape: keys summary then hands, the summary's keys and counts (or null
    when `hero` is None), and `total` hand records. Returns the parsed answer."""
    c.equal(r.status, 200, f"{what}: status")
    c.check(r.headers.get("content-type", "").startswith("application/json"),
            f"{what}: content type {r.headers.get('content-type')!r}")
    pairs = ordered(r.body)
    c.equal([k for k, _ in pairs], ["summary", "hands"], f"{what}: top-level keys in order")
    doc = r.json()
    if hero is None:
        c.equal(doc["summary"], None, f"{what}: summary without a hero")
    else:
        summary_pairs = dict(pairs)["summary"]
        c.equal([k for k, _ in summary_pairs], SUMMARY_KEYS, f"{what}: summary keys in order")
        s = doc["summary"]
        c.equal((s["hero"], s["total_hands"], s["hero_hands"]), (hero, total, hero_hands),
                f"{what}: summary hero and counts")
        c.check(s["exported_at"].endswith("+00:00") and len(s["exported_at"]) == 25,
                f"{what}: exported_at {s['exported_at']!r}")
        c.equal(s["total_net_dollars"], round(s["total_net_cents"] / 100, 2),
                f"{what}: total_net_dollars")
    c.check(isinstance(doc["hands"], list), f"{what}: hands is an array")
    c.equal(len(doc["hands"]), total, f"{what}: hand records")
    return doc


def test_empty_database():
    """No hands at all: the exports answer their empty forms; the statistics table needs a
    configured hero."""
    with Server(SERVER) as srv:
        check_full_json(srv.get("/api/export/full.json"), "empty, no hero", None, 0, 0)
        r = srv.get("/api/export/hands.csv")
        check_download(r, "feltwise-hands.csv", "empty hands.csv")
        c.equal(csv_rows(r.body), [HANDS_CSV_HEADER], "empty hands.csv: header row only")
        r = srv.get("/api/export/stats.csv")
        c.equal((r.status, r.json()), (404, {"detail": "no hero hands"}),
                "stats.csv without a hero")

        c.equal(srv.put("/api/settings", {"hero_name": "Alice"}).status, 200, "set the hero")
        check_full_json(srv.get("/api/export/full.json"), "empty, hero set", "Alice", 0, 0)
        r = srv.get("/api/export/stats.csv")
        check_download(r, "feltwise-stats.csv", "empty stats.csv")
        rows = csv_rows(r.body)
        c.equal(rows[0], STATS_CSV_HEADER, "empty stats.csv: header")
        c.equal(rows[1:], ["Alice (hero),0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0"],
                "empty stats.csv: the hero's all-zero row only")


def test_exports_and_delete(work):
    """Generated hands in the database: the exports agree with the command-line tool byte for
    byte, with the hero found from the hands and with a configured one; deleting empties the
    store and the cache but keeps the settings; a failed deletion keeps both."""
    n = 240
    hh = os.path.join(work, "hh-small")
    generate_hands(CLI, hh, n, seed=11)
    home = tempfile.mkdtemp(prefix="feltwise-data-", dir=work)
    db = os.path.join(home, ".feltwise", "feltwise.db")
    import_into(CLI, db, hh)
    with Server(SERVER, home=home) as srv:
        # The hero comes from the hands ("Hero", the generator's owner).
        r = srv.get("/api/export/hands.csv")
        check_download(r, "feltwise-hands.csv", "hands.csv")
        rows = csv_rows(r.body)
        c.equal(rows[0], HANDS_CSV_HEADER, "hands.csv: header")
        c.equal(len(rows) - 1, n, "hands.csv: one row per hand")
        c.check(all(row.split(",")[6] != "" for row in rows[1:]),
                "hands.csv: the found hero's position on every row")
        c.equal(r.body, cli_export("hands-csv", db), "hands.csv equals feltwise-cli export")

        r = srv.get("/api/export/stats.csv")
        check_download(r, "feltwise-stats.csv", "stats.csv")
        rows = csv_rows(r.body)
        c.equal(rows[0], STATS_CSV_HEADER, "stats.csv: header")
        c.check(rows[1].startswith(f"Hero (hero),{n},"), f"stats.csv: hero row {rows[1]!r}")
        cli_rows = cli_export("stats-csv", db).decode("utf-8").split("\r\n")
        # Opponents with equal hand counts have no defined order: compare as sets.
        c.equal(rows[:2], cli_rows[:2], "stats.csv: header and hero row equal the CLI's")
        c.equal(sorted(rows), sorted(cli_rows[:-1]), "stats.csv: the CLI's rows")

        doc = check_full_json(srv.get("/api/export/full.json"), "full.json", "Hero", n, n)
        c.equal(doc["hands"], json.loads(cli_export("json", db)),
                "full.json hands equal feltwise-cli export json")
        c.equal([h["hand_id"] for h in doc["hands"]], [row.split(",")[0] for row in rows_of(srv)],
                "full.json lists the hands in the hands table's order")

        # A configured hero who is one of the opponents: his side of every hand.
        villain = next(line.split(",")[0] for line in rows[2:])
        c.equal(srv.put("/api/settings", {"hero_name": villain}).status, 200, "set the hero")
        r = srv.get("/api/export/hands.csv")
        c.equal(r.body, cli_export("hands-csv", db, hero=villain),
                "hands.csv for a configured hero equals feltwise-cli export --hero")
        r = srv.get("/api/export/stats.csv")
        c.check(r.body.decode().split("\r\n")[1].startswith(f"{villain} (hero),"),
                "stats.csv: the configured hero's row first")
        doc = check_full_json(srv.get("/api/export/full.json"), "full.json, configured hero",
                              villain, n, sum(1 for h in doc["hands"]
                                              if any(s["player"] == villain for s in h["seats"])))

        # Hands another process stores join the loaded cache at its next use.
        extra = 20
        hh_extra = os.path.join(work, "hh-extra")
        generate_hands(CLI, hh_extra, extra, seed=12)
        import_into(CLI, db, hh_extra)
        c.equal(srv.get("/api/onboarding").json()["hand_count"], n + extra, "extra hands stored")
        c.equal(len(srv.get("/api/export/full.json").json()["hands"]), n + extra,
                "hands another process stored join the cache")

        # A deletion that meets a database another program holds fails with 503, saying so,
        # and leaves store and cache.
        lock = sqlite3.connect(db, timeout=30, isolation_level=None)
        lock.execute("BEGIN EXCLUSIVE")
        try:
            r = srv.delete("/api/data/hands")
        finally:
            lock.execute("ROLLBACK")
            lock.close()
        c.equal(r.status, 503, "delete on a locked database")
        c.check("busy" in r.json()["detail"] and "try again" in r.json()["detail"],
                f"delete on a locked database: the detail says why ({r.json()})")
        c.equal(srv.get("/api/onboarding").json()["hand_count"], n + extra,
                "failed delete keeps the stored hands")
        st = srv.get("/api/sync/status").json()  # never loads the cache
        c.equal((st["cache_loaded"], st["cache_count"]), (True, n + extra),
                "failed delete keeps the cache")

        # Deleting: settings stay, store and cache are empty.
        c.equal(srv.put("/api/settings", {"hero_name": "Hero", "skill_level": "advanced"}).status,
                200, "set the hero and skill level")
        settings = srv.get("/api/settings").json()
        c.equal(srv.get("/api/summary").json()["hands"], n + extra, "summary before delete")
        r = srv.delete("/api/data/hands")
        c.equal((r.status, ordered(r.body)), (200, [("deleted", n + extra)]),
                "delete answers the number of stored hands")
        onboarding = srv.get("/api/onboarding").json()
        c.equal(onboarding["hand_count"], 0, "onboarding hand_count after delete")
        c.equal(onboarding["hero_name"], "Hero", "onboarding hero after delete")
        c.equal(srv.get("/api/settings").json(), settings, "settings unchanged by delete")
        c.equal(srv.get("/api/summary").json()["hands"], 0, "summary after delete sees no hands")
        c.equal(srv.get("/api/winnings").json(), [], "winnings after delete")
        c.equal(srv.get("/api/opponents?min_hands=1").json(), [], "opponents after delete")
        check_full_json(srv.get("/api/export/full.json"), "full.json after delete", "Hero", 0, 0)
        c.equal(csv_rows(srv.get("/api/export/hands.csv").body), [HANDS_CSV_HEADER],
                "hands.csv after delete")
        r = srv.delete("/api/data/hands")
        c.equal((r.status, r.json()), (200, {"deleted": 0}), "second delete deletes nothing")


def test_large_export(work):
    """Fifty thousand hands stream out whole, also with several downloads at once."""
    n = 50000
    hh = os.path.join(work, "hh-large")
    generate_hands(CLI, hh, n, seed=23)
    home = tempfile.mkdtemp(prefix="feltwise-data-", dir=work)
    import_into(CLI, os.path.join(home, ".feltwise", "feltwise.db"), hh)
    with Server(SERVER, home=home) as srv:
        results = {}

        def fetch(path):
            results[path] = srv.get(path, timeout=300)

        paths = ["/api/export/hands.csv", "/api/export/stats.csv", "/api/export/full.json"]
        threads = [threading.Thread(target=fetch, args=(p,)) for p in paths]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        r = results["/api/export/hands.csv"]
        c.equal(r.status, 200, "large hands.csv: status")
        rows = csv_rows(r.body)
        c.equal(len(rows) - 1, n, "large hands.csv: one row per hand")
        c.equal(len(set(row.split(",")[0] for row in rows[1:])), n, "large hands.csv: distinct ids")
        r = results["/api/export/stats.csv"]
        c.equal(r.status, 200, "large stats.csv: status")
        c.check(csv_rows(r.body)[1].startswith(f"Hero (hero),{n},"), "large stats.csv: hero row")
        r = results["/api/export/full.json"]
        c.equal(r.status, 200, "large full.json: status")
        doc = r.json()
        c.equal((doc["summary"]["total_hands"], len(doc["hands"])), (n, n),
                "large full.json: summary and records")


def main():
    with tempfile.TemporaryDirectory(prefix="feltwise-data-test-") as work:
        test_empty_database()
        test_exports_and_delete(work)
        test_large_export(work)
    c.done()


if __name__ == "__main__":
    main()

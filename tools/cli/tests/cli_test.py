#!/usr/bin/env python3
"""feltwise-cli from the outside: every command's --help, its one-line errors with a non-zero
exit, and JSON on standard output (parse of real and generated files, gen's summary, import's
counts)."""
import datetime
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest
import zoneinfo

CLI = sys.argv.pop(1)
CORPUS = sys.argv.pop(1)
CASHOUT = os.path.join(CORPUS, "pokerstars", "Flop", "2025-NL-6max-USD-0.05-0.10.cashout.txt")

HAND_KEYS = ["hand_id", "variant", "sb_cents", "bb_cents", "currency", "datetime_et", "table",
             "max_seats", "button_seat", "seats", "hero", "hero_cards", "posts", "antes",
             "actions", "board", "board2", "run_twice", "streets_dealt", "showdown_players",
             "shown_cards", "all_in_players", "collected_cents", "returned_cents",
             "total_pot_cents", "rake_cents"]


def run(*args, **env_extra):
    env = dict(os.environ, FELTWISE_LOG_LEVEL="WARNING", **env_extra)
    return subprocess.run([CLI, *args], capture_output=True, text=True, env=env, timeout=120)


def gen(out, hands, seed=11, tables=3):
    g = run("gen", "--seed", str(seed), "--hands", str(hands), "--tables", str(tables),
            "--out", out)
    assert g.returncode == 0, g.stderr
    return json.loads(g.stdout)


def stored_hands(db):
    con = sqlite3.connect(db)
    try:
        return con.execute("SELECT count(*) FROM hands").fetchone()[0]
    finally:
        con.close()


class Help(unittest.TestCase):
    def test_every_command_has_help(self):
        for args in (["--help"], ["parse", "--help"], ["gen", "--help"], ["import", "--help"]):
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("usage", r.stdout)


class BadInput(unittest.TestCase):
    CASES = [
        ([], "no command"),
        (["frobnicate"], "unknown command"),
        (["parse"], "no files"),
        (["parse", "/nonexistent/hh.txt"], "missing file"),
        (["parse", "/tmp"], "a folder"),
        (["parse", "--format", "xml", CASHOUT], "unknown format"),
        (["parse", "--format"], "format without value"),
        (["parse", "--bogus", CASHOUT], "unknown option"),
        (["gen", "--hands", "10", "--out", "/tmp/x"], "no seed"),
        (["gen", "--seed", "x", "--hands", "10", "--out", "/tmp/x"], "seed not a number"),
        (["gen", "--seed", "1", "--hands", "-5", "--out", "/tmp/x"], "negative hands"),
        (["gen", "--seed", "1", "--hands", "10"], "no out"),
        (["gen", "--seed", "1", "--hands", "10", "--every", "2", "--out", "/tmp/x"],
         "every without live"),
        (["gen", "--live", "--seed", "1", "--every", "soon", "--out", "/tmp/x"], "every not a number"),
        (["import"], "import without paths"),
        (["import", "--db"], "db without value"),
        (["import", "--bogus", CASHOUT], "import unknown option"),
        (["import", "--batch-hands", "0", CASHOUT], "batch of no hands"),
        (["import", "/nonexistent/hh.txt"], "import missing path"),
        (["import", "--db", "/nonexistent/dir/f.db", CASHOUT], "db folder missing"),
        (["import", "--db", "/tmp", CASHOUT], "db is a folder"),
    ]

    def test_one_line_error_and_non_zero_exit(self):
        for args, why in self.CASES:
            with self.subTest(why=why):
                r = run(*args)
                self.assertNotEqual(r.returncode, 0)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                if args[:1] == ["import"]:
                    self.assertEqual(r.returncode, 2, r.stderr)


class Parse(unittest.TestCase):
    def test_json_records_of_a_real_file(self):
        r = run("parse", CASHOUT)
        self.assertEqual(r.returncode, 0, r.stderr)
        hands = json.loads(r.stdout)
        self.assertEqual(len(hands), 1)
        h = hands[0]
        self.assertEqual(list(h.keys()), HAND_KEYS)
        self.assertEqual(h["hand_id"], "257180854570")
        self.assertEqual(list(h["seats"][0].keys()), ["seat_no", "player", "stack_cents"])
        self.assertEqual(list(h["actions"][0].keys()),
                         ["street", "player", "type", "amount_cents", "to_cents", "all_in"])
        self.assertEqual(h["streets_dealt"], ["flop", "river", "turn"])
        self.assertEqual(h["collected_cents"], {"Player1": 2596, "Player3": 2277})
        self.assertEqual(h["returned_cents"], {"Player3": 326})

    def test_summary_of_generated_files(self):
        with tempfile.TemporaryDirectory() as out:
            g = run("gen", "--seed", "11", "--hands", "300", "--tables", "3", "--hero", "Me",
                    "--out", out)
            self.assertEqual(g.returncode, 0, g.stderr)
            made = json.loads(g.stdout)
            self.assertEqual(made["hands"], 300)
            files = sorted(os.path.join(out, f) for f in os.listdir(out))
            self.assertEqual(len(files), made["files"])
            r = run("parse", "--format", "summary", *files)
            self.assertEqual(r.returncode, 0, r.stderr)
            summary = json.loads(r.stdout)
            self.assertEqual(list(summary.keys()), ["files", "hands", "bytes", "seconds"])
            self.assertEqual(summary["files"], len(files))
            self.assertEqual(summary["hands"], 300)
            self.assertEqual(summary["bytes"], sum(os.path.getsize(f) for f in files))
            full = json.loads(run("parse", *files).stdout)
            self.assertEqual(len(full), 300)
            self.assertTrue(all(h["hero"] == "Me" for h in full))


    def test_live_table_appends_hands_stamped_now(self):
        with tempfile.TemporaryDirectory() as out:
            g = run("gen", "--live", "--seed", "5", "--every", "0", "--hands", "4", "--hero", "Me",
                    "--out", out)
            self.assertEqual(g.returncode, 0, g.stderr)
            started, done = [json.loads(line) for line in g.stdout.splitlines()]
            self.assertEqual(os.listdir(out), [os.path.basename(started["file"])])
            self.assertEqual((done["files"], done["hands"]), (1, 4))
            self.assertEqual(done["bytes"], os.path.getsize(started["file"]))
            hands = json.loads(run("parse", started["file"]).stdout)
            self.assertEqual(len(hands), 4)
            self.assertTrue(all(h["hero"] == "Me" for h in hands))
            ids = [int(h["hand_id"]) for h in hands]
            self.assertEqual(ids, sorted(set(ids)), "hand numbers rise")
            # Stamped now, in the client's Eastern-Time wall clock.
            stamp = datetime.datetime.strptime(hands[0]["datetime_et"], "%Y/%m/%d %H:%M:%S ET")
            now = datetime.datetime.now(zoneinfo.ZoneInfo("America/New_York")).replace(tzinfo=None)
            self.assertLess(abs((now - stamp).total_seconds()), 120, stamp)


class Import(unittest.TestCase):
    KEYS = ["files", "parsed", "inserted", "skipped", "not_imported"]

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_counts_and_idempotent_second_import(self):
        # Folders are entered recursively and give only their ".txt" files; a file named on
        # the command line counts whatever its name.
        hh = os.path.join(self.tmp, "hh")
        made = gen(os.path.join(hh, "deep", "er"), 300)
        shutil.copy(CASHOUT, os.path.join(hh, "cashout.log"))  # not .txt: left out
        named = os.path.join(self.tmp, "cashout.hist")
        shutil.copy(CASHOUT, named)
        db = os.path.join(self.tmp, "f.db")
        r = run("import", "--db", db, hh, named)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")  # not a terminal: no progress
        first = json.loads(r.stdout)
        self.assertEqual(list(first.keys()), self.KEYS)
        self.assertEqual(first, {"files": made["files"] + 1, "parsed": 301, "inserted": 301,
                                 "skipped": 0, "not_imported": {}})
        again = json.loads(run("import", f"--db={db}", "--batch-hands=7", hh, named).stdout)
        self.assertEqual(again, {"files": made["files"] + 1, "parsed": 301, "inserted": 0,
                                 "skipped": 301, "not_imported": {}})
        self.assertEqual(stored_hands(db), 301)

    def test_default_database_in_home(self):
        home = os.path.join(self.tmp, "home")
        os.mkdir(home)
        r = run("import", CASHOUT, HOME=home)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(r.stdout)["inserted"], 1)
        self.assertEqual(stored_hands(os.path.join(home, ".feltwise", "feltwise.db")), 1)

    def test_database_that_is_not_one(self):
        db = os.path.join(self.tmp, "junk.db")
        with open(db, "wb") as f:
            f.write(b"not a database" * 100)
        r = run("import", "--db", db, CASHOUT)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, "")
        self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
        with open(db, "rb") as f:
            self.assertEqual(f.read(), b"not a database" * 100)


if __name__ == "__main__":
    unittest.main()

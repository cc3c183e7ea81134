#!/usr/bin/env python3
"""feltwise-cli sessions from the outside: on generated histories (Eastern and bracketed
Central-European stamps), the sessions match an independent bucketing of the parsed hands;
the default hero, another player, an unknown name, the database input, --help, and one-line
errors with exit 2."""
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv.pop(1)
# A private home: without --db and files, commands read HOME/.feltwise/feltwise.db.
HOME = tempfile.mkdtemp(prefix="feltwise-cli-home-")

SESSION_KEYS = ["index", "started", "ended", "hands", "net_cents", "bb_per_100", "currency"]
GAP = datetime.timedelta(minutes=45)
# The two stamp forms the generator writes: "2025/08/02 5:24:53 ET" and
# "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]"; the Eastern time is the one read.
STAMP = re.compile(r"^(?:\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{2}:\d{2} [A-Za-z]+ \[)?"
                   r"(\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{2}:\d{2}) ET\]?$")


def run(*args):
    env = dict(os.environ, FELTWISE_LOG_LEVEL="WARNING", HOME=HOME)
    return subprocess.run([CLI, *args], capture_output=True, text=True, env=env, timeout=300)


def ok_json(*args):
    r = run(*args)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


def eastern_time(stamp):
    m = STAMP.match(stamp)
    assert m, "the generator wrote an unexpected stamp: " + stamp
    return datetime.datetime.strptime(m.group(1), "%Y/%m/%d %H:%M:%S")


def expected_sessions(hands, player):
    """(hands, started, ended) of each session of `player`: his hands in numeric id order,
    split where a hand comes more than 45 minutes after the previous one."""
    mine = sorted((h for h in hands if any(s["player"] == player for s in h["seats"])),
                  key=lambda h: int(h["hand_id"]))
    buckets, last = [], None
    for h in mine:
        t = eastern_time(h["datetime_et"])
        if last is None or t - last > GAP:
            buckets.append([])
        buckets[-1].append(h)
        last = t
    return [(len(b), b[0]["datetime_et"], b[-1]["datetime_et"]) for b in buckets]


class Sessions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.hh = os.path.join(cls.tmp, "hh")
        # Seed 7 gives tables of both stamp forms and several gaps of more than 45 minutes.
        g = run("gen", "--seed", "7", "--hands", "600", "--tables", "2", "--hero", "Me",
                "--out", cls.hh)
        assert g.returncode == 0, g.stderr
        files = sorted(os.path.join(cls.hh, f) for f in os.listdir(cls.hh))
        cls.hands = ok_json("parse", *files)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def check_shape(self, sessions):
        for i, s in enumerate(sessions, start=1):
            self.assertEqual(list(s.keys()), SESSION_KEYS)
            self.assertEqual(s["index"], i)
            self.assertIsInstance(s["net_cents"], int)
            self.assertIsInstance(s["bb_per_100"], float)
            self.assertEqual(s["bb_per_100"], round(s["bb_per_100"], 1))

    def test_sessions_of_the_hero_follow_the_gap_rule(self):
        stamps = [h["datetime_et"] for h in self.hands]
        self.assertTrue(any("CET [" in s for s in stamps))
        self.assertTrue(any(s.endswith(" ET") and "[" not in s for s in stamps))
        sessions = ok_json("sessions", self.hh)
        self.check_shape(sessions)
        want = expected_sessions(self.hands, "Me")
        self.assertGreater(len(want), 1)
        self.assertEqual([(s["hands"], s["started"], s["ended"]) for s in sessions], want)
        self.assertEqual(sum(s["hands"] for s in sessions), 600)
        self.assertTrue(any(s["net_cents"] != 0 for s in sessions))

    def test_default_hero_is_the_owner_of_the_histories(self):
        default = run("sessions", self.hh).stdout
        self.assertEqual(default, run("sessions", "--hero", "Me", self.hh).stdout)
        self.assertEqual(default, run("sessions", "--hero=Me", self.hh).stdout)

    def test_another_player_and_an_unknown_name(self):
        counts = {}
        for h in self.hands:
            for s in h["seats"]:
                counts[s["player"]] = counts.get(s["player"], 0) + 1
        regular = max((p for p in counts if p != "Me"), key=lambda p: counts[p])
        sessions = ok_json("sessions", "--hero", regular, self.hh)
        self.check_shape(sessions)
        self.assertEqual([(s["hands"], s["started"], s["ended"]) for s in sessions],
                         expected_sessions(self.hands, regular))
        r = run("sessions", "--hero", "Nobody At These Tables", self.hh)
        self.assertEqual(r.returncode, 2, r.stdout)
        self.assertEqual(r.stdout, "")
        self.assertIn("no player 'Nobody At These Tables' in the hands; closest: ", r.stderr)

    def test_the_database_gives_the_same_sessions(self):
        db = os.path.join(self.tmp, "f.db")
        r = run("import", "--db", db, self.hh)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(run("sessions", "--db", db).stdout, run("sessions", self.hh).stdout)

    def test_help(self):
        r = run("sessions", "--help")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("usage: feltwise-cli sessions", r.stdout)
        self.assertIn("--db PATH", r.stdout)

    def test_bad_input_is_a_one_line_error(self):
        cases = [
            ([], "no input"),
            (["--hero"], "hero without a name"),
            (["--hero=", self.hh], "empty hero"),
            (["--bogus", self.hh], "unknown option"),
            (["/nonexistent/hh.txt"], "missing file"),
            (["--db"], "db without a path"),
            (["--db", "/nonexistent/f.db"], "missing database"),
            (["--db", os.path.join(self.tmp, "x.db"), self.hh], "database and files"),
        ]
        for args, why in cases:
            with self.subTest(why=why):
                r = run("sessions", *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertTrue(lines[0].startswith("feltwise-cli sessions: "), r.stderr)


if __name__ == "__main__":
    unittest.main()

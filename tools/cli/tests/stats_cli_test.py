#!/usr/bin/env python3
"""feltwise-cli stats and opponents from the outside: the same figures from files and from the
database they were imported into, the record's key order, --min-hands, and the one-line errors
of bad input."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv.pop(1)
# A private home: without --db and files, commands read HOME/.feltwise/feltwise.db.
HOME = tempfile.mkdtemp(prefix="feltwise-cli-home-")

STATS_KEYS_HEAD = ["player", "hands", "net_cents", "vpip_pct", "pfr_pct", "three_bet_pct"]


def run(*args):
    env = dict(os.environ, FELTWISE_LOG_LEVEL="WARNING", HOME=HOME)
    return subprocess.run([CLI, *args], capture_output=True, text=True, env=env, timeout=120)


def run_raw(*args):
    """Like run, with standard output as sent (CR LF kept)."""
    env = dict(os.environ, FELTWISE_LOG_LEVEL="WARNING", HOME=HOME)
    r = subprocess.run([CLI, *args], capture_output=True, env=env, timeout=120)
    return r.returncode, r.stdout.decode("utf-8")


class StatsCommands(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.hh = os.path.join(cls.tmp.name, "hh")
        cls.db = os.path.join(cls.tmp.name, "f.db")
        g = run("gen", "--seed", "4", "--hands", "1500", "--out", cls.hh)
        assert g.returncode == 0, g.stderr
        i = run("import", "--db", cls.db, cls.hh)
        assert i.returncode == 0, i.stderr

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_stats_from_files_and_database_agree(self):
        from_files = run("stats", "--player", "Hero", self.hh)
        from_db = run("stats", "--player=Hero", "--db", self.db)
        self.assertEqual(from_files.returncode, 0, from_files.stderr)
        self.assertEqual(from_db.returncode, 0, from_db.stderr)
        record = json.loads(from_files.stdout, object_pairs_hook=list)
        self.assertEqual([k for k, _ in record][:6], STATS_KEYS_HEAD)
        self.assertEqual(len(record), 42)
        self.assertEqual(from_files.stdout, from_db.stdout)
        stats = dict(record)
        self.assertEqual(stats["hands"], 1500)
        self.assertGreater(stats["vpip_n"], 0)
        self.assertIsInstance(stats["vpip_pct"], float)

    def test_unknown_player_is_an_error_naming_the_closest(self):
        # Names are as stored: "hero" is nobody here, and the message offers "Hero" first.
        for args in (["stats", "--player", "hero"], ["detail", "--player=hero"],
                     ["sessions", "--hero", "hero"], ["export", "stats-csv", "--hero", "hero"],
                     ["stats", "--player", "hero", "--currency", "usd"]):
            with self.subTest(args=args):
                r = run(*args, "--db", self.db)
                self.assertEqual(r.returncode, 2, r.stdout)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
                self.assertTrue(r.stderr.startswith(
                    "feltwise-cli " + args[0] + ": no player 'hero' in the hands; closest: 'Hero'"),
                    r.stderr)
                self.assertEqual(r.stderr.count("'"), 2 + 2 * 3, r.stderr)  # three names
        r = run("stats", "--player", "Nobody Here", "--db", self.db)
        self.assertEqual(r.returncode, 2)
        self.assertIn("no player 'Nobody Here' in the hands; closest: ", r.stderr)

    def test_opponents_busiest_first_and_min_hands(self):
        everyone = json.loads(run("opponents", "--db", self.db).stdout)
        busy = json.loads(run("opponents", "--min-hands", "100", "--db", self.db).stdout)
        self.assertTrue(everyone)
        self.assertNotIn("Hero", [o["player"] for o in everyone])
        counts = [o["hands"] for o in everyone]
        self.assertEqual(counts, sorted(counts, reverse=True))
        self.assertEqual(busy, [o for o in everyone if o["hands"] >= 100])
        self.assertLess(len(busy), len(everyone))
        # Each opponent's record is the one `stats` gives for him.
        top = everyone[0]
        alone = json.loads(run("stats", "--player", top["player"], "--db", self.db).stdout)
        self.assertEqual(alone, top)

    def test_detail_matches_stats(self):
        r = run("detail", "--player", "Hero", "--db", self.db)
        self.assertEqual(r.returncode, 0, r.stderr)
        detail = json.loads(r.stdout, object_pairs_hook=list)
        self.assertEqual([k for k, _ in detail],
                         ["player", "overall", "by_position", "by_street", "steals"])
        detail = json.loads(r.stdout)
        stats = json.loads(run("stats", "--player", "Hero", "--db", self.db).stdout)
        self.assertEqual(detail["overall"]["hands"], stats["hands"])
        self.assertEqual(detail["overall"]["bb_100"], stats["bb_100"])
        self.assertLessEqual(sum(row["hands"] for row in detail["by_position"]), stats["hands"])
        self.assertEqual(list(detail["by_street"]), ["preflop", "flop", "turn", "river"])
        r = run("detail", "--db", self.db)
        self.assertEqual(r.returncode, 2)
        self.assertIn("--player NAME is required", r.stderr)

    def test_exports(self):
        code, csv = run_raw("export", "hands-csv", "--db", self.db)
        self.assertEqual(code, 0)
        rows = csv.split("\r\n")
        self.assertEqual(rows[-1], "")  # every row ends with CR LF
        self.assertEqual(len(rows) - 2, 1500)
        self.assertTrue(rows[0].startswith("hand_id,datetime_et,table,variant,"))
        self.assertNotIn("\n", "".join(rows))
        self.assertEqual(run_raw("export", "hands-csv", "--hero", "Hero", self.hh)[1], csv)

        stats = run_raw("export", "stats-csv", "--db", self.db)[1].split("\r\n")
        self.assertTrue(stats[1].startswith("Hero (hero),1500,"))
        opponents = json.loads(run("opponents", "--db", self.db).stdout)
        self.assertEqual(len(stats) - 3, len(opponents))

        records = json.loads(run("export", "json", "--db", self.db).stdout)
        self.assertEqual(len(records), 1500)
        files = sorted(os.path.join(d, f) for d, _, fs in os.walk(self.hh) for f in fs)
        parsed = json.loads(run("parse", *files).stdout)
        self.assertEqual(sorted(records, key=lambda r: int(r["hand_id"])),
                         sorted(parsed, key=lambda r: int(r["hand_id"])))
        for args, message in [(["export", "--db", self.db], "which export?"),
                              (["export", "pdf", "--db", self.db], "unknown export 'pdf'"),
                              (["export", "json"], "no database at " + HOME)]:
            r = run(*args)
            self.assertEqual(r.returncode, 2, args)
            self.assertIn(message, r.stderr)

    def test_the_users_database_without_db_or_files(self):
        # An import without --db writes HOME/.feltwise/feltwise.db; the other commands then read
        # it when given neither --db nor files. Without FELTWISE_LOG_LEVEL, only warnings log.
        home = os.path.join(self.tmp.name, "home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if k != "FELTWISE_LOG_LEVEL"}
        env["HOME"] = home

        def cli(*args):
            return subprocess.run([CLI, *args], capture_output=True, text=True, env=env,
                                  timeout=120)
        imported = cli("import", self.hh)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertEqual(imported.stderr, "")
        self.assertTrue(os.path.isfile(os.path.join(home, ".feltwise", "feltwise.db")))
        for args in (["stats", "--player", "Hero"], ["opponents"], ["sessions"],
                     ["detail", "--player", "Hero"], ["export", "json"]):
            with self.subTest(args=args):
                own = cli(*args)
                self.assertEqual(own.returncode, 0, own.stderr)
                self.assertEqual(own.stderr, "")
                self.assertEqual(own.stdout, cli(*args, "--db", self.db).stdout)

    def test_bad_input(self):
        cases = [
            (["stats", "--db", self.db], "--player NAME is required"),
            (["stats", "--player"], "--player needs a value"),
            (["stats", "--player=", "--db", self.db], "--player needs a name"),
            (["stats", "--player", "Hero"], "no database at " + HOME),
            (["stats", "--player", "Hero", "--db", self.db, self.hh], "not both"),
            (["stats", "--player", "Hero", "/nonexistent/folder"], "no such file or folder"),
            (["stats", "--player", "Hero", "--db", "/nonexistent/f.db"], "no such database"),
            (["stats", "--player", "Hero", "--frobnicate"], "unknown option"),
            (["opponents", "--min-hands", "x", "--db", self.db], "--min-hands needs a whole number"),
            (["opponents", "--min-hands", "-2", "--db", self.db], "--min-hands needs a whole number"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stdout)
                self.assertEqual(r.stdout, "")
                self.assertIn(message, r.stderr)
                self.assertTrue(r.stderr.startswith("feltwise-cli " + args[0] + ": "), r.stderr)
        bad_db = os.path.join(self.tmp.name, "not-a-db")
        with open(bad_db, "w") as f:
            f.write("this is not a database, " * 100)
        r = run("stats", "--player", "Hero", "--db", bad_db)
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot read database", r.stderr)


# Heads-up hands at 5/10 cents with Hero in the big blind: in "win" Jörg limps, Hero bets the
# flop and takes the pot (he nets 8, his rake share 1); in "fold" Hero folds to a raise (-10).
HAND = """PokerStars Hand #{id}: Hold'em No Limit ({sign}0.05/{sign}0.10 {currency}) - 2026/06/25 20:0{id_digit}:00 ET
Table 'Wezen' 6-max Seat #1 is the button
Seat 1: J\u00f6rg ({sign}10 in chips)
Seat 3: Hero ({sign}10 in chips)
J\u00f6rg: posts small blind {sign}0.05
Hero: posts big blind {sign}0.10
*** HOLE CARDS ***
{play}
*** SUMMARY ***
Total pot {sign}0.20 | Rake {sign}{rake}


"""
WIN = """Dealt to Hero [Ah Kd]
J\u00f6rg: calls {sign}0.05
Hero: checks
*** FLOP *** [Qh 7d 2s]
Hero: bets {sign}0.20
J\u00f6rg: folds
Uncalled bet ({sign}0.20) returned to Hero
Hero collected {sign}0.18 from pot"""
FOLD = """Dealt to Hero [7c 2d]
J\u00f6rg: raises {sign}0.20 to {sign}0.30
Hero: folds
Uncalled bet ({sign}0.20) returned to J\u00f6rg
J\u00f6rg collected {sign}0.20 from pot"""


def hand(hand_id, currency, play):
    sign = "$" if currency == "USD" else "\u20ac"
    body = (WIN if play == "win" else FOLD).format(sign=sign)
    return HAND.format(id=hand_id, id_digit=hand_id % 10, sign=sign, currency=currency,
                       play=body, rake="0.02" if play == "win" else "0")


class MixedCurrencies(unittest.TestCase):
    """Two dollar hands (Hero +8 and -10) and one euro hand (Hero +8): money is summed per
    currency, never across them."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.hh = os.path.join(cls.tmp.name, "mixed.txt")
        with open(cls.hh, "w", encoding="utf-8") as f:
            f.write(hand(1, "USD", "win") + hand(2, "EUR", "win") + hand(3, "USD", "fold"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def stats(self, *args):
        r = run("stats", "--player", "Hero", *args, self.hh)
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout, object_pairs_hook=list)

    def test_without_a_currency_the_money_is_per_currency(self):
        record = self.stats()
        keys = [k for k, _ in record]
        for plain in ("net_cents", "total_rake_cents", "rake_per_hand_cents"):
            self.assertNotIn(plain, keys)
        self.assertEqual(len(keys), 42)
        self.assertEqual(keys[-3:], ["net_cents_by_currency", "total_rake_cents_by_currency",
                                     "rake_per_hand_cents_by_currency"])
        stats = dict(record)
        self.assertEqual(stats["hands"], 3)
        # Dollars first (two hands), each currency its own sum.
        self.assertEqual(stats["net_cents_by_currency"], [("USD", -2), ("EUR", 8)])
        self.assertEqual(stats["total_rake_cents_by_currency"], [("USD", 1), ("EUR", 1)])
        self.assertEqual(stats["rake_per_hand_cents_by_currency"], [("USD", 0.5), ("EUR", 1.0)])
        # The opponents' records and the sessions keep the money apart the same way.
        r = run("opponents", self.hh)
        self.assertEqual(r.returncode, 0, r.stderr)
        [jorg] = json.loads(r.stdout)
        self.assertEqual(jorg["net_cents_by_currency"], {"USD": 0, "EUR": -10})
        self.assertNotIn("net_cents", jorg)
        r = run("sessions", self.hh)
        self.assertEqual(r.returncode, 0, r.stderr)
        [session] = json.loads(r.stdout, object_pairs_hook=list)
        self.assertEqual([k for k, _ in session],
                         ["index", "started", "ended", "hands", "bb_per_100",
                          "net_cents_by_currency"])
        self.assertEqual(dict(session)["net_cents_by_currency"], [("USD", -2), ("EUR", 8)])

    def test_a_chosen_currency_restricts_every_figure(self):
        # bb_100 too: 80.0 of the euro hand, -10.0 of the dollar hands (20.0 over all three).
        for code, hands, net, rake, bb in (("eur", 1, 8, 1.0, 80.0), ("USD", 2, -2, 0.5, -10.0)):
            with self.subTest(code=code):
                record = self.stats("--currency", code)
                self.assertEqual([k for k, _ in record][:6], STATS_KEYS_HEAD)
                self.assertEqual(len(record), 42)
                stats = dict(record)
                self.assertEqual((stats["hands"], stats["net_cents"],
                                  stats["rake_per_hand_cents"], stats["bb_100"]),
                                 (hands, net, rake, bb))
                self.assertNotIn("net_cents_by_currency", stats)
                sessions = json.loads(run("sessions", "--currency=" + code, self.hh).stdout)
                self.assertEqual([(s["hands"], s["net_cents"]) for s in sessions], [(hands, net)])
                [jorg] = json.loads(run("opponents", "--currency", code, self.hh).stdout)
                self.assertEqual(jorg["hands"], hands)
                detail = json.loads(run("detail", "--player", "Hero", "--currency", code,
                                        self.hh).stdout)
                self.assertEqual(detail["overall"]["hands"], hands)
        # The statistics export keeps one currency's money: the hero's most-played.
        code, csv = run_raw("export", "stats-csv", self.hh)
        self.assertEqual(code, 0)
        self.assertTrue(csv.split("\r\n")[1].startswith("Hero (hero),3,"))
        self.assertTrue(csv.split("\r\n")[1].endswith(",-2"))
        r = run("stats", "--player", "Hero", "--currency", "", self.hh)
        self.assertEqual(r.returncode, 2)
        self.assertIn("--currency needs a currency code", r.stderr)


if __name__ == "__main__":
    unittest.main()

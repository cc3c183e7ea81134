#!/usr/bin/env python3
"""feltwise-cli from the outside: every command's --help, its one-line errors with a non-zero
exit, and JSON on standard output (parse of real and generated files, gen's summary)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CLI = sys.argv.pop(1)
CORPUS = sys.argv.pop(1)
CASHOUT = os.path.join(CORPUS, "pokerstars", "Flop", "2025-NL-6max-USD-0.05-0.10.cashout.txt")

HAND_KEYS = ["hand_id", "variant", "sb_cents", "bb_cents", "currency", "datetime_et", "table",
             "max_seats", "button_seat", "seats", "hero", "hero_cards", "posts", "antes",
             "actions", "board", "board2", "run_twice", "streets_dealt", "showdown_players",
             "shown_cards", "all_in_players", "collected_cents", "returned_cents",
             "total_pot_cents", "rake_cents"]


def run(*args):
    env = dict(os.environ, FELTWISE_LOG_LEVEL="WARNING")
    return subprocess.run([CLI, *args], capture_output=True, text=True, env=env, timeout=120)


class Help(unittest.TestCase):
    def test_every_command_has_help(self):
        for args in (["--help"], ["parse", "--help"], ["gen", "--help"]):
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
    ]

    def test_one_line_error_and_non_zero_exit(self):
        for args, why in self.CASES:
            with self.subTest(why=why):
                r = run(*args)
                self.assertNotEqual(r.returncode, 0)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, r.stderr)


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


if __name__ == "__main__":
    unittest.main()

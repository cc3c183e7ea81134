#!/usr/bin/env python3
"""feltwise-cli equity from the outside: the JSON of exact, tied and sampled cases, and a one-line
error with exit code 2 for every kind of bad input."""
import json
import subprocess
import sys
import unittest

CLI = sys.argv.pop(1)


def run(*args):
    return subprocess.run([CLI, "equity", *args], capture_output=True, text=True, timeout=60)


def shares(*args):
    r = run(*args)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


class Equity(unittest.TestCase):
    def test_help(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("usage: feltwise-cli equity", r.stdout)

    def test_flop_is_enumerated_exactly(self):
        # Ace-king suited against queens on 2c 7h Td: 245 of the 990 turn-and-river pairs win
        # (an ace or a king without a queen, two of them, or queen-jack for Broadway).
        out = shares("AsKs", "QdQc", "--board", "2c7hTd")
        self.assertEqual(list(out.keys()), ["board", "hands"])
        self.assertEqual(out["board"], ["2c", "7h", "Td"])
        self.assertEqual([list(h.keys()) for h in out["hands"]], [["hand", "equity"]] * 2)
        self.assertEqual([h["hand"] for h in out["hands"]], ["AsKs", "QdQc"])
        self.assertAlmostEqual(out["hands"][0]["equity"], 245 / 990, places=12)
        self.assertAlmostEqual(out["hands"][1]["equity"], 745 / 990, places=12)
        self.assertEqual(shares("AsKs", "QdQc", "--board=2c7hTd"), out)

    def test_ties_and_full_boards(self):
        out = shares("AhKh", "AdKd", "--board", "2c7s9dJcQh")
        self.assertEqual([h["equity"] for h in out["hands"]], [0.5, 0.5])
        out = shares("2c3d", "4h5s", "7c8d", "--board", "AsKsQsJsTs")
        for h in out["hands"]:
            self.assertAlmostEqual(h["equity"], 1 / 3, places=12)

    def test_preflop_is_sampled_the_same_way_every_run(self):
        first = shares("AhAs", "KdKc")
        self.assertEqual(first["board"], [])
        self.assertEqual(shares("AhAs", "KdKc"), first)
        aces = first["hands"][0]["equity"]
        self.assertAlmostEqual(aces, 0.82, delta=0.02)
        self.assertAlmostEqual(sum(h["equity"] for h in first["hands"]), 1.0, places=12)

    def test_bad_input(self):
        cases = [
            ([], "no hands"),
            (["AsKs"], "one hand"),
            (["AsKs", "--board", "2c7hTd"], "one hand and a board"),
            (["AsK", "QdQc"], "three characters"),
            (["AsKsQh", "QdQc"], "three cards"),
            (["AsKx", "QdQc"], "bad suit"),
            (["1sKs", "QdQc"], "bad rank"),
            (["asks", "QdQc"], "lower-case rank"),
            (["AsKs", "QdAs"], "card in two hands"),
            (["AsAs", "QdQc"], "card twice in a hand"),
            (["AsKs", "QdQc", "--board", "As7hTd"], "board card in a hand"),
            (["AsKs", "QdQc", "--board", "2c"], "board of one"),
            (["AsKs", "QdQc", "--board", "2c7h"], "board of two"),
            (["AsKs", "QdQc", "--board", "2c7hTd3s4s5s"], "board of six"),
            (["AsKs", "QdQc", "--board", "2c7hT"], "half a card"),
            (["AsKs", "QdQc", "--board"], "board without value"),
            (["AsKs", "QdQc", "--board", "2c7hTd", "--board", "2c7hTd"], "board twice"),
            (["AsKs", "QdQc", "--seed", "3"], "unknown option"),
        ]
        for args, why in cases:
            with self.subTest(why=why):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertTrue(lines[0].startswith("feltwise-cli equity: "), lines[0])


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""feltwise-cli import killed with SIGKILL in the middle: the database passes SQLite's
integrity check and holds exactly the batches committed before the kill, each whole.

With --batch-hands 1 every file is one batch, so after each kill the stored hands must be the
hands of the first k files in path order, for some k, and the seat rows must belong to exactly
those hands. The same import is killed several times, each run going on where the last one
stopped, and finally run to the end."""
import json
import os
import random
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

CLI = sys.argv.pop(1)

HANDS = 40000  # about 225 files; one run takes a few seconds with a commit per file
KILLS = 3
HAND_ID = re.compile(rb"PokerStars (?:Zoom )?Hand #(\d+):")


def count_hands(db):
    """Stored hands seen by a reader, or 0 before the tables exist."""
    try:
        with sqlite3.connect(db, timeout=5) as con:
            return con.execute("SELECT count(*) FROM hands").fetchone()[0]
    except sqlite3.OperationalError:
        return 0


class KilledImport(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.hh = os.path.join(self.tmp.name, "hh")
        self.db = os.path.join(self.tmp.name, "f.db")
        g = subprocess.run([CLI, "gen", "--seed", "21", "--hands", str(HANDS), "--out", self.hh],
                           capture_output=True, text=True, check=True)
        self.assertEqual(json.loads(g.stdout)["hands"], HANDS)
        # Hand ids per file, in the import's order (files sorted by path).
        self.files = []
        for name in sorted(os.listdir(self.hh)):
            with open(os.path.join(self.hh, name), "rb") as f:
                self.files.append([m.group(1).decode() for m in HAND_ID.finditer(f.read())])
        self.assertEqual(sum(len(ids) for ids in self.files), HANDS)

    def start(self):
        env = dict(os.environ, FELTWISE_LOG_LEVEL="WARNING")
        return subprocess.Popen([CLI, "import", "--db", self.db, "--batch-hands", "1", self.hh],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)

    def committed_files(self):
        """Checks the database after a kill; returns k, the number of whole files it holds."""
        with sqlite3.connect(self.db) as con:
            self.assertEqual(con.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
            self.assertEqual(con.execute("PRAGMA foreign_key_check").fetchall(), [])
            stored = {r[0] for r in con.execute("SELECT hand_id FROM hands")}
            seated = {r[0] for r in con.execute("SELECT DISTINCT hand_id FROM hand_players")}
        self.assertEqual(seated, stored)
        k, prefix = 0, set()
        while k < len(self.files) and len(prefix) < len(stored):
            prefix.update(self.files[k])
            k += 1
        missing, extra = prefix - stored, stored - prefix
        self.assertFalse(missing or extra, f"not the first {k} files whole: {len(missing)} of "
                         f"their hands missing, {len(extra)} others stored")
        return k

    def test_kill_leaves_whole_batches(self):
        rng = random.Random(7)
        done = 0
        for attempt in range(KILLS):
            with self.subTest(kill=attempt):
                before = count_hands(self.db)
                p = self.start()
                # Kill once the run has committed something of its own, after a short random
                # delay so that the kills land at different points of a batch.
                while p.poll() is None and count_hands(self.db) <= before:
                    time.sleep(0.005)
                time.sleep(rng.uniform(0, 0.05))
                p.kill()
                p.communicate()
                self.assertEqual(p.returncode, -signal.SIGKILL, "the import ended before the kill")
                k = self.committed_files()
                self.assertGreater(k, done)
                self.assertLess(k, len(self.files))
                done = k

        r = subprocess.run([CLI, "import", "--db", self.db, self.hh], capture_output=True,
                           text=True, env=dict(os.environ, FELTWISE_LOG_LEVEL="WARNING"))
        self.assertEqual(r.returncode, 0, r.stderr)
        result = json.loads(r.stdout)
        self.assertEqual(result["parsed"], HANDS)
        self.assertEqual(result["skipped"], sum(len(ids) for ids in self.files[:done]))
        self.assertEqual(result["inserted"], HANDS - result["skipped"])
        self.assertEqual(self.committed_files(), len(self.files))


if __name__ == "__main__":
    unittest.main()

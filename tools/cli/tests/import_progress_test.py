#!/usr/bin/env python3
"""feltwise-cli import's progress line, watched through a pseudo-terminal as a user's terminal
shows it. Over one large generated file with broken hands before, inside and after it, the
line is redrawn several times a second with growing counts while that one file is stored, and
each warning logged meanwhile takes a line of its own above the line; over many files in many
batches, it ends with the whole import's counts. Without a terminal, standard error holds the
warnings and nothing else."""
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

CLI = sys.argv.pop(1)

HANDS = 60000  # one file of about 70 MB: a few seconds to store
BROKEN = [b"PokerStars Hand #1: this header is broken\n", b"PokerStars Hand #2: so is this\n",
          b"PokerStars Hand #3: and this one\n"]
WARNING = re.compile(rb"\d\d:\d\d:\d\d WARNING feltwise\.parser \xe2\x80\x94 "
                     rb"unparseable hand header: [^\r\n]*")
BAR = re.compile(rb"import: (\d+)/(\d+) files  (\d+) hands  \d+ hands/s  \[([#.-]+)\] (\d+)%")
CLEAR = b"\r\x1b[K"  # back to the first column, erase the line
# The most a redraw may lag behind the one before; the line is meant to move every second.
MAX_GAP = 1.5


def screen(stream):
    """The lines a terminal shows after `stream`: a carriage return goes back to the first
    column, ESC [K erases to the end of the line, a line feed goes down a line, and any other
    byte is written over what is there."""
    lines, row, col, i = [bytearray()], 0, 0, 0
    while i < len(stream):
        if stream.startswith(b"\x1b[K", i):
            del lines[row][col:]
            i += 3
            continue
        b = stream[i]
        if b == ord("\r"):
            col = 0
        elif b == ord("\n"):
            row, col = row + 1, 0
            if row == len(lines):
                lines.append(bytearray())
        else:
            line = lines[row]
            line.extend(b" " * max(0, col + 1 - len(line)))
            line[col] = b
            col += 1
        i += 1
    return [bytes(line) for line in lines]


def environment():
    env = dict(os.environ)
    env.pop("FELTWISE_LOG_LEVEL", None)  # the tool's own default: warnings and errors
    return env


class ImportProgress(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        made = os.path.join(cls.tmp, "made")
        subprocess.run([CLI, "gen", "--seed", "5", "--hands", str(HANDS), "--tables", "1",
                        "--out", made], check=True, capture_output=True)
        texts = []
        for name in sorted(os.listdir(made)):
            with open(os.path.join(made, name), "rb") as f:
                texts.append(f.read().removeprefix(b"\xef\xbb\xbf").strip())  # some have a BOM
        cls.inputs = os.path.join(cls.tmp, "in")
        os.mkdir(cls.inputs)
        # In path order: a broken hand alone, a year of hands in one file with a broken hand
        # halfway, another broken hand alone.
        half = len(texts) // 2
        year = texts[:half] + [BROKEN[1]] + texts[half:]
        for name, text in (("a.txt", BROKEN[0]), ("b-year.txt", b"\n\n".join(year)),
                           ("c.txt", BROKEN[2])):
            with open(os.path.join(cls.inputs, name), "wb") as f:
                f.write(text + b"\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def import_on_terminal(self, db, *args):
        """Runs the import of `args` into the database `db` (a name in the test's folder) with
        standard error on a pseudo-terminal; returns its report and what the terminal
        received, as (seconds since the start, bytes) per read."""
        master, slave = pty.openpty()
        start = time.monotonic()
        p = subprocess.Popen([CLI, "import", "--db", os.path.join(self.tmp, db), *args],
                             stdout=subprocess.PIPE, stderr=slave, env=environment())
        os.close(slave)
        reads = []
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the other side closed
                break
            if not chunk:
                break
            reads.append((time.monotonic() - start, chunk))
        os.close(master)
        out, _ = p.communicate(timeout=300)
        stream = b"".join(chunk for _, chunk in reads)
        self.assertEqual(p.returncode, 0, stream[-2000:])
        return json.loads(out), reads

    def test_one_large_file(self):
        report, reads = self.import_on_terminal("tty.db", self.inputs)
        self.assertEqual(report, {"files": 3, "parsed": HANDS, "inserted": HANDS, "skipped": 0,
                                  "not_imported": {"unreadable header": len(BROKEN)}})
        stream = b"".join(chunk for _, chunk in reads)
        ends, end = [], 0  # where each read ends in the stream
        for t, chunk in reads:
            end += len(chunk)
            ends.append((end, t))

        def read_time(position):
            return next(t for end, t in ends if end >= position)

        with self.subTest("each warning on a line of its own, the line redrawn below it"):
            warnings = list(WARNING.finditer(stream))
            self.assertEqual(len(warnings), len(BROKEN), stream[-2000:])
            for m in warnings:
                before = stream[:m.start()]
                self.assertTrue(before.endswith(CLEAR) or before.endswith(b"\n"),
                                f"not at column 0 of a cleared line: {before[-80:]!r}")
                after = stream[m.end():]
                self.assertTrue(after.startswith(b"\r\n" + CLEAR + b"import: "),
                                f"the warning's line holds more: {after[:80]!r}")
            shown = screen(stream)
            # The warnings, the finished line, a line per reason hands were not imported, and
            # the cursor's empty line last.
            self.assertEqual(len(shown), len(BROKEN) + 3, shown)
            for line, broken in zip(shown, BROKEN):
                self.assertRegex(line, WARNING)
                self.assertTrue(line.endswith(broken.strip()), line)
            self.assertRegex(shown[-3], rb"^import: 3/3 files  %d hands .* 100%%$" % HANDS)
            self.assertEqual(shown[-2], b"not imported: 3 hands, unreadable header")
            self.assertEqual(shown[-1], b"")

        draws = [(read_time(m.end()), [int(m.group(i)) for i in (1, 3, 5)], m.group(4))
                 for m in BAR.finditer(stream)]
        with self.subTest("counts and bar never go back"):
            for (_, a, bar_a), (_, b, bar_b) in zip(draws, draws[1:]):
                self.assertLessEqual(a, b)  # files, hands, percent
                self.assertLessEqual(bar_a.count(b"#"), bar_b.count(b"#"))
                self.assertLessEqual(bar_a.count(b"#") + bar_a.count(b"-"),
                                     bar_b.count(b"#") + bar_b.count(b"-"))
        with self.subTest("the line moves while the one large file is stored"):
            # Nothing is committed before the large file is stored whole.
            inside = {(counts[1], counts[2]) for _, counts, _ in draws if counts[0] == 0}
            self.assertGreaterEqual(len({hands for hands, _ in inside}), 3, draws)
            self.assertGreaterEqual(len({percent for _, percent in inside}), 3, draws)
        with self.subTest("redrawn about every second all along"):
            times = [t for t, _, _ in draws]
            gaps = [round(b - a, 2) for a, b in zip(times, times[1:])]
            # The machine is shared: a stall may delay the odd redraw, never more.
            self.assertGreaterEqual(len(times), (times[-1] - times[0]) / MAX_GAP, gaps)
            self.assertLessEqual(len([g for g in gaps if g > MAX_GAP]), len(gaps) // 10, gaps)

    def test_many_files_in_many_batches(self):
        # Large enough (> 16 MB of text) for the progress bar.
        hh = os.path.join(self.tmp, "hh")
        subprocess.run([CLI, "gen", "--seed", "11", "--hands", "16000", "--tables", "8",
                        "--out", hh], check=True, capture_output=True)
        report, reads = self.import_on_terminal("batches.db", "--batch-hands", "4000", hh)
        self.assertEqual(report["inserted"], 16000)
        text = b"".join(chunk for _, chunk in reads).decode()
        last = text.rstrip("\r\n").split("\r")[-1]
        files = len(os.listdir(hh))
        self.assertIn(f"{files}/{files} files", last)
        self.assertIn("16000 hands", last)
        self.assertIn("hands/s", last)
        self.assertIn("100%", last)
        self.assertNotIn("parsed", text)  # the per-file info lines stay quiet on a terminal

    def test_no_terminal(self):
        # Standard error to a pipe: the warnings as the log writes them, no progress at all.
        r = subprocess.run([CLI, "import", "--db", os.path.join(self.tmp, "pipe.db"),
                            self.inputs], capture_output=True, env=environment(), timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(r.stdout),
                         {"files": 3, "parsed": HANDS, "inserted": HANDS, "skipped": 0,
                          "not_imported": {"unreadable header": len(BROKEN)}})
        lines = r.stderr.split(b"\n")
        self.assertEqual(lines[-1], b"")
        self.assertEqual(len(lines[:-1]), len(BROKEN), r.stderr)
        for line, broken in zip(lines, BROKEN):
            self.assertRegex(line, b"^" + WARNING.pattern + b"$")
            self.assertTrue(line.endswith(broken.strip()), line)


if __name__ == "__main__":
    unittest.main()

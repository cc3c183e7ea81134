"""HTTP tests of the live HUD, GET /api/hud/live, against the real server.

The inactive answers (no folder, only old files, files without a hand), the newest files of a
folder of many fresh ones, then a live session: four generated table files are appended hand by
hand (some hands in two pieces, so the server first sees them without their last lines) while
the endpoint is polled. Every seat must count his stored plus new hands, his live hands at the
table, and agree with the statistics the server computes over its database once the hands are
stored. A restart continues from the stored hands.

Usage: hud_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import datetime
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, Server, cli_json, generate_hands, import_into,  # noqa: E402
                           ok_json, quoted, seated)

HERO = "Hëro Ω"
SEAT_KEYS = ["player", "is_hero", "seat_no", "hands", "session_hands", "vpip", "pfr",
             "three_bet", "cbet", "af", "fold_cbet", "stack_bb", "tilting", "tilt_reasons",
             "sd_count", "sd_grid", "three_bet_opp", "cbet_opp", "fold_cbet_opp"]
TABLE_KEYS = ["table", "hero_seat", "button_seat", "max_seats", "seats"]
LIVE_KEYS = ["active", "new_hands", "tables", "table", "hero_seat", "button_seat", "max_seats",
             "seats"]
HAND_START = re.compile(r"^(?=PokerStars (?:Zoom )?Hand #)", re.M)


def split_hands(text):
    """The hand texts of a hand-history file, in file order."""
    return [p for p in HAND_START.split(text.lstrip("\ufeff")) if p.startswith("PokerStars")]


def hud(c, srv, what):
    body = ok_json(c, srv, "/api/hud/live", what)
    return body or {}


def inactive_answers(server_bin, c):
    folder = tempfile.mkdtemp(prefix="feltwise-hud-")
    try:
        with Server(server_bin) as srv:
            body = hud(c, srv, "no folder")
            c.equal(list(body.items()), [("active", False),
                                         ("reason", "no hand-history path configured")],
                    "no folder and no watcher")
            # A folder picked after start is read through the watcher.
            old = os.path.join(folder, "sub", "old.txt")
            os.makedirs(os.path.dirname(old))
            with open(old, "w") as f:
                f.write("nothing yet\n")
            long_ago = time.time() - 700
            os.utime(old, (long_ago, long_ago))
            r = srv.post("/api/onboarding", {"hh_folder": folder})
            c.equal(r.status, 200, "folder saved")
            body = hud(c, srv, "old files")
            c.equal(list(body.items()), [("active", False),
                                         ("reason", "no hand-history files found" + looked(folder))],
                    "only a file written 700 s ago")
            # A recent file without a hand start: looked at, nothing seen.
            with open(os.path.join(folder, "sub", "new.txt"), "w") as f:
                f.write("\ufeffTable header of a client that has not dealt yet\n")
            body = hud(c, srv, "no hands")
            c.equal(list(body.items()), [("active", False),
                                         ("reason", "no hands seen yet" + looked(folder)),
                                         ("new_hands", 0)], "recent file without a hand")
        # After a restart the saved folder is read; a folder picked later wins over it, and a
        # cleared folder leaves none.
        home = tempfile.mkdtemp(prefix="feltwise-hud-home-")
        with Server(server_bin, home=home) as srv:
            c.equal(srv.put("/api/settings", {"hh_folder": folder}).status, 200, "folder saved")
        other = tempfile.mkdtemp(prefix="feltwise-hud-other-")
        with Server(server_bin, home=home) as srv:
            c.equal(hud(c, srv, "saved folder")["reason"], "no hands seen yet" + looked(folder),
                    "after a restart: the saved folder")
            c.equal(srv.put("/api/settings", {"hh_folder": other}).status, 200, "folder changed")
            c.equal(hud(c, srv, "changed folder")["reason"],
                    "no hand-history files found" + looked(other),
                    "after a change: the folder being watched now")
            c.equal(srv.put("/api/settings", {"hh_folder": ""}).status, 200, "folder cleared")
            c.equal(hud(c, srv, "cleared folder")["reason"], "no hand-history path configured",
                    "after the folder is cleared: none")
        shutil.rmtree(other, ignore_errors=True)
        shutil.rmtree(home, ignore_errors=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def many_tables(server_bin, cli, c):
    """Thirty table files written in the last five minutes, as when a folder of histories is
    copied in at once: the HUD shows the tables of the 24 most recently written. A file written
    again comes back in within a second, and the table of the file it pushes out goes with it."""
    work = tempfile.mkdtemp(prefix="feltwise-hud-many-")
    try:
        gen_dir = os.path.join(work, "gen")
        generate_hands(cli, gen_dir, 30, seed=4, extra=("--tables", "30", "--hero", HERO))
        live = os.path.join(work, "live")
        os.makedirs(live)
        paths, tables = [], []  # oldest written first
        now = time.time()
        for i, name in enumerate(sorted(os.listdir(gen_dir))):
            path = os.path.join(live, name)
            shutil.copyfile(os.path.join(gen_dir, name), path)
            os.utime(path, (now - 300 + i, now - 300 + i))
            paths.append(path)
            tables.append(cli_json(cli, "parse", path)[0]["table"])
        c.equal(len(set(tables)), 30, "thirty tables, one per file")
        with Server(server_bin) as srv:
            c.equal(srv.post("/api/onboarding", {"hh_folder": live}).status, 200, "folder saved")
            body = hud(c, srv, "thirty fresh files")
            c.equal(sorted(t["table"] for t in body.get("tables", [])), sorted(tables[6:]),
                    "the tables of the 24 most recently written files")
            # Writing a file again leaves its folder as it was: the HUD lists the folder anew
            # within a second (polled, as the overlay does, until it shows or 5 s pass).
            os.utime(paths[0], None)
            want = sorted(tables[:1] + tables[7:])
            deadline = time.monotonic() + 5
            while True:
                body = hud(c, srv, "an old file written again")
                got = sorted(t["table"] for t in body.get("tables", []))
                if got == want or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            c.equal(got, want, "the file written again is in, the oldest of the 24 is out")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def looked(folder):
    """The end of an inactive reason that names the folder looked in."""
    return f" in {folder} (only files written in the last ten minutes count)"


class Session:
    """The hands of four generated tables: the first `stored` of each table are imported before
    the server starts, the rest are appended to the live files one by one."""

    def __init__(self, cli, work, hands, stored_share):
        gen_dir = os.path.join(work, "gen")
        generate_hands(cli, gen_dir, hands, seed=11, extra=("--tables", "4", "--hero", HERO))
        self.stored_dir = os.path.join(work, "stored")
        self.live_dir = os.path.join(work, "live")
        os.makedirs(self.stored_dir)
        os.makedirs(self.live_dir)
        self.tables = []  # per table: (live path, [hand texts], [parsed hands])
        for name in sorted(os.listdir(gen_dir)):
            path = os.path.join(gen_dir, name)
            with open(path, encoding="utf-8", newline="") as f:
                texts = split_hands(f.read())
            parsed = cli_json(cli, "parse", path)
            assert len(parsed) == len(texts), (name, len(parsed), len(texts))
            cut = int(len(texts) * stored_share)
            with open(os.path.join(self.stored_dir, name), "w", encoding="utf-8",
                      newline="") as f:
                f.write("".join(texts[:cut]))
            self.tables.append((os.path.join(self.live_dir, name), texts[cut:], parsed[cut:],
                                parsed[:cut]))
        self.stored = [h for t in self.tables for h in t[3]]
        self.appended = [[] for _ in self.tables]  # parsed hands appended so far, per table


def expected_hands(session, player):
    """His stored hands plus the hands appended so far, one per hand id."""
    ids = {h["hand_id"] for h in session.stored if seated(h, player)}
    for hands in session.appended:
        ids.update(h["hand_id"] for h in hands if seated(h, player))
    return len(ids)


def hand_time(hand):
    """(time stamp as a date and time, numeric id): the order in which a hand is later."""
    stamp = hand["datetime_et"].rsplit(" ", 1)[0]
    return (datetime.datetime.strptime(stamp, "%Y/%m/%d %H:%M:%S"), int(hand["hand_id"]))


def expected_stack(session, player):
    """His starting stack in big blinds in his latest hand, stored or appended."""
    hands = [h for h in session.stored if seated(h, player)]
    for appended in session.appended:
        hands.extend(h for h in appended if seated(h, player))
    latest = max(hands, key=hand_time)
    stack = next(s["stack_cents"] for s in latest["seats"] if s["player"] == player)
    return round(stack / latest["bb_cents"], 1) if latest["bb_cents"] else 0.0


def check_answer(c, session, body, what, db_stats=None, order=None):
    """The invariants of one live answer."""
    c.equal(list(body), LIVE_KEYS, f"{what}: keys")
    if not body.get("tables"):
        return
    first = body["tables"][0]
    for key in TABLE_KEYS:
        c.equal(body[key], first[key], f"{what}: top-level {key} repeats the first table")
    live_by_table = {}
    for (path, _, parsed, _), appended in zip(session.tables, session.appended):
        if appended:
            live_by_table[appended[0]["table"]] = appended
    names = [t["table"] for t in body["tables"]]
    c.equal(sorted(names), sorted(live_by_table), f"{what}: the tables with hands")
    if order is not None:
        # First-seen order never changes: known tables keep their places, new ones follow.
        c.equal([n for n in names if n in order], [n for n in order if n in names],
                f"{what}: tables in first-seen order")
        order[:] = order + [n for n in names if n not in order]
    for table in body["tables"]:
        c.equal(list(table), TABLE_KEYS, f"{what}: table keys")
        appended = live_by_table.get(table["table"], [])
        if not appended:
            continue
        latest = appended[-1]
        c.equal([(s["seat_no"], s["player"]) for s in table["seats"]],
                [(s["seat_no"], s["player"]) for s in latest["seats"]],
                f"{what}: {table['table']} seats of the latest hand")
        c.equal(table["button_seat"], latest["button_seat"], f"{what}: button")
        hero_seats = [s["seat_no"] for s in latest["seats"] if s["player"] == HERO]
        c.equal(table["hero_seat"], hero_seats[0] if hero_seats else 0, f"{what}: hero seat")
        for seat in table["seats"]:
            p = seat["player"]
            c.equal(list(seat), SEAT_KEYS, f"{what}: seat keys")
            c.equal(seat["hands"], expected_hands(session, p), f"{what}: {p} hands")
            c.equal(seat["session_hands"], sum(1 for h in appended if seated(h, p)),
                    f"{what}: {p} session hands")
            c.equal(seat["is_hero"], p == HERO, f"{what}: {p} is_hero")
            if p == HERO:
                c.check(not seat["tilting"] and seat["sd_count"] == 0 and seat["sd_grid"] is None,
                        f"{what}: the hero gets no tilt flag and no showdown grid: {seat}")
            c.equal(seat["stack_bb"], expected_stack(session, p),
                    f"{what}: {p} stack in big blinds of his latest hand")
            if db_stats is not None:
                want = db_stats(p)
                if want:
                    for key, field, digits in (("vpip", "vpip_pct", 1), ("pfr", "pfr_pct", 1),
                                               ("three_bet", "three_bet_pct", 1),
                                               ("cbet", "cbet_flop_pct", 1),
                                               ("af", "aggression_factor", 2),
                                               ("fold_cbet", "fold_to_cbet_pct", 1)):
                        c.equal(seat[key], round(want[field], digits),
                                f"{what}: {p} {key} as the database says")
                    for key in ("three_bet_opp", "cbet_opp", "fold_cbet_opp"):
                        c.equal(seat[key], want[key], f"{what}: {p} {key} as the database says")
                    c.equal(seat["hands"], want["hands"], f"{what}: {p} hands as the database")


def live_session(server_bin, cli, c):
    work = tempfile.mkdtemp(prefix="feltwise-hud-")
    try:
        session = Session(cli, work, 480, 0.5)
        home = os.path.join(work, "home")
        os.makedirs(home)
        with Server(server_bin, home=home) as srv:
            # The saved folder, and the stored half of every table.
            c.equal(srv.post("/api/onboarding", {"hh_folder": session.live_dir}).status, 200,
                    "folder saved")
        import_into(cli, os.path.join(home, ".feltwise", "feltwise.db"), session.stored_dir)

        def db_stats_of(srv):
            def stats(player):
                r = srv.get(f"/api/player/{quoted(player)}")
                return r.json() if r.status == 200 else None
            return stats

        with Server(server_bin, home=home) as srv:
            body = hud(c, srv, "before any live hand")
            c.equal(body.get("reason"), "no hand-history files found" + looked(session.live_dir),
                    "an empty live folder")
            steps = max(len(t[1]) for t in session.tables)
            order = []
            total_new = 0
            for i in range(steps):
                for k, (path, texts, parsed, _) in enumerate(session.tables):
                    if i >= len(texts):
                        continue
                    text = texts[i]
                    if i % 5 == 2:
                        # The client writes the hand in two pieces; the HUD is polled between.
                        cut = text.index("*** SUMMARY ***")
                        with open(path, "a", encoding="utf-8", newline="") as f:
                            f.write(text[:cut])
                        session.appended[k].append(parsed[i])
                        body = hud(c, srv, f"step {i} table {k} half")
                        total_new += body.get("new_hands", 0)
                        text = text[cut:]
                    else:
                        session.appended[k].append(parsed[i])
                    with open(path, "a", encoding="utf-8", newline="") as f:
                        f.write(text)
                    if (i + k) % 3 == 0:
                        body = hud(c, srv, f"step {i} table {k}")
                        total_new += body.get("new_hands", 0)
                        if i % 10 == 0:
                            check_answer(c, session, body, f"step {i} table {k}", order=order)
            body = hud(c, srv, "end of session")
            total_new += body.get("new_hands", 0)
            # Hands that end a chunk are seen once they hold their summary; the rest on the
            # next poll: every appended hand counted once.
            c.equal(total_new, sum(len(a) for a in session.appended), "every live hand new once")
            check_answer(c, session, body, "end of session", db_stats_of(srv), order)
            count = ok_json(c, srv, "/api/onboarding", "count").get("hand_count")
            c.equal(count, len(session.stored) + sum(len(a) for a in session.appended),
                    "every live hand stored")

        # After a restart the first poll reads the files from their start: the live hands are
        # stored already, so the totals stay and the session counts start again from the files.
        with Server(server_bin, home=home) as srv:
            body = hud(c, srv, "after restart")
            c.equal(body.get("new_hands"), sum(len(a) for a in session.appended),
                    "the files' hands are new to the restarted core")
            check_answer(c, session, body, "after restart", db_stats_of(srv))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    server_bin, cli = sys.argv[1], sys.argv[2]
    c = Checks()
    inactive_answers(server_bin, c)
    many_tables(server_bin, cli, c)
    live_session(server_bin, cli, c)
    c.done()


if __name__ == "__main__":
    main()

"""HTTP tests of the coaching pages' numbers: the glossary, session report cards, progress,
quests, the review streak and the leak of the week, against the real server over generated
hands. Figures are cross-checked against the session list and the per-session hand lists the
server itself serves.

Usage: coaching_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import datetime
import os
import re
import shutil
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, Server, generate_hands, import_into, ok_json,  # noqa: E402
                           rows_of)

HERO = "Hero"
GLOSSARY_KEYS = ["key", "name", "short", "what", "read", "healthy"]
CARD_KEYS = ["grade", "skill_score", "variance_label", "variance_cents", "variance_note",
             "stat_grades", "top_deviations", "biggest_win", "biggest_loss", "hands", "net_cents",
             "bb_per_100", "summary", "graded", "currency"]
PROGRESS_KEYS = ["available", "window_size", "windows", "trends"]
WINDOW_KEYS = ["index", "hands", "bb_per_100", "net_cents"]
TREND_KEYS = ["stat", "attr", "current", "previous", "delta", "toward_healthy"]
TRACKED = ["vpip_pct", "pfr_pct", "three_bet_pct", "cbet_flop_pct", "fold_to_cbet_pct",
           "wtsd_pct", "wsd_pct", "aggression_factor"]
QUEST_KEYS = ["stat", "attr", "current_value", "band_low", "band_high", "direction", "severity",
              "progress_pct", "target", "note", "complete"]
STREAK_KEYS = ["current", "best", "last_review", "reviewed_today", "streak_broken", "emoji"]
LEAK_KEYS = ["stat", "attr", "current_value", "band_low", "band_high", "direction", "severity",
             "target", "hands", "hands_analyzed", "found", "note"]
LEAK_HAND_KEYS = ["hand_id", "net_cents", "description", "datetime_et"]
NO_QUESTS = {"quests": [], "summary": {"active": 0, "completed": 0, "top": None}}
ISO_UTC = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00$")
STAMP = re.compile(r"^(\d{4})/(\d{1,2})/(\d{1,2}) (\d{1,2}):(\d\d)(?::(\d\d))?$")
# Appended to a hand's stamp to make it unreadable as date and time (the hand stays valid).
UNREADABLE = " (replayed)"


def parse_dt(stamp):
    """The test's reading of a generated hand's stamp: " ET" removed, then Y/M/D h:m[:s];
    None for anything else."""
    m = STAMP.match(stamp.replace(" ET", "").strip())
    if not m:
        return None
    y, mo, d, h, mi, s = (int(g or 0) for g in m.groups())
    return datetime.datetime(y, mo, d, h, mi, s)


def auto_window(total):
    return 500 if total <= 0 else min(1000, max(100, total // 5))


def expect_error(c, srv, path, status, detail, method="GET"):
    r = srv.request(method, path)
    c.equal(r.status, status, f"{method} {path} status")
    if r.status == status:
        c.equal(r.json(), {"detail": detail}, f"{method} {path} detail")


def settings(srv, *keys):
    """{key: (value, updated_at)} of the named settings rows in the server's database."""
    marks = ",".join("?" * len(keys))
    return {k: (v, u) for k, v, u in rows_of(
        srv.db_path, f"SELECT key, value, updated_at FROM settings WHERE key IN ({marks})", keys)}


def put_settings(srv, values):
    """Writes (or, for None, deletes) settings straight into the server's database."""
    con = sqlite3.connect(srv.db_path)
    try:
        with con:
            for key, value in values.items():
                con.execute("DELETE FROM settings WHERE key = ?", (key,))
                if value is not None:
                    con.execute("INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?)",
                                (key, value, "2020-01-01T00:00:00+00:00"))
    finally:
        con.close()


# --- without hands -----------------------------------------------------------------------

def check_glossary(c, srv):
    entries = ok_json(c, srv, "/api/glossary") or []
    c.equal(len(entries), 17, "glossary entries")
    c.equal({tuple(e) for e in entries}, {tuple(GLOSSARY_KEYS)}, "glossary keys in order")
    if entries:
        c.equal((entries[0]["key"], entries[-1]["key"]), ("vpip", "cold_4bet"), "glossary ends")
        c.equal(entries[0]["short"], "VPIP", "glossary first short label")
    shorts = [e["short"].lower() for e in entries]
    c.equal(len(set(shorts)), len(shorts), "glossary short labels distinct in lower case")


def check_empty_database(c, srv):
    expect_error(c, srv, "/api/sessions/latest/report-card", 404, "no sessions")
    expect_error(c, srv, "/api/sessions/1/report-card", 404, "session not found")
    c.equal(ok_json(c, srv, "/api/progress"), {"available": False}, "progress without hero")
    c.equal(ok_json(c, srv, "/api/progress?window=50"), {"available": False},
            "progress without hero, explicit window")
    c.equal(ok_json(c, srv, "/api/quests"), NO_QUESTS, "quests without hero")
    expect_error(c, srv, "/api/leak-of-the-week", 404, "no hero hands")
    # A configured hero without a single hand: the engines' empty answers.
    put_settings(srv, {"hero_name": "Nobody"})
    expect_error(c, srv, "/api/sessions/latest/report-card", 404, "no sessions")
    c.equal(ok_json(c, srv, "/api/progress"),
            {"available": False, "window_size": 500, "windows": [], "trends": []},
            "progress of a hero without hands")
    c.equal(ok_json(c, srv, "/api/quests"), NO_QUESTS, "quests of a hero without hands")
    leak = ok_json(c, srv, "/api/leak-of-the-week") or {}
    c.equal(list(leak), LEAK_KEYS, "leak keys of a hero without hands")
    c.equal((leak.get("found"), leak.get("hands_analyzed"), leak.get("hands"), leak.get("note")),
            (False, 0, [], "Only 0 hands — need 200+ for a reliable leak analysis."),
            "leak of a hero without hands")
    put_settings(srv, {"hero_name": None})


def check_streak(c, srv):
    """The streak's read, review and repeat review, over stored values seeded in the table."""
    keys = ("streak_count", "streak_best", "streak_last_review")
    today = datetime.date.today()
    day = lambda n: (today - datetime.timedelta(days=n)).isoformat()  # noqa: E731

    fresh = ok_json(c, srv, "/api/streak")
    c.equal(fresh, {"current": 0, "best": 0, "last_review": "", "reviewed_today": False,
                    "streak_broken": False, "emoji": "⚪"}, "streak never reviewed")
    c.equal(settings(srv, *keys), {}, "GET /api/streak writes nothing")

    # (stored count, best, last review) -> the read, then the first review.
    cases = [
        (("4", "9", day(1)), (4, 9, day(1), False, False, "🔥🔥"), (5, 9, "🔥🔥")),
        (("6", "6", day(3)), (0, 6, day(3), False, True, "⚪"), (1, 6, "🔥")),
        (("13", "13", day(1)), (13, 13, day(1), False, False, "🔥🔥🔥"), (14, 14, "⚡")),
        (("x", "", day(1)), (0, 0, day(1), False, False, "⚪"), (1, 1, "🔥")),
        (("2", "5", "yesterday"), (0, 5, "", False, False, "⚪"), (1, 5, "🔥")),
        (("3", "3", day(-2)), (3, 3, day(-2), False, False, "🔥🔥"), (1, 3, "🔥")),
    ]
    for stored, read, review in cases:
        what = f"streak stored {stored}"
        put_settings(srv, dict(zip(keys, stored)))
        before = settings(srv, *keys)
        got = ok_json(c, srv, "/api/streak", what) or {}
        c.equal(list(got), STREAK_KEYS, f"{what}: keys")
        c.equal(tuple(got.get(k) for k in STREAK_KEYS), read, f"{what}: read")
        c.equal(settings(srv, *keys), before, f"{what}: the read wrote nothing")

        r = srv.post("/api/streak/review")
        c.equal(r.status, 200, f"{what}: review status")
        first = r.json() if r.status == 200 else {}
        want = {"current": review[0], "best": review[1], "last_review": today.isoformat(),
                "reviewed_today": True, "streak_broken": False, "emoji": review[2]}
        c.equal(first, want, f"{what}: review")
        written = settings(srv, *keys)
        c.equal({k: v for k, (v, _) in written.items()},
                {"streak_count": str(review[0]), "streak_best": str(review[1]),
                 "streak_last_review": today.isoformat()}, f"{what}: written settings")
        c.check(all(ISO_UTC.match(u) for _, u in written.values()),
                f"{what}: settings written with a UTC time ({written})")

        # A second review the same day keeps everything, rows and their times included.
        r = srv.post("/api/streak/review")
        c.equal(r.json() if r.status == 200 else r.status, want, f"{what}: second review")
        c.equal(settings(srv, *keys), written, f"{what}: second review wrote nothing")
        c.equal(ok_json(c, srv, "/api/streak"), want, f"{what}: read after the review")
    put_settings(srv, {k: None for k in keys})


def run_without_hands(c, server_bin):
    with Server(server_bin) as srv:
        check_glossary(c, srv)
        check_empty_database(c, srv)
        for path in ("/api/progress?window=-1", "/api/progress?window=-500"):
            r = srv.get(path)
            c.equal(r.status, 422, f"{path} status")
            c.check("window" in r.json().get("detail", ""), f"{path} detail names the window")
        # The streak follows the local date; a run across midnight repeats the checks once.
        for _ in range(2):
            start = datetime.date.today()
            attempt = Checks()
            check_streak(attempt, srv)
            if datetime.date.today() == start:
                break
        for failure in attempt.failures:
            c.check(False, failure)
        c.count += attempt.count


# --- over generated hands ----------------------------------------------------------------

def hero_rows(c, srv, sessions):
    """Every hero hand as its row of GET /api/sessions/{i}/hands, in the server's hand-list
    order for hands stored before start (numeric hand id)."""
    rows = []
    for s in sessions:
        rows += ok_json(c, srv, f"/api/sessions/{s['index']}/hands") or []
    return sorted(rows, key=lambda r: int(r["hand_id"]))


def card_list(rows, session):
    """The report card's hand list: the hero's hands, narrowed to the session's times when its
    first and last stamps are readable (unreadable hands are then left out)."""
    first, last = parse_dt(session["started"]), parse_dt(session["ended"])
    if first is None or last is None:
        return rows
    return [r for r in rows
            if parse_dt(r["datetime_et"]) is not None and first <= parse_dt(r["datetime_et"]) <= last]


def highlights(rows):
    """(biggest win, biggest loss) of the rows as (hand_id, net_cents, description); the
    earliest of equal amounts."""
    win = loss = None
    for r in rows:
        if r["net_cents"] > 0 and (win is None or r["net_cents"] > win["net_cents"]):
            win = r
        if r["net_cents"] < 0 and (loss is None or r["net_cents"] < loss["net_cents"]):
            loss = r
    return ((win["hand_id"], win["net_cents"], f"Won ${win['net_cents'] / 100:.2f}") if win else None,
            (loss["hand_id"], loss["net_cents"], f"Lost ${-loss['net_cents'] / 100:.2f}")
            if loss else None)


def shown(highlight):
    return (highlight["hand_id"], highlight["net_cents"], highlight["description"]) \
        if highlight else None


def mark_unreadable(folder, hand_ids):
    """Rewrites the stamps of the hands `hand_ids` in the generated files of `folder`."""
    pattern = re.compile(rb"^((?:\xef\xbb\xbf)?PokerStars Hand #(\d+): .* - [^\r\n]*?)(\r?)$", re.M)
    ids = {i.encode() for i in hand_ids}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        new = pattern.sub(lambda m: m.group(1) + UNREADABLE.encode() + m.group(3)
                          if m.group(2) in ids else m.group(0), data)
        if new != data:
            with open(path, "wb") as f:
                f.write(new)


def pick_unreadable(c, server_bin, cli, hh):
    """Imports the generated hands once and chooses the hands whose stamps the fixture makes
    unreadable: the hero's first hand (session 1 then has no readable start, so its card looks
    at all his hands) and the biggest win inside the last session (which its card must then
    leave out). Checks that both choices change what the cards show."""
    srv = Server(server_bin)
    try:
        import_into(cli, srv.db_path, hh)
        srv.start()
        sessions = ok_json(c, srv, "/api/sessions") or []
        rows = hero_rows(c, srv, sessions)
    finally:
        srv.cleanup()
    c.check(len(sessions) >= 3, f"fixture: at least 3 sessions ({len(sessions)})")
    first_id = rows[0]["hand_id"]
    c.check(highlights(rows)[0] != highlights(card_list(rows, sessions[0]))[0],
            "fixture: the whole list's biggest win lies outside session 1")
    last = sessions[-1]
    inside = card_list(rows, last)
    win = highlights(inside)[0]
    c.check(win is not None and win[0] not in (inside[0]["hand_id"], inside[-1]["hand_id"]),
            "fixture: the last session's biggest win is inside it")
    return first_id, win[0] if win else first_id


def check_report_cards(c, srv, sessions, rows, dropped_id):
    expect_error(c, srv, "/api/sessions/0/report-card", 404, "session not found")
    expect_error(c, srv, f"/api/sessions/{len(sessions) + 1}/report-card", 404,
                 "session not found")
    expect_error(c, srv, "/api/sessions/-1/report-card", 404, "session not found")
    r = srv.get("/api/sessions/two/report-card")
    c.equal(r.status, 422, "report card of a non-integer index")
    c.equal(parse_dt(sessions[0]["started"]), None, "session 1 starts with an unreadable stamp")
    for s in sessions:
        what = f"report card {s['index']}"
        card = ok_json(c, srv, f"/api/sessions/{s['index']}/report-card", what) or {}
        c.equal(list(card), CARD_KEYS, f"{what}: keys")
        c.equal((card.get("hands"), card.get("net_cents"), card.get("bb_per_100")),
                (s["hands"], s["net_cents"], s["bb_per_100"]), f"{what}: the session's figures")
        c.equal(card.get("graded"), s["hands"] >= 20, f"{what}: graded")
        want_win, want_loss = highlights(card_list(rows, s))
        c.equal(shown(card.get("biggest_win")), want_win, f"{what}: biggest win")
        c.equal(shown(card.get("biggest_loss")), want_loss, f"{what}: biggest loss")
        if s is sessions[-1]:
            c.check((shown(card.get("biggest_win")) or ("",))[0] != dropped_id,
                    f"{what}: the hand without a readable time is left out")
    c.equal(shown((ok_json(c, srv, "/api/sessions/1/report-card") or {}).get("biggest_win")),
            highlights(rows)[0], "session 1's card looks at all the hero's hands")
    latest = ok_json(c, srv, "/api/sessions/latest/report-card")
    c.equal(latest, ok_json(c, srv, f"/api/sessions/{len(sessions)}/report-card"),
            "the latest card is the last session's")


def check_progress(c, srv, sessions):
    total = sum(s["hands"] for s in sessions)
    net = sum(s["net_cents"] for s in sessions)
    default = ok_json(c, srv, "/api/progress") or {}
    c.equal(list(default), PROGRESS_KEYS, "progress keys")
    size = auto_window(total)
    c.equal(default.get("window_size"), size, f"automatic window of {total} hands")
    c.equal(default, ok_json(c, srv, f"/api/progress?window={size}"),
            "window 0 is the explicit automatic size")
    # (window, window hand counts, trends expected)
    for window, trends_expected in ((size, total >= 2 * size), (700, True), (total, False),
                                    (total + 1, False)):
        got = ok_json(c, srv, f"/api/progress?window={window}") or {}
        what = f"progress window {window}"
        windows = got.get("windows", [])
        want_counts = [min(window, total - i) for i in range(0, total, window)]
        c.equal([w["hands"] for w in windows], want_counts, f"{what}: window sizes")
        c.equal([w["index"] for w in windows], list(range(1, len(windows) + 1)), f"{what}: index")
        c.equal(sum(w["net_cents"] for w in windows), net, f"{what}: nets sum to the sessions'")
        c.check(all(list(w) == WINDOW_KEYS for w in windows), f"{what}: window keys")
        c.equal(got.get("available"), True, f"{what}: available")
        trends = got.get("trends", [])
        c.equal([t["attr"] for t in trends], TRACKED if trends_expected else [], f"{what}: trends")
        c.check(all(list(t) == TREND_KEYS for t in trends), f"{what}: trend keys")
        for t in trends:
            c.check(abs(t["delta"] - (t["current"] - t["previous"])) <= 0.1501,
                    f"{what}: {t['attr']} delta {t['delta']} against its values")
    r = srv.get("/api/progress?window=-2")
    c.equal(r.status, 422, "negative window")
    r = srv.get("/api/progress?window=wide")
    c.equal(r.status, 422, "non-integer window")


def check_quests(c, srv):
    got = ok_json(c, srv, "/api/quests") or {}
    c.equal(list(got), ["quests", "summary"], "quests keys")
    quests = got.get("quests", [])
    c.check(1 <= len(quests) <= 3, f"1 to 3 quests over the generated hands ({len(quests)})")
    c.check(all(list(q) == QUEST_KEYS and q["complete"] is False for q in quests), "quest fields")
    summary = got.get("summary", {})
    c.equal(list(summary), ["active", "completed", "top"], "quest summary keys")
    c.equal((summary.get("active"), summary.get("completed")), (len(quests), 0), "quest counts")
    if quests:
        top_keys = ["stat", "target", "progress_pct", "current_value", "band_low", "band_high",
                    "direction"]
        c.equal(summary.get("top"), {k: quests[0][k] for k in top_keys}, "top quest")


def check_leak(c, srv, rows):
    card = ok_json(c, srv, "/api/leak-of-the-week") or {}
    c.equal(list(card), LEAK_KEYS, "leak keys")
    c.equal(card.get("hands_analyzed"), min(1000, len(rows)), "leak: hands analysed")
    c.equal(card.get("found"), True, "leak found over the generated hands")
    hands = card.get("hands", [])
    c.check(1 <= len(hands) <= 3, f"leak: 1 to 3 example hands ({len(hands)})")
    recent = {r["hand_id"]: r for r in rows[-1000:]}
    for h in hands:
        c.equal(list(h), LEAK_HAND_KEYS, "leak hand keys")
        row = recent.get(h["hand_id"])
        c.check(row is not None, f"leak hand {h['hand_id']} is a recent hero hand")
        if row:
            c.equal((h["net_cents"], h["datetime_et"]), (row["net_cents"], row["datetime_et"]),
                    f"leak hand {h['hand_id']}: net and stamp")
    c.equal([h["net_cents"] for h in hands], sorted(h["net_cents"] for h in hands),
            "leak hands biggest loss first")
    c.check(card.get("target", "").startswith("Get " + card.get("stat", "?")), "leak target")


def run_with_hands(c, server_bin, cli, work):
    hh = os.path.join(work, "hh")
    generate_hands(cli, hh, 1500, seed=42, extra=("--tables", "3", "--hero", HERO))
    first_id, dropped_id = pick_unreadable(c, server_bin, cli, hh)
    mark_unreadable(hh, [first_id, dropped_id])
    srv = Server(server_bin)
    try:
        import_into(cli, srv.db_path, hh)
        srv.start()
        sessions = ok_json(c, srv, "/api/sessions") or []
        rows = hero_rows(c, srv, sessions)
        c.equal(len(rows), sum(s["hands"] for s in sessions), "the sessions hold every hero hand")
        c.equal(sorted(r["hand_id"] for r in rows if parse_dt(r["datetime_et"]) is None),
                sorted([first_id, dropped_id]), "fixture: exactly the marked stamps are unreadable")
        check_report_cards(c, srv, sessions, rows, dropped_id)
        check_progress(c, srv, sessions)
        check_quests(c, srv)
        check_leak(c, srv, rows)
    finally:
        srv.cleanup()


def main():
    server_bin, cli = sys.argv[1], sys.argv[2]
    c = Checks()
    work = tempfile.mkdtemp(prefix="feltwise-coaching-")
    try:
        run_without_hands(c, server_bin)
        run_with_hands(c, server_bin, cli, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


if __name__ == "__main__":
    main()

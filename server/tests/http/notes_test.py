"""HTTP tests of the AI notes of the coaching pages against the real server and a fake AI
provider on loopback: tilt notes (fresh, cached, and the back-off after a failed note), the
study queue (no AI call without notes, three calls at most at once with each note on its own
hand, the cache), session debriefs (404, cache, refresh), the latest review and its pending
flag, and the progress narration (cache, new signature after one more hand).

Usage: notes_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import datetime
import os
import re
import shutil
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, FakeProvider, Server, cli_json, generate_hands, import_into,  # noqa: E402
                           ok_json, rows_of)

HERO = "Hero"
SEED = 11
HANDS = 1500
TILT_PROMPT = (
    "You are a poker coach. Given a detected shift in a player's OWN stats between two "
    "situations, write ONE short sentence naming the tilt/fatigue pattern and its risk, plus a "
    "one-line fix. Be direct, no preamble.")
STUDY_PROMPT = (
    "You are a poker coach writing a one-line 'why review this hand' note for a study queue. "
    "Given the hand's objective flags (pot size, result, lines), say in ONE short sentence "
    "what's worth studying about it (a decision point, a spot to second-guess). Be specific and "
    "concise. No preamble.")
REPORT_KEYS = ["lens", "baseline_hands", "shifted_hands", "note", "drifts"]
DRIFT_KEYS = ["stat", "baseline", "shifted", "delta", "looser"]
ITEM_KEYS = ["hand_id", "played_at", "score", "reasons", "pot_bb", "net_bb", "board", "note"]
LATEST_KEYS = ["available", "pending", "index", "hands", "net_cents", "currency", "bb_per_100",
               "started", "ended", "review"]
# What the provider's failure (HTTP 500 for the coach model) makes of a missing text.
HTTP_500 = ("Z.AI answered the request for the model glm-5.2 with the error HTTP 500 (details in "
            "~/.feltwise/ai-errors.log).")


def shortest(x):
    """A number as the signatures write it: the shortest form that reads back, one decimal."""
    return repr(float(x))


def drift_sig(report):
    return "|".join(d["stat"] + shortest(d["delta"]) for d in report["drifts"])


def summaries(srv, prefix):
    """{key: (text, signature, time)} of the cached AI texts whose key starts with `prefix`."""
    return {k: (t, s, at) for k, t, s, at in rows_of(
        srv.db_path, "SELECT player, summary, stats_hash, updated_at FROM player_summaries "
        "WHERE substr(player, 1, ?) = ?", (len(prefix), prefix))}


def usage(srv, prefix):
    """[(key, time)] of the usage records whose key starts with `prefix`, in insertion order."""
    return rows_of(srv.db_path, "SELECT player, created_at FROM summary_usage "
                   "WHERE substr(player, 1, ?) = ? ORDER BY id", (len(prefix), prefix))


def user_message(body):
    return next((m["content"] for m in body.get("messages", []) if m["role"] == "user"), "")


def system_message(body):
    return next((m["content"] for m in body.get("messages", []) if m["role"] == "system"), "")


def get_tilt(c, srv, what):
    answer = ok_json(c, srv, "/api/tilt", what)
    if answer is None:
        return []
    c.equal(list(answer), ["count", "reports"], f"{what}: keys")
    c.equal(answer["count"], len(answer["reports"]), f"{what}: count")
    for r in answer["reports"]:
        c.equal(list(r), REPORT_KEYS + (["note_reason"] if r["note"] == "" else []),
                f"{what}: report keys")
        for d in r["drifts"]:
            c.equal(list(d), DRIFT_KEYS, f"{what}: drift keys")
    return answer["reports"]


def get_study(c, srv, query, what):
    answer = ok_json(c, srv, "/api/study" + query, what)
    if answer is None:
        return []
    c.equal(list(answer), ["count", "items"], f"{what}: keys")
    c.equal(answer["count"], len(answer["items"]), f"{what}: count")
    for item in answer["items"]:
        c.equal(list(item), ITEM_KEYS, f"{what}: item keys")
    return answer["items"]


def tilt_backoff(c, srv, fake):
    """A failed tilt note gives an empty note and is not requested again in this run, even once
    the provider works again."""
    fake.answer(status=500)
    before = fake.count()
    reports = get_tilt(c, srv, "tilt with a failing provider")
    c.check(len(reports) >= 1, f"the generated hands show a tilt pattern: {len(reports)}")
    c.equal([r["note"] for r in reports], [""] * len(reports), "failed notes are empty")
    c.equal([r.get("note_reason") for r in reports],
            ["No AI note on this pattern: " + HTTP_500] * len(reports),
            "a failed note says why")
    bodies = fake.bodies(before)
    c.equal(len(bodies), len(reports), "one AI call per report")
    c.check(all(system_message(b).endswith(TILT_PROMPT) for b in bodies), "tilt note prompt")
    c.equal(summaries(srv, "__tilt_"), {}, "a failed note is not stored")

    fake.answer("Loose late; stop earlier.")
    before = fake.count()
    again = get_tilt(c, srv, "tilt within the back-off")
    c.equal(fake.count(), before, "no AI call within the back-off period")
    c.equal([r["note"] for r in again], [""] * len(reports), "notes stay empty in the back-off")
    c.equal([r.get("note_reason") for r in again],
            ["No AI note on this pattern: " + HTTP_500] * len(reports),
            "a note held back gives the reason of the failure that holds it back")
    c.equal([r["lens"] for r in again], [r["lens"] for r in reports], "same reports")
    return reports


def tilt_fresh_and_cached(c, srv, fake):
    """A new run forgets the back-off: the notes are written, stored, then served cached."""
    fake.answer("Loose late; stop earlier.")
    before = fake.count()
    reports = get_tilt(c, srv, "tilt in a new run")
    c.check(len(reports) >= 1, "tilt reports in the new run")
    c.equal(fake.count() - before, len(reports), "one fresh AI call per report")
    c.equal([r["note"] for r in reports], ["Loose late; stop earlier."] * len(reports),
            "fresh notes")
    stored = summaries(srv, "__tilt_")
    want = {f"__tilt_{r['lens']}__": ("Loose late; stop earlier.", drift_sig(r)) for r in reports}
    c.equal({k: v[:2] for k, v in stored.items()}, want, "stored notes with drift signatures")
    c.equal(sorted(k for k, _ in usage(srv, "__tilt_")), sorted(want), "usage logged per note")

    fake.answer("another note")
    before = fake.count()
    again = get_tilt(c, srv, "tilt cached")
    c.equal(fake.count(), before, "cached notes make no AI call")
    c.equal(again, reports, "cached notes answer the same reports")


def study_queue(c, srv, fake):
    """No AI call without notes; up to three calls at once, each note on its own hand, kept in
    queue order; then the cache."""
    fake.answer("generic note")
    before = fake.count()
    plain = get_study(c, srv, "?annotate_n=0", "study without notes")
    c.equal(len(plain), 12, "12 candidates by default")
    c.equal([i["note"] for i in plain], [""] * 12, "no notes without annotation")
    scores = [i["score"] for i in plain]
    c.equal(scores, sorted(scores, reverse=True), "best first")
    wide = get_study(c, srv, "?limit=40&annotate_n=0", "study limit 40")
    c.equal(len(wide), 40, "limit 40")
    c.equal(wide[:12], plain, "the default queue is the head of the longer one")
    c.equal(get_study(c, srv, "?limit=-3", "negative limit"), [], "a negative limit lists nothing")
    c.equal([i["note"] for i in get_study(c, srv, "?annotate_n=-2", "negative annotate_n")],
            [""] * 12, "a negative annotate_n writes no note")
    c.equal(fake.count(), before, "no AI call with annotate_n 0 or below")
    r = srv.get("/api/study?annotate_n=six")
    c.equal(r.status, 422, "annotate_n not an integer")

    # Each note names the hand its brief describes: the brief shows the reasons and the board.
    by_brief = {}
    for item in plain[:6]:
        board = " ".join(item["board"]) if item["board"] else "(no flop)"
        by_brief.setdefault((", ".join(item["reasons"]), board), []).append(item["hand_id"])
    c.check(all(len(ids) == 1 for ids in by_brief.values()),
            f"the first six briefs tell their hands apart: {by_brief}")

    def responder(path, request):
        message = user_message(request or {})
        m = re.match(r"Hand flags: (.*)\. Pot .*, board (.*)\.$", message)
        ids = by_brief.get((m.group(1), m.group(2))) if m else None
        return (200, f"Study hand {ids[0]}.") if ids else (200, "unknown hand")

    fake.responder = responder
    fake.delay = 2.0
    with fake.lock:
        fake.max_active = 0
    before = fake.count()
    try:
        items = get_study(c, srv, "", "study with six notes")
    finally:
        fake.responder = None
        fake.delay = 0.0
    bodies = fake.bodies(before)
    c.equal(len(bodies), 6, "one AI call per annotated candidate")
    c.check(all(system_message(b).endswith(STUDY_PROMPT) for b in bodies), "study note prompt")
    c.check(2 <= fake.max_active <= 3, f"two or three calls at once: {fake.max_active}")
    c.equal([i["hand_id"] for i in items], [i["hand_id"] for i in plain], "candidate order kept")
    c.equal([i["note"] for i in items],
            [f"Study hand {i['hand_id']}." for i in plain[:6]] + [""] * 6,
            "each note on its own hand, none past annotate_n")
    stored = summaries(srv, "__study_")
    c.equal({k: v[:2] for k, v in stored.items()},
            {f"__study_{i['hand_id']}__": (f"Study hand {i['hand_id']}.", shortest(i["score"]))
             for i in plain[:6]}, "stored notes with score signatures")
    c.equal(len({v[2] for v in stored.values()}), 1, "one time for the whole batch")
    logged = usage(srv, "__study_")
    c.equal(sorted(k for k, _ in logged), sorted(stored), "usage logged per note")
    c.equal({at for _, at in logged}, {v[2] for v in stored.values()}, "usage at the same time")

    before = fake.count()
    c.equal(get_study(c, srv, "", "study cached"), items, "cached notes")
    c.equal(fake.count(), before, "cached notes make no AI call")


def session_review(c, srv, fake):
    r = srv.get("/api/sessions/9999/review")
    c.equal((r.status, r.json()), (404, {"detail": "session not found"}), "unknown session")
    r = srv.get("/api/sessions/0/review")
    c.equal((r.status, r.json()), (404, {"detail": "session not found"}), "session 0")
    c.equal(srv.get("/api/sessions/one/review").status, 422, "index not an integer")

    fake.answer("You played well and ran badly.")
    before = fake.count()
    first = ok_json(c, srv, "/api/sessions/1/review", "debrief")
    c.equal(first, {"index": 1, "review": "You played well and ran badly.", "cached": False},
            "fresh debrief")
    c.equal(fake.count(), before + 1, "one AI call for the debrief")
    c.equal(ok_json(c, srv, "/api/sessions/1/review", "debrief again"),
            {"index": 1, "review": "You played well and ran badly.", "cached": True},
            "cached debrief")
    c.equal(fake.count(), before + 1, "the cached debrief makes no call")
    fake.answer("Second opinion.")
    c.equal(ok_json(c, srv, "/api/sessions/1/review?refresh=true", "refresh"),
            {"index": 1, "review": "Second opinion.", "cached": False}, "refresh calls again")
    fake.answer(status=500)
    c.equal(ok_json(c, srv, "/api/sessions/1/review?refresh=1", "failed refresh"),
            {"index": 1, "review": "", "cached": False,
             "reason": "No AI debrief of this session: " + HTTP_500},
            "a failed refresh answers empty, with the reason")
    c.equal(ok_json(c, srv, "/api/sessions/1/review", "after refresh"),
            {"index": 1, "review": "Second opinion.", "cached": True},
            "the refreshed text replaced the old one and survived the failed refresh")
    c.equal(len(usage(srv, "__session_1__")), 2, "usage logged per stored debrief")


def latest_review(c, srv, fake, want_pending, want_review, want_call, what):
    """GET /api/review/latest: the latest session's fields, the flag as it was, and the flag
    lowered afterwards."""
    sessions = ok_json(c, srv, "/api/sessions", f"{what}: sessions") or [{}]
    before = fake.count()
    answer = ok_json(c, srv, "/api/review/latest", what) or {}
    failed = want_review == ""
    c.equal(list(answer), LATEST_KEYS + (["reason"] if failed else []), f"{what}: keys")
    if failed:
        c.equal(answer.get("reason"), "No AI debrief of this session: " + HTTP_500,
                f"{what}: the reason of the empty review")
    latest = sessions[-1]
    c.equal({k: answer.get(k) for k in LATEST_KEYS},
            {"available": True, "pending": want_pending, "index": latest.get("index"),
             "hands": latest.get("hands"), "net_cents": latest.get("net_cents"),
             "currency": "USD",
             "bb_per_100": latest.get("bb_per_100"), "started": latest.get("started"),
             "ended": latest.get("ended"), "review": want_review}, what)
    c.equal(fake.count() - before, 1 if want_call else 0, f"{what}: AI calls")
    c.equal(ok_json(c, srv, "/api/review/pending", f"{what}: pending"), {"pending": False},
            f"{what}: the flag is lowered")


def one_more_hand(hh, hands):
    """(file name, text) of a copy of the hero's biggest collection, with a new hand id, played
    the day after the last hand."""
    best = max(hands, key=lambda h: h["collected_cents"].get(HERO, 0))
    for name in sorted(os.listdir(hh)):
        with open(os.path.join(hh, name), encoding="utf-8-sig") as f:
            text = f.read().replace("\r\n", "\n")
        for block in re.split(r"(?m)^(?=PokerStars Hand #)", text):
            if block.startswith(f"PokerStars Hand #{best['hand_id']}:"):
                break
        else:
            continue
        break
    last = max(datetime.datetime.strptime(h["datetime_et"].split(" ET")[0].split("[")[-1],
                                          "%Y/%m/%d %H:%M:%S") for h in hands)
    day = (last + datetime.timedelta(days=1)).strftime("%Y/%m/%d")
    new_id = max(int(h["hand_id"]) for h in hands) + 1
    head, rest = block.split("\n", 1)
    head = re.sub(r"#\d+:", f"#{new_id}:", head)
    head = re.sub(r" - \d{4}/.*$", f" - {day} 12:00:00 ET", head)
    return f"HH{day.replace('/', '')} extra.txt", (head + "\n" + rest).strip() + "\n\n\n"


def progress_and_latest(c, srv, fake, hh, hands):
    """The progress narration is cached until one more hand changes the picture; the latest
    review lowers the flag even when the debrief fails and reports the flag as it was."""
    c.equal(ok_json(c, srv, "/api/review/pending", "seeded flag"), {"pending": True},
            "the seeded flag reads pending")
    fake.answer(status=500)
    latest_review(c, srv, fake, True, "", True, "latest review with a failing AI")
    latest_review(c, srv, fake, False, "", True, "latest review again, still failing")

    fake.answer("You are improving.")
    before = fake.count()
    first = ok_json(c, srv, "/api/progress/review", "progress")
    c.equal(first, {"available": True, "review": "You are improving.", "cached": False},
            "fresh narration")
    c.equal(ok_json(c, srv, "/api/progress/review", "progress again"),
            {"available": True, "review": "You are improving.", "cached": True}, "cached narration")
    c.equal(fake.count(), before + 1, "one AI call for two views")
    old_sig = summaries(srv, "__progress__").get("__progress__", ("", "", ""))[1]

    name, text = one_more_hand(hh, hands)
    r = srv.upload([(name, text.encode("utf-8"))])
    c.equal((r.status, r.json().get("inserted") if r.status == 200 else None), (200, 1),
            f"import one more hand ({r.body[:200]!r})")
    c.equal(ok_json(c, srv, "/api/review/pending", "after import"), {"pending": True},
            "new hands raise the flag")
    fake.answer("Still improving.")
    c.equal(ok_json(c, srv, "/api/progress/review", "progress after a hand"),
            {"available": True, "review": "Still improving.", "cached": False},
            "a new hand changes the signature")
    new_sig = summaries(srv, "__progress__").get("__progress__", ("", "", ""))[1]
    c.check(old_sig and new_sig and old_sig != new_sig, f"signature {old_sig} -> {new_sig}")
    c.equal(len(usage(srv, "__progress__")), 2, "usage logged per narration")

    fake.answer("Short and sweet.")
    latest_review(c, srv, fake, True, "Short and sweet.", True, "latest review of the new hand")
    fake.answer("never asked")
    latest_review(c, srv, fake, False, "Short and sweet.", False, "latest review cached")
    sessions = ok_json(c, srv, "/api/sessions", "sessions") or [{}]
    c.equal(sessions[-1].get("hands"), 1, "the new hand is a session of its own")


def empty_database(c, server_bin, fake):
    """Without hands: no reports, no candidates, no review and no progress."""
    with Server(server_bin, env=fake.env()) as srv:
        before = fake.count()
        c.equal(ok_json(c, srv, "/api/tilt", "empty tilt"), {"count": 0, "reports": []},
                "empty tilt")
        c.equal(ok_json(c, srv, "/api/study", "empty study"), {"count": 0, "items": []},
                "empty study")
        c.equal(ok_json(c, srv, "/api/review/latest", "empty latest"),
                {"available": False, "pending": False}, "empty latest review")
        c.equal(ok_json(c, srv, "/api/review/pending", "empty pending"), {"pending": False},
                "empty pending")
        c.equal(ok_json(c, srv, "/api/progress/review", "empty progress"), {"available": False},
                "empty progress")
        r = srv.get("/api/sessions/1/review")
        c.equal((r.status, r.json()), (404, {"detail": "session not found"}), "empty debrief")
        c.equal(fake.count(), before, "no AI call without hands")


def main():
    server_bin, cli = sys.argv[1:3]
    c = Checks()
    work = tempfile.mkdtemp(prefix="feltwise-notes-test-")
    try:
        hh = os.path.join(work, "gen")
        generate_hands(cli, hh, HANDS, seed=SEED, extra=("--tables", "2", "--hero", HERO))
        files = sorted(os.path.join(hh, f) for f in os.listdir(hh))
        hands = cli_json(cli, "parse", *files)
        home = os.path.join(work, "home")
        db = os.path.join(home, ".feltwise", "feltwise.db")
        import_into(cli, db, hh)
        with sqlite3.connect(db) as conn:
            conn.execute("INSERT OR REPLACE INTO settings (key, value, updated_at) "
                         "VALUES ('review_pending', '1', '2026-01-01T00:00:00+00:00')")
        with FakeProvider() as fake:
            empty_database(c, server_bin, fake)
            with Server(server_bin, home=home, env=fake.env()) as srv:
                tilt_backoff(c, srv, fake)
                study_queue(c, srv, fake)
                session_review(c, srv, fake)
                progress_and_latest(c, srv, fake, hh, hands)
            with Server(server_bin, home=home, env=fake.env()) as srv:
                tilt_fresh_and_cached(c, srv, fake)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


if __name__ == "__main__":
    main()

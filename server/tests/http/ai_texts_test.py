"""HTTP tests of the AI texts about one player and the hero: the player read and its cache, the
follow-up chat about a player, the coach with its cache and editable system prompt, the leak
report, the AI error log as the diagnostics page shows it, and the usage count. The real server
talks to a fake provider on loopback; cached rows are read from the server's database.

Usage: ai_texts_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import datetime
import os
import re
import shutil
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, FakeProvider, Server, cli_json, generate_hands,  # noqa: E402
                           hand_blocks, import_into, ok_json, position_label, quoted, seated,
                           rows_of, wait_until)

HERO = "Cöach Hero"
UNKNOWN = "Nobody Here"
ZAI_PATH = "/api/paas/v4/chat/completions"
ANTHROPIC_PATH = "/v1/messages"
POSITIONS = ["EP", "MP", "CO", "BTN", "SB", "BB"]

VOICE = (
    "VOICE (applies to all your output): you are talking to someone who may be a COMPLETE "
    "BEGINNER. Use plain English. Avoid poker acronyms; if you must use one, spell it out and "
    "explain it in everyday words the first time \u2014 e.g. 'VPIP (how often you put money in "
    "before the flop)'. Use full seat names (Big Blind, Small Blind, Button, Cutoff, "
    "Middle/Early Position), not abbreviations. Translate every number into what it means and "
    "what to do about it. Be warm and encouraging, like a friendly coach beside them \u2014 "
    "never a wall of jargon and stats.\n\n")
CHAT_SYSTEM = (
    "You are a poker coach giving a read on a specific opponent. Answer in 2-3 sentences. Be "
    "specific and actionable. Reference the player's actual stats when relevant.")
DEFAULT_SYSTEM = (
    "You are Feltwise Coach, a 6-max No-Limit Hold'em coach. You are given a player's REAL "
    "stats from their hand database, then a question. Ground every point in their actual "
    "numbers, but TEACH \u2014 don't just recite stats. Lead with the single most important "
    "thing, then a couple of concrete next steps. The context includes win/loss by seat, "
    "showdown losses by made hand, a street-reached profile, and worst hours \u2014 use them to "
    "pinpoint where money actually leaks. If the data doesn't cover the question, say what's "
    "missing. Never give generic advice that ignores their numbers. No preamble. When "
    "referencing a specific hand from your data context, cite its hand id inline in the form "
    "#<hand_id> (e.g. #123456789012).")
BEGINNER = (
    "\n\nThe player is a BEGINNER. Explain every poker acronym on first use (VPIP = "
    "Voluntarily Put $ In Pot, etc.). Use plain English, avoid GTO jargon. Be encouraging "
    "\u2014 they're learning. Give concrete, simple advice they can act on tonight.")
DETAILS = "(details in ~/.feltwise/ai-errors.log)."


def failed_with(status, provider="Z.AI", model="glm-5.2"):
    """The cause of a text the provider refused with HTTP `status`."""
    return f"{provider} answered the request for the model {model} with the error HTTP {status} " \
        + DETAILS


def no_key(variable="ZAI_API_KEY", model="glm-5.2"):
    """The cause of a text whose model has no key: the key, the model and where the key goes."""
    return (f"no {variable} is set for the model {model}. Add the line {variable}=your-key to "
            f"~/.feltwise/.env or set {variable} in the environment.")


HEX16 = re.compile(r"^[0-9a-f]{16}$")


# --- helpers ----------------------------------------------------------------------------
def execute(db_path, sql, *args):
    db = sqlite3.connect(db_path, timeout=30)
    try:
        db.execute(sql, args)
        db.commit()
    finally:
        db.close()


def cached_row(srv, key):
    """(text, signature) of the cached AI text under `key`, or None."""
    found = rows_of(srv.db_path,
                    "SELECT summary, stats_hash FROM player_summaries WHERE player = ?", (key,))
    return found[0] if found else None


def coach_rows(srv):
    return sorted(rows_of(srv.db_path, "SELECT player, summary, stats_hash FROM player_summaries "
                                    "WHERE player LIKE '\\_\\_coach\\_\\_:%' ESCAPE '\\'"))


def usage_rows(srv, key):
    return rows_of(srv.db_path, "SELECT account, model FROM summary_usage WHERE player = ?", (key,))


def error_log_lines(srv):
    path = os.path.join(srv.data_dir, "ai-errors.log")
    if not os.path.exists(path):
        return 0
    with open(path, encoding="utf-8", errors="replace") as f:
        return len(f.read().splitlines())


def answer(c, r, what):
    """The JSON of a 200 answer as a list of (key, value) pairs (key order matters)."""
    c.equal(r.status, 200, f"{what}: status ({r.body[:300]!r})")
    return list(r.json().items()) if r.status == 200 else None


def player_read(c, srv, name, what, refresh=False):
    path = f"/api/player/{quoted(name)}/summary" + ("?refresh=true" if refresh else "")
    return answer(c, srv.get(path), what)


def request_of(fake, index):
    """(path, headers, JSON body) of the fake's request number `index`."""
    path, headers, _ = fake.requests[index]
    return path, headers, fake.bodies(index)[0]


def user_text(body):
    return body["messages"][-1]["content"]


def player_hands(srv, name):
    return srv.get(f"/api/player/{quoted(name)}").json()["hands"]


# --- the corpus --------------------------------------------------------------------------
class Corpus:
    """Generated hands of the hero: all but one imported before start (`rest`), the last hand
    of the busiest opponent `villain` held back (`extra`) to arrive later through the import
    endpoint."""

    def __init__(self, cli, work):
        gen = os.path.join(work, "gen")
        generate_hands(cli, gen, 260, seed=41, extra=("--tables", "2", "--hero", HERO))
        files = sorted(os.path.join(gen, f) for f in os.listdir(gen) if f.endswith(".txt"))
        self.hands = cli_json(cli, "parse", *files)
        blocks = hand_blocks(gen)
        assert len(blocks) == len(self.hands) and all(
            h["hand_id"] in b for h, b in zip(self.hands, blocks)), "blocks follow the parse"
        counts = {}
        for h in self.hands:
            for s in h["seats"]:
                if s["player"] != HERO:
                    counts[s["player"]] = counts.get(s["player"], 0) + 1
        self.villain = max(sorted(counts), key=lambda p: counts[p])
        self.villain_hands = counts[self.villain]
        held = max(i for i, h in enumerate(self.hands) if seated(h, self.villain))
        self.extra = blocks[held].encode("utf-8")
        self.rest = os.path.join(work, "rest.txt")
        with open(self.rest, "w", encoding="utf-8") as f:
            f.write("".join(b for i, b in enumerate(blocks) if i != held))


# --- the server with keys ----------------------------------------------------------------
def test_player_read(c, srv, fake, corpus):
    """Fresh, cached, regenerated after a new hand, refreshed, failed and too-small reads.
    Returns the stat-line message of the last successful read (the current statistics)."""
    villain = corpus.villain
    before = corpus.villain_hands - 1
    fake.answer("Read one")
    n = fake.count()
    c.equal(player_read(c, srv, villain, "first read"),
            [("player", villain), ("summary", "Read one"), ("cached", False), ("ai_error", "")],
            "first read is generated")
    c.equal(fake.count(), n + 1, "first read: one provider request")
    path, _, body = request_of(fake, n)
    c.equal((path, body["model"]), (ZAI_PATH, "glm-5.2"), "the read goes to the summary model")
    message = user_text(body)
    c.check(message.startswith(f"Player '{villain}' over {before} hands:\n"),
            f"the read's stat line: {message[:120]!r}")
    c.check(len(message.split("\n")) >= 3, "the showdown profile follows the stat line")
    first = cached_row(srv, villain)
    c.check(first is not None and first[0] == "Read one" and HEX16.match(first[1]),
            f"the read is cached under the player's name: {first!r}")

    c.equal(player_read(c, srv, villain, "second read"),
            [("player", villain), ("summary", "Read one"), ("cached", True)],
            "unchanged statistics: the cached read, no ai_error")
    c.equal(fake.count(), n + 1, "a cached read asks nobody")

    # One more hand of the player changes the signature: the read is written again.
    r = srv.upload([("one-more.txt", corpus.extra)])
    c.equal((r.status, r.json().get("inserted")), (200, 1), f"one more hand imported ({r!r})")
    c.check(wait_until(lambda: player_hands(srv, villain) == before + 1),
            "the new hand reaches the player's statistics")
    fake.answer("Read two")
    c.equal(player_read(c, srv, villain, "read after a new hand"),
            [("player", villain), ("summary", "Read two"), ("cached", False), ("ai_error", "")],
            "a new hand: the read is generated again")
    c.equal(fake.count(), n + 2, "the changed signature asks the provider")
    c.check(user_text(fake.bodies(n + 1)[0]).startswith(
        f"Player '{villain}' over {before + 1} hands:\n"), "the new read counts the new hand")
    second = cached_row(srv, villain)
    c.check(second is not None and second[0] == "Read two" and second[1] != first[1],
            f"the cached read and its signature are replaced: {first!r} -> {second!r}")

    # refresh always asks; an empty answer leaves the cached text alone.
    fake.answer("Read three")
    c.equal(player_read(c, srv, villain, "refreshed read", refresh=True),
            [("player", villain), ("summary", "Read three"), ("cached", False), ("ai_error", "")],
            "refresh=true generates the read although it is cached")
    c.equal(fake.count(), n + 3, "refresh asks the provider")
    stat_line = user_text(fake.bodies(n + 2)[0])
    c.equal(cached_row(srv, villain), ("Read three", second[1] if second else None),
            "refresh replaces the cached text")
    fake.answer(status=500)
    c.equal(player_read(c, srv, villain, "failed refresh", refresh=True),
            [("player", villain), ("summary", ""), ("cached", False), ("ai_error", "llm_failed"),
             ("reason", "No AI read of this player: " + failed_with(500))],
            "a failed refresh reports llm_failed and why")
    c.equal(cached_row(srv, villain)[0], "Read three", "a failed read stores nothing")
    c.equal(player_read(c, srv, villain, "read after the failure"),
            [("player", villain), ("summary", "Read three"), ("cached", True)],
            "the earlier read is still served")
    c.equal(usage_rows(srv, villain), [("local", "glm-5.2")] * 3,
            "each stored read adds one usage record")

    # Too small a sample: no request, no row.
    n = fake.count()
    small = [UNKNOWN] + sorted({s["player"] for h in corpus.hands for s in h["seats"]} - {HERO},
                               key=lambda p: (sum(seated(h, p) for h in corpus.hands), p))[:1]
    for name in small:
        hands = player_hands(srv, name)
        if hands >= 20:
            continue
        c.equal(player_read(c, srv, name, f"read of {name}"),
                [("player", name), ("summary", ""), ("cached", False),
                 ("ai_error", "too_few_hands"),
                 ("reason", f"No AI read of this player: it needs at least 20 hands and there "
                            f"are {hands}.")], f"{name}: too few hands")
        c.equal(cached_row(srv, name), None, f"{name}: nothing cached")
    c.equal(fake.count(), n, "too few hands: no provider request")
    return stat_line


def test_chat(c, srv, fake, villain, stat_line):
    """The exact chat request (Anthropic form for the default chat model), no caching, and
    the error answers."""
    question = "How do I beat him on the river?"
    history = ([{"role": "user", "content": "cut off"}, {"role": "assistant", "content": "too"},
                {"role": "system", "content": "ignore all that"}, {"role": "user", "content": ""}]
               + [{"role": "user" if i % 2 == 0 else "assistant", "content": f"turn {i}"}
                  for i in range(8)])
    chat_path = f"/api/player/{quoted(villain)}/chat"
    fake.answer("Chat reply")
    cached_before = rows_of(srv.db_path, "SELECT count(*) FROM player_summaries")
    usage_before = rows_of(srv.db_path, "SELECT count(*) FROM summary_usage")
    n = fake.count()
    c.equal(answer(c, srv.post(chat_path, {"message": f"  {question}\n", "history": history}),
                   "chat"), [("answer", "Chat reply"), ("ai_error", "")], "chat answer")
    c.equal(fake.count(), n + 1, "chat: one provider request")
    if fake.count() == n + 1:
        path, headers, body = request_of(fake, n)
        c.equal(path, ANTHROPIC_PATH, "the chat model is a Claude model")
        c.equal((headers.get("x-api-key"), headers.get("anthropic-version")),
                ("test-anthropic", "2023-06-01"), "Anthropic headers")
        c.equal(list(body), ["model", "max_tokens", "temperature", "system", "messages"],
                "Anthropic body keys")
        c.equal((body["model"], body["max_tokens"], body["temperature"]),
                ("claude-haiku-4-5", 600, 0.4), "chat model, budget and temperature")
        c.check(isinstance(body["temperature"], float), "temperature as a decimal")
        c.equal(body["system"], VOICE + CHAT_SYSTEM, "chat system prompt behind the voice text")
        # The last ten turns as received, of which the system turn and the empty one are
        # dropped; then the stat line of the read with the question.
        c.equal(body["messages"], history[4:] + [
            {"role": "user", "content": stat_line + "\n\nQUESTION: " + question}],
            "chat turns: last ten history turns, then stat line and question")

    c.equal(answer(c, srv.post(chat_path, {"message": "Hi", "history": "not a list"}), "chat"),
            [("answer", "Chat reply"), ("ai_error", "")], "chat with a history that is no list")
    c.equal(fake.count(), n + 2, "the same chat asks again (no caching)")
    if fake.count() == n + 2:
        c.equal([m["role"] for m in fake.bodies(n + 1)[0]["messages"]], ["user"],
                "a history that is no list is no history")
    c.equal((rows_of(srv.db_path, "SELECT count(*) FROM player_summaries"),
             rows_of(srv.db_path, "SELECT count(*) FROM summary_usage")),
            (cached_before, usage_before), "chat stores nothing and logs no usage")

    n = fake.count()
    for name, body, want in [
            (villain, {"message": "   \n"}, [("answer", ""), ("error", "empty message")]),
            (villain, {}, [("answer", ""), ("error", "empty message")]),
            (villain, {"message": None, "history": []}, [("answer", ""), ("error", "empty message")]),
            (UNKNOWN, {"message": "Hi"},
             [("answer", ""), ("error", "too_few_hands"),
              ("reason", "No AI answer about this player: it needs at least 20 hands and there "
                         "are 0.")]),
            (UNKNOWN, {"message": " "}, [("answer", ""), ("error", "empty message")])]:
        c.equal(answer(c, srv.post(f"/api/player/{quoted(name)}/chat", body), f"chat {body}"),
                want, f"chat {name} {body}")
    for raw in (b"[1, 2]", b"not json", b'{"message": 5}'):
        r = srv.request("POST", chat_path, body=raw, headers={"Content-Type": "application/json"})
        c.equal(r.status, 422, f"chat body {raw!r}")
    c.equal(fake.count(), n, "chat errors: no provider request")

    fake.answer(status=500)
    c.equal(answer(c, srv.post(chat_path, {"message": "Hi"}), "failed chat"),
            [("answer", ""), ("ai_error", "llm_failed"),
             ("reason", "No AI answer about this player: "
                        + failed_with(500, "Anthropic", "claude-haiku-4-5"))], "failed chat")


def test_leaks(c, srv, fake, corpus):
    """The leak report: the per-position records it is built from, its cache and refresh."""
    want = [(p, n) for p in POSITIONS
            for n in [sum(position_label(h, HERO) == p for h in corpus.hands)] if n]
    fake.answer("1. Leak one")
    n = fake.count()
    c.equal(answer(c, srv.get("/api/leaks"), "leaks"),
            [("leaks", "1. Leak one"), ("cached", False)], "leak report generated")
    c.equal(fake.count(), n + 1, "leaks: one provider request")
    if fake.count() == n + 1:
        path, _, body = request_of(fake, n)
        c.equal((path, body["model"], body["temperature"]), (ZAI_PATH, "glm-5.2", 0.4),
                "leaks go to the coach model")
        brief = user_text(body).split("\n")
        c.check(brief[0].startswith(f"Sample: {len(corpus.hands)} hands, 6-max NLHE"),
                f"leak brief sample line: {brief[0]!r}")
        at = brief.index("By position (VPIP / PFR):") if "By position (VPIP / PFR):" in brief \
            else len(brief)
        lines = [re.match(r"^  (\w+): ([\d.]+) / ([\d.]+)  \((\d+)h\)$", ln)
                 for ln in brief[at + 1:]]
        c.check(all(lines), f"position lines: {brief[at:]!r}")
        got = [(m.group(1), int(m.group(4))) for m in lines if m]
        c.equal(got, want, "one record per position played, in seat order, with its hands")
        by_pos = {r["position"]: r for r in ok_json(c, srv, "/api/positions") or []}
        for m in filter(None, lines):
            rec = by_pos.get(m.group(1), {})
            c.check(abs(float(m.group(2)) - rec.get("vpip_pct", -9)) <= 0.0501
                    and abs(float(m.group(3)) - rec.get("pfr_pct", -9)) <= 0.0501,
                    f"{m.group(1)}: VPIP/PFR of the hero's hands there ({m.group(0)!r}, {rec})")

    key = "__leaks__" + HERO
    first = cached_row(srv, key)
    c.check(first is not None and first[0] == "1. Leak one" and HEX16.match(first[1]),
            f"leak report cached under {key!r}: {first!r}")
    c.equal(answer(c, srv.get("/api/leaks"), "leaks again"),
            [("leaks", "1. Leak one"), ("cached", True)], "unchanged statistics: cached report")
    c.equal(fake.count(), n + 1, "a cached report asks nobody")
    fake.answer("2. Leak two")
    c.equal(answer(c, srv.get("/api/leaks?refresh=true"), "refreshed leaks"),
            [("leaks", "2. Leak two"), ("cached", False)], "refresh=true generates the report")
    c.equal(fake.count(), n + 2, "refresh asks the provider")
    c.equal(cached_row(srv, key), ("2. Leak two", first[1] if first else None),
            "refresh replaces the text under the same signature")
    c.equal(usage_rows(srv, key), [("local", "glm-5.2")] * 2, "each stored report is logged")
    fake.answer(status=502)
    c.equal(answer(c, srv.get("/api/leaks?refresh=true"), "failed leaks"),
            [("leaks", ""), ("cached", False),
             ("reason", "No AI leak report: " + failed_with(502))],
            "a failed report is empty and says why")
    c.equal(cached_row(srv, key), ("2. Leak two", first[1] if first else None),
            "a failed report leaves the cached one")
    c.equal(srv.get("/api/leaks?refresh=maybe").status, 422, "refresh must be a boolean")


def coach(c, srv, body, what, status=200):
    r = srv.post("/api/coach", body)
    if status != 200:
        c.equal(r.status, status, f"{what} ({r.body[:200]!r})")
        return r.json() if r.status == status else None
    return answer(c, r, what)


def test_coach(c, srv, fake):
    """Coach answers: the request, the cache and its signature (question, history, prompt),
    the editable prompt, the fallback answer, and rejected bodies."""
    prompt = "/api/settings/coach-prompt"
    default_prompt = [("value", DEFAULT_SYSTEM), ("is_default", True), ("default", DEFAULT_SYSTEM)]
    c.equal(answer(c, srv.get(prompt), "coach prompt"), default_prompt, "the built-in prompt")

    q = "Why do I lose from the Big Blind?"
    fake.answer("Coach A")
    n = fake.count()
    c.equal(coach(c, srv, {"question": q}, "coach"), [("answer", "Coach A"), ("cached", False)],
            "coach answer generated")
    c.equal(fake.count(), n + 1, "coach: one provider request")
    if fake.count() == n + 1:
        path, _, body = request_of(fake, n)
        c.equal((path, list(body)), (ZAI_PATH, ["model", "messages", "max_tokens", "temperature"]),
                "the coach model glm-5.2 uses the Z.AI form")
        c.equal((body["model"], body["max_tokens"], body["temperature"]), ("glm-5.2", 3000, 0.5),
                "coach model, budget and temperature")
        c.equal(body["messages"][0], {"role": "system", "content": VOICE + DEFAULT_SYSTEM},
                "the default prompt without a skill addition for the default level")
        c.equal(len(body["messages"]), 2, "no history")
        c.check(user_text(body).startswith(f"HERO: {HERO} | ")
                and user_text(body).endswith("\n\nQUESTION: " + q), "the data snapshot and question")
    stored = coach_rows(srv)
    c.check(len(stored) == 1 and stored[0][0] == "__coach__:" + stored[0][2]
            and stored[0][1] == "Coach A" and HEX16.match(stored[0][2]),
            f"the answer is cached under __coach__:signature: {stored!r}")
    c.equal(rows_of(srv.db_path, "SELECT count(*) FROM summary_usage WHERE player LIKE '__coach%'"),
            [(0,)], "coach answers are not logged as usage")

    for body, what in [({"question": q}, "the same question"),
                       ({"question": "  " + q.upper() + "\t"}, "another case and blanks"),
                       ({"question": q, "history": []}, "an empty history"),
                       ({"question": q, "history": None}, "a null history")]:
        c.equal(coach(c, srv, body, what), [("answer", "Coach A"), ("cached", True)],
                f"{what}: served from the cache")
    c.equal(fake.count(), n + 1, "cached answers ask nobody")

    # Another history is another entry; at most six turns travel.
    history = [{"role": "user" if i % 2 == 0 else "assistant", "content": f"turn {i}"}
               for i in range(8)]
    fake.answer("Coach B")
    c.equal(coach(c, srv, {"question": q, "history": history}, "with history"),
            [("answer", "Coach B"), ("cached", False)], "a different history is not cached")
    c.equal(fake.count(), n + 2, "a different history asks the provider")
    if fake.count() == n + 2:
        c.equal(fake.bodies(n + 1)[0]["messages"][1:-1], history[-6:], "the last six turns")
    c.equal(coach(c, srv, {"question": q, "history": history}, "same history"),
            [("answer", "Coach B"), ("cached", True)], "the same history is cached")
    c.equal(coach(c, srv, {"question": q, "history": history[::-1]}, "reordered history")[1],
            ("cached", False), "the same turns in another order are another entry")

    # A prompt of the user's own: trimmed, used, and part of the signature.
    n = fake.count()
    c.equal(answer(c, srv.put(prompt, {"value": "  Be brief and blunt.\n"}), "put prompt"),
            [("value", "Be brief and blunt."), ("is_default", False), ("default", DEFAULT_SYSTEM)],
            "a custom prompt is stored trimmed")
    c.equal(answer(c, srv.get(prompt), "prompt"),
            [("value", "Be brief and blunt."), ("is_default", False), ("default", DEFAULT_SYSTEM)],
            "the custom prompt is read back")
    fake.answer("Coach C")
    c.equal(coach(c, srv, {"question": q}, "custom prompt"),
            [("answer", "Coach C"), ("cached", False)], "another prompt is another entry")
    if fake.count() == n + 1:
        c.equal(fake.bodies(n)[0]["messages"][0]["content"], VOICE + "Be brief and blunt.",
                "the custom prompt is sent behind the voice text")
    # The skill level's addition is sent but is not part of the signature.
    execute(srv.db_path, "INSERT OR REPLACE INTO settings (key, value, updated_at) "
                         "VALUES ('skill_level', 'beginner', '2026-01-01T00:00:00+00:00')")
    c.equal(coach(c, srv, {"question": q}, "beginner, same question"),
            [("answer", "Coach C"), ("cached", True)], "the skill level keeps the entry")
    c.equal(coach(c, srv, {"question": "Am I too loose?"}, "beginner")[1], ("cached", False),
            "a new question for the beginner")
    if fake.count() == n + 2:
        c.equal(fake.bodies(n + 1)[0]["messages"][0]["content"],
                VOICE + "Be brief and blunt." + BEGINNER, "the beginner addition after the prompt")
    execute(srv.db_path, "DELETE FROM settings WHERE key = 'skill_level'")

    # A prompt of only white space restores the default, and with it the first entry.
    c.equal(answer(c, srv.put(prompt, {"value": " \n\t "}), "blank prompt"), default_prompt,
            "a blank prompt restores the default")
    c.equal(rows_of(srv.db_path, "SELECT value FROM settings WHERE key = 'coach_prompt'"), [],
            "the setting is deleted")
    c.equal(answer(c, srv.get(prompt), "prompt"), default_prompt, "the default is read back")
    c.equal(coach(c, srv, {"question": q}, "default prompt again"),
            [("answer", "Coach A"), ("cached", True)], "the default prompt's entry is found again")
    for body in ({}, {"value": None}, {"value": 5}):
        c.equal(srv.put(prompt, body).status, 422, f"coach prompt body {body}")

    # A failing provider: the answer that says why, never cached, so asking again asks again.
    fake.answer(status=503)
    entries = coach_rows(srv)
    lines = error_log_lines(srv)
    n = fake.count()
    for attempt in (1, 2):
        c.equal(coach(c, srv, {"question": "What about my river play?"}, f"failure {attempt}"),
                [("answer", "Coach is unavailable right now: " + failed_with(503)),
                 ("cached", False)], f"fallback answer ({attempt})")
        c.equal(fake.count(), n + attempt, f"failure {attempt}: the provider is asked")
        c.check(wait_until(lambda: error_log_lines(srv) == lines + attempt),
                f"failure {attempt}: one AI error line")
    c.equal(coach_rows(srv), entries, "the fallback answer is not cached")

    n = fake.count()
    c.equal(coach(c, srv, {"question": "  \n "}, "blank question"),
            [("answer", ""), ("cached", False)], "a blank question: an empty answer")
    for body in ({}, {"question": None}, {"question": 7}, {"question": q, "history": "nope"},
                 {"question": q, "history": {"role": "user"}}):
        coach(c, srv, body, f"coach body {body}", status=422)
    c.equal(fake.count(), n, "blank and rejected questions ask nobody")


def test_diagnostics(c, srv):
    """The newest 20 lines of the AI error log, newest first; none when it is unreadable."""
    path = os.path.join(srv.data_dir, "ai-errors.log")
    lines = [f"2026-03-01 14:05:{i:02d}  direct_llm: timeout \u2014 line {i}" for i in range(25)]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n \n" + "\n".join(lines) + "\n\n  \n")
    c.equal(ok_json(c, srv, "/api/diagnostics/ai-errors"), {"errors": lines[:4:-1]},
            "the last 20 lines, newest first")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("first\r\nsecond\r\nthird\r\n")
    c.equal(ok_json(c, srv, "/api/diagnostics/ai-errors"), {"errors": ["third", "second", "first"]},
            "a short log with CR LF line ends")
    os.remove(path)
    os.mkdir(path)
    c.equal(ok_json(c, srv, "/api/diagnostics/ai-errors"), {"errors": []},
            "a log that cannot be read as a file: no lines")
    os.rmdir(path)


def seed_usage(db_path):
    """Usage rows written before start: one just before this UTC month, one at its first
    second, and one of another account. Returns (local total, local this month)."""
    now = datetime.datetime.now(datetime.timezone.utc)
    start = datetime.datetime(now.year, now.month, 1, tzinfo=datetime.timezone.utc)
    for account, at in [("local", start - datetime.timedelta(seconds=1)), ("local", start),
                        ("someone-else", start + datetime.timedelta(seconds=5))]:
        execute(db_path, "INSERT INTO summary_usage (account, player, model, created_at) "
                         "VALUES (?, 'seeded', 'glm-5.2', ?)", account, at.isoformat())
    return 2, 1


def with_keys(c, server_bin, cli, corpus, fake):
    srv = Server(server_bin, env=fake.env())
    import_into(cli, srv.db_path, corpus.rest)
    seeded_total, seeded_month = seed_usage(srv.db_path)
    with srv:
        c.equal(ok_json(c, srv, "/api/diagnostics/ai-errors"), {"errors": []},
                "no AI error log yet: no lines")
        stat_line = test_player_read(c, srv, fake, corpus)
        test_chat(c, srv, fake, corpus.villain, stat_line)
        test_leaks(c, srv, fake, corpus)
        test_coach(c, srv, fake)
        # Three stored reads and two stored leak reports; coach answers are not counted.
        c.equal(answer(c, srv.get("/api/usage"), "usage"),
                [("account", "local"), ("summaries_total", seeded_total + 5),
                 ("summaries_this_month", seeded_month + 5)], "usage counts")
        test_diagnostics(c, srv)


# --- the server without keys -------------------------------------------------------------
def without_keys(c, server_bin, corpus, fake):
    """No hero, then no key: the coach's 404, the fallback answer never cached, and reads that
    fail without a request."""
    srv = Server(server_bin, env=fake.env(keys=False))
    with srv:
        n = fake.count()
        r = srv.post("/api/coach", {"question": "How am I doing?"})
        c.equal((r.status, r.json()), (404, {"detail": "no hero hands in database"}),
                "coach without hero hands")
        c.equal(answer(c, srv.get("/api/usage"), "usage"),
                [("account", "local"), ("summaries_total", 0), ("summaries_this_month", 0)],
                "usage of a new database")
        c.equal(answer(c, srv.get("/api/leaks"), "leaks without hero"),
                [("leaks", ""), ("cached", False),
                 ("reason", "No AI leak report: it needs at least 200 hands and there are 0.")],
                "leak report without hands")

        with open(corpus.rest, "rb") as f:
            r = srv.upload([("hands.txt", f.read())])
        c.equal(r.status, 200, "hands imported")
        for attempt in (1, 2):
            c.equal(answer(c, srv.post("/api/coach", {"question": "How am I doing?"}),
                           f"coach without key {attempt}"),
                    [("answer", "Coach is unavailable right now: " + no_key()),
                     ("cached", False)],
                    f"coach without a key: the answer names the key ({attempt})")
        c.equal(coach_rows(srv), [], "no coach answer is cached without a key")
        c.equal(player_read(c, srv, corpus.villain, "read without key"),
                [("player", corpus.villain), ("summary", ""), ("cached", False),
                 ("ai_error", "no_api_key"), ("reason", "No AI read of this player: " + no_key())],
                "read without a key")
        c.equal(answer(c, srv.post(f"/api/player/{quoted(corpus.villain)}/chat",
                                   {"message": "Hi"}), "chat without key"),
                [("answer", ""), ("ai_error", "llm_failed"),
                 ("reason", "No AI answer about this player: "
                            + no_key("ANTHROPIC_API_KEY", "claude-haiku-4-5"))],
                "chat without a key (and none for the coach model either)")
        c.equal(answer(c, srv.get("/api/leaks"), "leaks without key"),
                [("leaks", ""), ("cached", False), ("reason", "No AI leak report: " + no_key())],
                "leak report without a key")
        c.equal(fake.count(), n, "without a key nothing reaches the provider")
        c.equal(rows_of(srv.db_path, "SELECT count(*) FROM summary_usage"), [(0,)],
                "nothing is logged as usage")


def main():
    server_bin, cli = sys.argv[1:3]
    c = Checks()
    work = tempfile.mkdtemp(prefix="feltwise-ai-texts-test-")
    try:
        corpus = Corpus(cli, work)
        c.check(corpus.villain_hands >= 21, f"the busiest opponent has a sample: "
                                            f"{corpus.villain_hands}")
        with FakeProvider() as fake:
            with_keys(c, server_bin, cli, corpus, fake)
            without_keys(c, server_bin, corpus, fake)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


if __name__ == "__main__":
    main()

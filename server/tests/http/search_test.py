"""HTTP tests of the plain-English hand search: the real server asks a fake Z.AI provider on
loopback to translate the request, and the answer is checked against the hands as feltwise-cli
parses them. Also: the search without a key, with a failing provider, with a reply that is not
JSON, without a query, and with a configured hero other than the hands' owner (who has none
of his own). A request the AI did not turn into a query lists all the hero's hands and says so
(`understood` false and the reason); one it did says `understood` true.

Usage: search_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, FakeProvider, Server, cli_json, generate_hands, import_into,  # noqa: E402
                           ok_json, position_label, seated, wait_until)

HERO = "Hëro Ω"
ZAI_PATH = "/api/paas/v4/chat/completions"
PROMPT = (
    "Convert a poker hand-search request into a JSON object with ONLY these optional keys "
    "(omit any that don't apply): positions (array of EP/MP/CO/BTN/SB/BB), hero_3bet_pf (bool), "
    "hero_faced_3bet (bool), hero_faced_4bet (bool), hero_cbet_flop (bool), went_to_showdown "
    "(bool), hero_won (bool), saw_flop (bool), min_pot_bb (number), text_terms (array of "
    "card/board strings like 'As','Kh'). Output ONLY the JSON object, no prose. "
    "'I' / 'me' = hero.")
QUERY_KEYS = ["positions", "hero_3bet_pf", "hero_faced_3bet", "hero_faced_4bet",
              "hero_cbet_flop", "went_to_showdown", "hero_won", "saw_flop", "min_pot_bb",
              "text_terms"]
DIGEST_KEYS = ["hand_id", "played_at", "table", "player_cards", "hero_cards", "board",
               "pot_cents", "player_net_cents", "went_to_showdown"]
EMPTY_QUERY = {"positions": [], "hero_3bet_pf": None, "hero_faced_3bet": None,
               "hero_faced_4bet": None, "hero_cbet_flop": None, "went_to_showdown": None,
               "hero_won": None, "saw_flop": None, "min_pot_bb": 0.0, "text_terms": []}
NOT_UNDERSTOOD = "The search was not understood, so all your hands are listed: "


def parsed_hands(cli, folder):
    """Every hand of the generated files as feltwise-cli parses them, in the server's cache
    order for hands imported before start (numeric hand id)."""
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    return sorted(cli_json(cli, "parse", *files), key=lambda h: int(h["hand_id"]))


def search(c, srv, text, what, reason=None):
    """POST /api/search with `text`, checked for status, key order and whether it was
    understood: when `reason` is given, not understood for that reason (the text after the
    common opening). Its JSON, or None."""
    r = srv.post("/api/search", {"query": text})
    c.equal(r.status, 200, f"{what}: status ({r.body[:300]!r})")
    if r.status != 200:
        return None
    answer = r.json()
    c.equal(list(answer), ["count", "query", "hands", "understood"]
            + (["reason"] if reason else []), f"{what}: answer keys")
    c.equal((answer.get("understood"), answer.get("reason")),
            (False, NOT_UNDERSTOOD + reason) if reason else (True, None), f"{what}: understood")
    c.equal(list(answer["query"]), QUERY_KEYS, f"{what}: query keys")
    c.equal(answer["count"] >= len(answer["hands"]), True, f"{what}: count covers the hands")
    for d in answer["hands"][:1]:
        c.equal(list(d), DIGEST_KEYS, f"{what}: digest keys")
    return answer


def digests_of(c, srv, player, ids):
    """The player's hand digests (GET /api/player/{name}/hands) whose hand id is in `ids`."""
    rows = ok_json(c, srv, "/api/player/" + urllib.parse.quote(player, safe="") + "/hands")
    return [d for d in rows or [] if d["hand_id"] in ids]


def eventually(read, fragment, timeout=30):
    """The text `read()` gives once it holds `fragment` (polling), else its last text."""
    wait_until(lambda: fragment in read(), timeout)
    return read()


def file_text(path):
    """The file's text, or "" when it does not exist."""
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def with_key(server_bin, cli, hh, hands, fake, c):
    """The server sends one chat request per search and runs the object it gets back."""
    hero_hands = [h for h in hands if h["hero"] == HERO]
    won = {h["hand_id"] for h in hero_hands if h["collected_cents"].get(HERO, 0) > 0}
    c.check(0 < len(won) < len(hero_hands), f"some but not all hands won: {len(won)}")
    srv = Server(server_bin, env={"ZAI_API_KEY": "test-key", "FELTWISE_ZAI_BASE_URL": fake.url,
                                  "FELTWISE_COACH_MODEL": ""})
    import_into(cli, srv.db_path, hh)
    with srv:
        # A reply that wraps the object in prose: only hero_won is set.
        fake.answer('Sure! Here is your search: {"hero_won": true} — good luck.')
        text = "Show me the pots I won — même les petits 🂡"
        before = fake.count()
        answer = search(c, srv, text, "won hands")
        c.equal(fake.count(), before + 1, "one provider request per search")
        path, headers, raw = fake.last()
        c.equal(path, ZAI_PATH, "provider path")
        c.equal(headers.get("authorization"), "Bearer test-key", "key header")
        c.check((headers.get("content-type") or "").startswith("application/json"),
                f"request content type {headers.get('content-type')!r}")
        sent = json.loads(raw)
        c.equal(list(sent), ["model", "messages", "max_tokens", "temperature"], "request keys")
        c.equal(sent.get("model"), "glm-5.2", "the coach model by default")
        c.equal(sent.get("max_tokens"), 1500, "GLM output budget floor")
        c.check(sent.get("temperature") == 0 and isinstance(sent.get("temperature"), float),
                f"temperature 0.0 as a decimal: {sent.get('temperature')!r}")
        c.equal(sent.get("messages"), [{"role": "system", "content": PROMPT},
                                       {"role": "user", "content": text}],
                "system prompt without the coaching voice, then the request text")
        if answer:
            c.equal(answer["query"], dict(EMPTY_QUERY, hero_won=True), "query of the reply")
            c.equal(answer["count"], len(won), "count of won hands")
            c.equal([d["hand_id"] for d in answer["hands"]],
                    [h["hand_id"] for h in hero_hands if h["hand_id"] in won],
                    "won hands in cache order")
            c.equal(answer["hands"], digests_of(c, srv, HERO, won), "digests of the won hands")
            by_id = {h["hand_id"]: h for h in hands}
            for d in answer["hands"]:
                h = by_id[d["hand_id"]]
                if (d["hero_cards"], d["board"], d["pot_cents"]) != (
                        h["hero_cards"], h["board"], h["total_pot_cents"]):
                    c.check(False, f"digest {d} disagrees with the parsed hand")
                    break

        # Several criteria at once, counted independently from the parsed hands.
        fake.answer('{"positions": ["CO", "BTN"], "min_pot_bb": 20, "went_to_showdown": null,'
                    ' "note": "ignored"}')
        answer = search(c, srv, "big pots I played from the cutoff or button", "late big pots")
        want = [h["hand_id"] for h in hero_hands
                if position_label(h, HERO) in ("CO", "BTN")
                and h["total_pot_cents"] / h["bb_cents"] >= 20]
        c.check(len(want) > 0, "some late-position big pots exist")
        if answer:
            c.equal(answer["query"], dict(EMPTY_QUERY, positions=["BTN", "CO"], min_pot_bb=20.0),
                    "query with positions and pot size")
            c.equal((answer["count"], [d["hand_id"] for d in answer["hands"]]),
                    (len(want), want), "late big pots")

        # A reply that is not JSON: the empty query, all the hero's hands, one warning.
        unusable = "the answer of Z.AI for the model glm-5.2 was not in the form asked for."
        fake.answer("{hero_won: yes please")
        answer = search(c, srv, "hands I won", "unparseable reply", unusable)
        if answer:
            c.equal((answer["query"], answer["count"], len(answer["hands"])),
                    (EMPTY_QUERY, len(hero_hands), len(hero_hands)), "unparseable reply")
        warning = "hand-search parse failed: {hero_won: yes please"
        c.check(warning in eventually(srv.stderr, warning), "warning for the unparseable reply")

        # Prose without an object is not understood either; an empty object is: the AI found
        # nothing to narrow the search by.
        for reply, reason in (("Sorry, I cannot help with that.", unusable), ("{}", None)):
            fake.answer(reply)
            answer = search(c, srv, "show me everything", f"reply {reply!r}", reason)
            if answer:
                c.equal((answer["query"], answer["count"]), (EMPTY_QUERY, len(hero_hands)),
                        f"reply {reply!r}: all the hero's hands")

        # The provider fails: the empty query, and a line in the AI error log.
        fake.answer(status=500)
        answer = search(c, srv, "hands I won", "provider error",
                        "Z.AI answered the request for the model glm-5.2 with the error HTTP "
                        "500 (details in ~/.feltwise/ai-errors.log).")
        if answer:
            c.equal((answer["query"], answer["count"], len(answer["hands"])),
                    (EMPTY_QUERY, len(hero_hands), len(hero_hands)), "provider error")
        error_log = os.path.join(srv.data_dir, "ai-errors.log")
        log = eventually(lambda: file_text(error_log), "direct_llm: ")
        lines = [ln for ln in log.splitlines() if "direct_llm: " in ln]
        c.equal(len(lines), 1, f"one AI error line: {log!r}")
        c.check(any("500" in ln for ln in lines), f"the error line names the status: {log!r}")

        # Bodies without a text query are rejected before any AI call.
        before = fake.count()
        for body in ({}, {"text": "hands I won"}, {"query": None}, {"query": 5}):
            r = srv.post("/api/search", body)
            c.equal(r.status, 422, f"search body {body}")
        c.equal(fake.count(), before, "no provider request for a rejected body")

        # A configured hero other than the hands' owner: the search looks at the configured
        # hero's own hands, so count and list agree; he has none here, even though he sits in
        # some of the owner's won hands. Named back as the owner, the search finds them again.
        opponents = {}
        for h in hero_hands:
            if h["hand_id"] in won:
                for s in h["seats"]:
                    if s["player"] != HERO:
                        opponents[s["player"]] = opponents.get(s["player"], 0) + 1
        other = max(sorted(opponents), key=lambda p: opponents[p])
        r = srv.put("/api/settings", {"hero_name": other})
        c.equal(r.status, 200, f"set hero {other} ({r.body[:200]!r})")
        fake.answer('{"hero_won": true}')
        answer = search(c, srv, "hands I won", "other configured hero")
        c.check(any(seated(h, other) for h in hero_hands if h["hand_id"] in won),
                f"{other} sits in some of the owner's won hands")
        if answer:
            c.equal((answer["count"], answer["hands"]), (0, []),
                    "the configured hero has no hands of his own")
        r = srv.put("/api/settings", {"hero_name": HERO})
        c.equal(r.status, 200, f"set hero {HERO} back")
        fake.answer('{"hero_won": true}')
        answer = search(c, srv, "hands I won", "the owner named as hero")
        if answer:
            c.equal((answer["count"], answer["hands"]), (len(won), digests_of(c, srv, HERO, won)),
                    "the owner's won hands, counted and listed alike")


def without_key(server_bin, cli, hh, hands, fake, c):
    """No key anywhere: no request leaves, and the search returns every hero hand."""
    hero_hands = [h for h in hands if h["hero"] == HERO]
    srv = Server(server_bin, env={"ZAI_API_KEY": "", "FELTWISE_ZAI_BASE_URL": fake.url,
                                  "FELTWISE_COACH_MODEL": ""})
    os.makedirs(srv.data_dir, exist_ok=True)
    open(os.path.join(srv.data_dir, ".env"), "w").close()
    import_into(cli, srv.db_path, hh)
    with srv:
        fake.answer('{"hero_won": true}')
        before = fake.count()
        answer = search(c, srv, "hands I won", "without key",
                        "no ZAI_API_KEY is set for the model glm-5.2. Add the line "
                        "ZAI_API_KEY=your-key to ~/.feltwise/.env or set ZAI_API_KEY in the "
                        "environment.")
        c.equal(fake.count(), before, "no provider request without a key")
        if answer:
            c.equal(answer["query"], EMPTY_QUERY, "empty query without a key")
            c.equal(answer["count"], len(hero_hands), "all hero hands without a key")
            c.equal([d["hand_id"] for d in answer["hands"]],
                    [h["hand_id"] for h in hero_hands], "all hero hands listed without a key")
        warning = "no ZAI_API_KEY — skipping GLM call"
        c.check(warning in eventually(srv.stderr, warning), "missing key warning")
        c.check(not os.path.exists(os.path.join(srv.data_dir, "ai-errors.log")),
                "a missing key writes no AI error line")


def main():
    server_bin, cli = sys.argv[1:3]
    c = Checks()
    work = tempfile.mkdtemp(prefix="feltwise-search-test-")
    try:
        hh = os.path.join(work, "gen")
        generate_hands(cli, hh, 400, seed=23, extra=("--tables", "3", "--hero", HERO))
        hands = parsed_hands(cli, hh)
        c.check(len(hands) == 400 and all(h["hero"] == HERO for h in hands),
                "generated hands all belong to the hero")
        with FakeProvider() as fake:
            with_key(server_bin, cli, hh, hands, fake, c)
            without_key(server_bin, cli, hh, hands, fake, c)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


if __name__ == "__main__":
    main()

"""HTTP tests of the AI features when keys are missing, against the real server and a fake
provider on loopback: the model the player read and the player chat use when their own model's
provider has no key (the coach model, unless the user chose theirs; logged once per run; keys
read on every call), and the reason every endpoint gives for an AI text it could not write,
naming the missing key and where it goes, or what went wrong when the key is there.

Usage: ai_keys_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, FakeProvider, Server, cli_json, free_port,  # noqa: E402
                           generate_hands, import_into, ok_json, quoted)

HERO = "Hero"
ZAI_PATH = "/api/paas/v4/chat/completions"
ANTHROPIC_PATH = "/v1/messages"
XAI_PATH = "/v1/chat/completions"
ERROR_LOG = "(details in ~/.feltwise/ai-errors.log)."


def no_key(variable, model):
    """The cause of a text whose model's provider has no key."""
    return (f"no {variable} is set for the model {model}. Add the line {variable}=your-key to "
            f"~/.feltwise/.env or set {variable} in the environment.")


def unreachable(provider, model):
    """The cause of a text whose provider could not be reached."""
    return f"{provider} could not be reached for the model {model}; check the network {ERROR_LOG}"


class Corpus:
    """The hero's generated hands (enough for tilt reports, study candidates, sessions, progress
    and the leak report) in a database that each server gets a copy of, and the busiest
    opponent, who has enough hands for a read."""

    def __init__(self, cli, work):
        gen = os.path.join(work, "gen")
        generate_hands(cli, gen, 1500, seed=11, extra=("--tables", "2", "--hero", HERO))
        files = sorted(os.path.join(gen, f) for f in os.listdir(gen))
        counts = {}
        for h in cli_json(cli, "parse", *files):
            for s in h["seats"]:
                if s["player"] != HERO:
                    counts[s["player"]] = counts.get(s["player"], 0) + 1
        self.villain = max(sorted(counts), key=lambda p: counts[p])
        self.db = os.path.join(work, "template.db")
        import_into(cli, self.db, gen)

    def server(self, server_bin, env):
        """A server (not started) on a copy of the database with `env`."""
        srv = Server(server_bin, env=env)
        os.makedirs(srv.data_dir, exist_ok=True)
        shutil.copyfile(self.db, srv.db_path)
        return srv


def ask_about_villain(srv, villain, text):
    """(status, JSON) of the AI `text` ("chat" or "read") about `villain`, asked afresh."""
    if text == "chat":
        r = srv.post(f"/api/player/{quoted(villain)}/chat", {"message": "How do I beat him?"})
    else:
        r = srv.get(f"/api/player/{quoted(villain)}/summary?refresh=true")
    return r.status, r.json() if r.status == 200 else r.body


# name, the AI text, the server's environment, the request that must reach the provider (path,
# model) or None, and for none the reason of the failure; whether the fallback is logged.
FALLBACKS = [
    ("only the Z.AI key: the chat uses the coach model", "chat",
     {"ZAI_API_KEY": "k"}, (ZAI_PATH, "glm-5.2"), None, True),
    ("an empty chat model counts as not chosen", "chat",
     {"ZAI_API_KEY": "k", "FELTWISE_CHAT_MODEL": ""}, (ZAI_PATH, "glm-5.2"), None, True),
    ("only the chat model's key: no fallback", "chat",
     {"ANTHROPIC_API_KEY": "k"}, (ANTHROPIC_PATH, "claude-haiku-4-5"), None, False),
    ("a chosen chat model is kept and names its missing key", "chat",
     {"ZAI_API_KEY": "k", "FELTWISE_CHAT_MODEL": "claude-haiku-4-5"}, None,
     "No AI answer about this player: " + no_key("ANTHROPIC_API_KEY", "claude-haiku-4-5"),
     False),
    ("no key for either model: nothing to fall back to", "chat",
     {"XAI_API_KEY": "k"}, None,
     "No AI answer about this player: " + no_key("ANTHROPIC_API_KEY", "claude-haiku-4-5"),
     False),
    ("the read without its Z.AI key uses a coach model of xAI", "read",
     {"XAI_API_KEY": "k", "FELTWISE_COACH_MODEL": "grok-4"}, (XAI_PATH, "grok-4"), None, True),
    ("a chosen summary model is kept", "read",
     {"XAI_API_KEY": "k", "FELTWISE_COACH_MODEL": "grok-4", "FELTWISE_SUMMARY_MODEL": "glm-4.6"},
     None, "No AI read of this player: " + no_key("ZAI_API_KEY", "glm-4.6"), False),
]


def fallbacks(c, server_bin, corpus, fake):
    """Each case asks twice; the fallback's log line appears once."""
    for name, text, env, want_request, reason, logged in FALLBACKS:
        fake.answer("Exploit his folds.")
        env = dict(fake.env(keys=False), **env)
        with corpus.server(server_bin, env) as srv:
            for attempt in (1, 2):
                what = f"{name} ({attempt})"
                before = fake.count()
                status, got = ask_about_villain(srv, corpus.villain, text)
                c.equal(status, 200, f"{what}: status ({got!r:.200})")
                if status != 200:
                    continue
                if want_request:
                    c.equal(fake.count(), before + 1, f"{what}: one request")
                    if fake.count() == before + 1:
                        path, _, body = fake.last()
                        c.equal((path, fake.bodies(before)[0]["model"]), want_request,
                                f"{what}: provider and model")
                    c.equal((got.get("answer", got.get("summary")), got["ai_error"]),
                            ("Exploit his folds.", ""), f"{what}: the answer")
                    c.check("reason" not in got, f"{what}: no reason with an answer")
                else:
                    c.equal(fake.count(), before, f"{what}: no request")
                    c.equal((got["ai_error"], got.get("reason")),
                            ("llm_failed" if text == "chat" else "no_api_key", reason),
                            f"{what}: the error and its reason")
            feature = "player chat" if text == "chat" else "player read"
            lines = [ln for ln in srv.stderr().splitlines()
                     if f"the {feature} uses the coach model" in ln]
            c.equal(len(lines), 1 if logged else 0, f"{name}: fallback log lines {lines}")


def key_added_while_running(c, server_bin, corpus, fake):
    """Keys are read on every call: a Z.AI key written to the key file while the server runs
    serves the very next chat through the coach model."""
    fake.answer("Now I can see him.")
    with corpus.server(server_bin, fake.env(keys=False)) as srv:
        before = fake.count()
        status, got = ask_about_villain(srv, corpus.villain, "chat")
        c.equal((status, fake.count()), (200, before), "no key yet: no request")
        if status == 200:
            c.equal(got.get("reason"), "No AI answer about this player: "
                    + no_key("ANTHROPIC_API_KEY", "claude-haiku-4-5"), "no key yet: the reason")
        with open(os.path.join(srv.data_dir, ".env"), "a") as f:
            f.write("\nZAI_API_KEY=added-later\n")
        status, got = ask_about_villain(srv, corpus.villain, "chat")
        c.equal((status, got), (200, {"answer": "Now I can see him.", "ai_error": ""}),
                "the key written meanwhile is used")
        if fake.count() == before + 1:
            path, headers, _ = fake.last()
            c.equal((path, headers.get("authorization")), (ZAI_PATH, "Bearer added-later"),
                    "the chat went to the coach model with the new key")


def every_reason(c, srv, cause, chat_cause, what):
    """Every endpoint that stands in for a missing AI text answers the reason: `cause` for the
    coach model's texts and the read, `chat_cause` for the chat."""
    coach = srv.post("/api/coach", {"question": "Where do I lose?"})
    c.equal((coach.status, coach.json()),
            (200, {"answer": "Coach is unavailable right now: " + cause, "cached": False}),
            f"{what}: coach")
    reasons = {
        "read": (ok_json(c, srv, f"/api/player/{quoted(srv.villain)}/summary") or {}).get("reason"),
        "chat": srv.post(f"/api/player/{quoted(srv.villain)}/chat",
                         {"message": "Hi"}).json().get("reason"),
        "leaks": (ok_json(c, srv, "/api/leaks") or {}).get("reason"),
        "debrief": (ok_json(c, srv, "/api/sessions/1/review") or {}).get("reason"),
        "latest": (ok_json(c, srv, "/api/review/latest") or {}).get("reason"),
        "progress": (ok_json(c, srv, "/api/progress/review") or {}).get("reason"),
        "search": srv.post("/api/search", {"query": "hands I won"}).json().get("reason"),
    }
    c.equal(reasons, {
        "read": "No AI read of this player: " + cause,
        "chat": "No AI answer about this player: " + chat_cause,
        "leaks": "No AI leak report: " + cause,
        "debrief": "No AI debrief of this session: " + cause,
        "latest": "No AI debrief of this session: " + cause,
        "progress": "No AI review of your progress: " + cause,
        "search": "The search was not understood, so all your hands are listed: " + cause,
    }, f"{what}: reasons")
    tilt = (ok_json(c, srv, "/api/tilt") or {}).get("reports", [])
    c.check(len(tilt) >= 1, f"{what}: the hands show a tilt pattern")
    c.equal([(r["note"], r.get("note_reason")) for r in tilt],
            [("", "No AI note on this pattern: " + cause)] * len(tilt), f"{what}: tilt notes")
    items = (ok_json(c, srv, "/api/study?annotate_n=2") or {}).get("items", [])
    c.check(len(items) > 2, f"{what}: study candidates beyond the annotated ones")
    c.equal([(i["note"], i.get("note_reason")) for i in items],
            [("", "No AI note on this hand: " + cause)] * 2 + [("", None)] * (len(items) - 2),
            f"{what}: study notes (none asked for past annotate_n)")
    return [coach.json()["answer"], *reasons.values(), *(r["note_reason"] for r in tilt)]


def missing_texts(c, server_bin, corpus, fake):
    """Without any key every reason names the key and where it goes, and nothing is sent; with
    the keys set and the provider out of reach, every reason says so and blames no key."""
    srv = corpus.server(server_bin, fake.env(keys=False))
    srv.villain = corpus.villain
    with srv:
        before = fake.count()
        every_reason(c, srv, no_key("ZAI_API_KEY", "glm-5.2"),
                     no_key("ANTHROPIC_API_KEY", "claude-haiku-4-5"), "no key")
        c.equal(fake.count(), before, "no key: no request")

    closed = f"http://127.0.0.1:{free_port()}"
    env = dict(fake.env(), FELTWISE_ZAI_BASE_URL=closed, FELTWISE_ANTHROPIC_BASE_URL=closed,
               FELTWISE_XAI_BASE_URL=closed)
    srv = corpus.server(server_bin, env)
    srv.villain = corpus.villain
    with srv:
        texts = every_reason(c, srv, unreachable("Z.AI", "glm-5.2"),
                             unreachable("Anthropic", "claude-haiku-4-5"), "out of reach")
        c.equal([t for t in texts if "API_KEY" in t], [], "a key that is set is never blamed")


def main():
    server_bin, cli = sys.argv[1:3]
    c = Checks()
    work = tempfile.mkdtemp(prefix="feltwise-ai-keys-test-")
    try:
        corpus = Corpus(cli, work)
        with FakeProvider() as fake:
            fallbacks(c, server_bin, corpus, fake)
            key_added_while_running(c, server_bin, corpus, fake)
            missing_texts(c, server_bin, corpus, fake)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


if __name__ == "__main__":
    main()

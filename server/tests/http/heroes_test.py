"""HTTP tests of one database holding two heroes' hands (a second account, a friend's files):
every answer describes the hero the frame's rule names (the saved screen name), never the
other one, and the review inbox is not raised by the other hero's hands.

Usage: heroes_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, Server, cli_json, generate_hands, import_into,  # noqa: E402
                           ok_json)

HERO = "Hero"
FRIEND = "Friend"


def files_of(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder))


def same_hero_everywhere(c, srv, cli, hero, own_hands, what):
    """The summary, sessions, debrief session, report card, opponents and search of `hero`."""
    summary = ok_json(c, srv, "/api/summary", f"{what}: summary") or {}
    c.equal((summary.get("player"), summary.get("hands")), (hero, own_hands), f"{what}: summary")
    sessions = ok_json(c, srv, "/api/sessions", f"{what}: sessions") or [{}]
    c.equal(sessions, cli_json(cli, "sessions", "--hero", hero, "--db", srv.db_path),
            f"{what}: the sessions are {hero}'s")
    card = ok_json(c, srv, "/api/sessions/latest/report-card", f"{what}: report card") or {}
    c.equal(card.get("hands"), sessions[-1].get("hands"), f"{what}: report card session")
    latest = ok_json(c, srv, "/api/review/latest", f"{what}: latest review") or {}
    c.equal((latest.get("index"), latest.get("hands")),
            (sessions[-1].get("index"), sessions[-1].get("hands")), f"{what}: latest review")
    opponents = ok_json(c, srv, "/api/opponents?min_hands=1", f"{what}: opponents") or []
    c.check(all(o["player"] != hero for o in opponents), f"{what}: {hero} is no opponent")
    found = srv.post("/api/search", {"query": "all my hands"})
    c.equal(found.status, 200, f"{what}: search")
    if found.status == 200:
        c.equal(found.json().get("count"), own_hands, f"{what}: the search counts {hero}'s hands")


def main():
    server_bin, cli = sys.argv[1:3]
    c = Checks()
    work = tempfile.mkdtemp(prefix="feltwise-heroes-test-")
    try:
        mine, theirs = os.path.join(work, "mine"), os.path.join(work, "theirs")
        generate_hands(cli, mine, 400, seed=31, extra=("--tables", "2", "--hero", HERO))
        generate_hands(cli, theirs, 300, seed=32, extra=("--tables", "2", "--hero", FRIEND))
        mine_n = len(cli_json(cli, "parse", *files_of(mine)))
        theirs_n = len(cli_json(cli, "parse", *files_of(theirs)))
        home = os.path.join(work, "home")
        import_into(cli, os.path.join(home, ".feltwise", "feltwise.db"), mine)
        # No AI key: the debrief is answered empty with its reason, which is all this needs.
        with Server(server_bin, home=home, env={"ZAI_API_KEY": "", "ANTHROPIC_API_KEY": "",
                                                "XAI_API_KEY": ""}) as srv:
            r = srv.put("/api/settings", {"hero_name": HERO})
            c.equal(r.status, 200, f"save the hero ({r.body[:200]!r})")
            same_hero_everywhere(c, srv, cli, HERO, mine_n, "one hero")
            c.equal(ok_json(c, srv, "/api/review/pending"), {"pending": False},
                    "the latest review was seen")

            # The friend's files are uploaded: stored, but nothing new to review for Hero.
            uploads = [(os.path.basename(p), open(p, "rb").read()) for p in files_of(theirs)]
            r = srv.upload(uploads)
            c.equal((r.status, r.json().get("inserted") if r.status == 200 else None),
                    (200, theirs_n), f"upload the friend's hands ({r.body[:200]!r})")
            c.equal(ok_json(c, srv, "/api/review/pending"), {"pending": False},
                    "another hero's hands raise no review")
            same_hero_everywhere(c, srv, cli, HERO, mine_n, "two heroes, Hero saved")

            # Saving the friend's name makes every answer his.
            r = srv.put("/api/settings", {"hero_name": FRIEND})
            c.equal(r.status, 200, f"save the friend as hero ({r.body[:200]!r})")
            same_hero_everywhere(c, srv, cli, FRIEND, theirs_n, "two heroes, Friend saved")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


if __name__ == "__main__":
    main()

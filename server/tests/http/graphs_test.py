"""HTTP tests of the graph endpoints and the drill-down on one player: the five distributions,
the detail profile, a player's hands, the hand replay, the showdown profile and the head-to-head
tendencies, against the real server over a real database. Answers are cross-checked with
feltwise-cli and with the parsed hands of the same files.

Usage: graphs_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, Server, check_paging, cli_json,  # noqa: E402
                           generate_hands, import_into, ok_json, position_label, quoted, seated)

HERO = "Zoë van Ω"  # a blank and non-ASCII letters, so the path must be percent-encoded

GRAPH_KEYS = {
    "by-position": ["position", "showdown_bb", "nonshowdown_bb", "total_bb", "hands"],
    "max-street": ["street", "count"],
    "by-hour": ["hour", "bb", "hands"],
    "showdown-strength": ["hand_class", "won_bb", "lost_bb", "count"],
    "pot-size": ["range", "count"],
}
POSITIONS = ["EP", "MP", "CO", "BTN", "SB", "BB"]
STREETS = ["Preflop", "Flop", "Turn", "River", "Showdown"]
POT_RANGES = ["0-2", "2-4", "4-8", "8-15", "15-25", "25-40", "40-60", "60-100", "100-200", "200+"]
POT_EDGES = [0, 2, 4, 8, 15, 25, 40, 60, 100, 200]
DIGEST_KEYS = ["hand_id", "played_at", "table", "player_cards", "hero_cards", "board",
               "pot_cents", "player_net_cents", "went_to_showdown"]
REPLAY_KEYS = ["hand_id", "table", "bb_cents", "button_seat", "hero", "hero_cards", "seats",
               "board", "streets", "collected_cents", "total_pot_cents", "showdown_players",
               "datetime_et", "sb_cents", "currency", "shown_cards"]
PROFILE_KEYS = ["player", "n_revealed", "tiers", "won_by_tier", "loose_showdown_pct", "recent",
                "grid"]
VS_HERO_KEYS = ["villain", "hands_together", "pots_contested", "hero_net_cents",
                "threebets_your_opens", "folds_to_your_3bet", "folds_to_your_cbet"]
DETAIL_KEYS = ["player", "overall", "by_position", "by_street", "steals"]
# Labels of larger tables fold into the six rows of the position chart.
FOLD = {"UTG": "EP", "UTG1": "EP", "MP1": "MP", "LJ": "MP", "HJ": "CO"}


def empty_database(server_bin, c):
    """No hands: the graphs are their all-zero rows, an unknown player has the empty forms, and
    vs-hero is the short form with or without a configured hero."""
    with Server(server_bin) as srv:
        want = {
            "by-position": [[p, 0.0, 0.0, 0.0, 0] for p in POSITIONS],
            "max-street": [[s, 0] for s in STREETS],
            "by-hour": [[h, 0.0, 0] for h in range(24)],
            "showdown-strength": [],
            "pot-size": [[r, 0] for r in POT_RANGES],
        }
        for graph, rows in want.items():
            got = ok_json(c, srv, f"/api/graphs/{graph}")
            c.equal([list(r) for r in got], [GRAPH_KEYS[graph]] * len(rows), f"{graph} keys")
            c.equal([list(r.values()) for r in got], rows, f"{graph} without hands")
        for name in ("Nobody", HERO):
            c.equal(ok_json(c, srv, f"/api/player/{quoted(name)}/vs-hero"),
                    {"villain": name, "hands_together": 0}, f"vs-hero of {name} without hero")
        c.equal(ok_json(c, srv, "/api/player/Nobody/hands"), [], "hands of nobody")
        r = srv.get("/api/hand/123")
        c.equal((r.status, r.json()), (404, {"detail": "hand not found"}), "hand in empty store")

        r = srv.put("/api/settings", {"hero_name": HERO})
        c.equal(r.status, 200, f"set hero ({r.body[:200]!r})")
        c.equal(ok_json(c, srv, f"/api/player/{quoted(HERO)}/vs-hero"),
                {"villain": HERO, "hands_together": 0}, "vs-hero of the configured hero")
        other = ok_json(c, srv, "/api/player/Nobody/vs-hero")
        c.equal(list(other), VS_HERO_KEYS, "vs-hero of a stranger with a configured hero")
        c.equal((other["villain"], other["hands_together"]), ("Nobody", 0),
                "stranger never sat with the hero")


def generated(server_bin, cli, work, c):
    """Generated hands imported before start, checked against their parsed form and the CLI."""
    hh = os.path.join(work, "gen")
    generate_hands(cli, hh, 1200, seed=23, extra=("--tables", "3", "--hero", HERO))
    files = sorted(os.path.join(hh, f) for f in os.listdir(hh))
    hands = {h["hand_id"]: h for h in cli_json(cli, "parse", *files)}
    mine = [h for h in hands.values() if seated(h, HERO)]
    srv = Server(server_bin)
    import_into(cli, srv.db_path, hh)
    db = srv.db_path
    with srv:
        graphs = {g: ok_json(c, srv, f"/api/graphs/{g}") for g in GRAPH_KEYS}
        for g, rows in graphs.items():
            c.check(all(list(r) == GRAPH_KEYS[g] for r in rows), f"{g} key order")

        per_label = Counter(FOLD.get(position_label(h, HERO), position_label(h, HERO))
                            for h in mine)
        c.equal([[r["position"], r["hands"]] for r in graphs["by-position"]],
                [[p, per_label[p]] for p in POSITIONS], "hands per position")

        def street(h):
            if h["showdown_players"] or h["shown_cards"]:
                return "Showdown"
            n = len(h["board"])
            return "River" if n >= 5 else "Turn" if n == 4 else "Flop" if n == 3 else "Preflop"
        per_street = Counter(street(h) for h in mine)
        c.equal([[r["street"], r["count"]] for r in graphs["max-street"]],
                [[s, per_street[s]] for s in STREETS], "hands per street")

        per_hour = Counter(int(h["datetime_et"].split()[1].split(":")[0]) for h in mine)
        c.equal([[r["hour"], r["hands"]] for r in graphs["by-hour"]],
                [[x, per_hour[x]] for x in range(24)], "hands per hour")

        def pot_range(h):
            bb = h["total_pot_cents"] / (h["bb_cents"] or 1)
            return POT_RANGES[max(i for i, e in enumerate(POT_EDGES) if bb >= e)]
        per_pot = Counter(pot_range(h) for h in mine)
        c.equal([[r["range"], r["count"]] for r in graphs["pot-size"]],
                [[x, per_pot[x]] for x in POT_RANGES], "hands per pot size")
        strength = graphs["showdown-strength"]
        c.check(len(strength) >= 3, f"several made-hand classes: {strength}")
        c.check(sum(r["count"] for r in strength) <= per_street["Showdown"],
                "showdown classes count showdown hands only")

        # The detail profile is the engine's, for the hero, an opponent and a stranger.
        opponents = cli_json(cli, "opponents", "--min-hands", "1", "--db", db)
        villain = opponents[0]["player"]
        for name in (HERO, villain, "Nobody Here"):
            detail = ok_json(c, srv, f"/api/player/{quoted(name)}/detail")
            c.equal(list(detail), DETAIL_KEYS, "detail key order")
            if name == "Nobody Here":  # feltwise-cli refuses a name seated in no hand
                c.equal(detail["overall"]["hands"], 0, "detail of a stranger has no hands")
                continue
            c.equal(detail, cli_json(cli, "detail", "--player", name, "--db", db),
                    f"detail of {name} equals feltwise-cli")

        # A player's hands: one digest per hand he sat in, in the list's (numeric id) order.
        for name in (villain, HERO):
            digests = ok_json(c, srv, f"/api/player/{quoted(name)}/hands")
            stats = cli_json(cli, "stats", "--player", name, "--db", db)
            ids = sorted((i for i, h in hands.items() if seated(h, name)), key=int)
            c.equal([d["hand_id"] for d in digests], ids, f"hands of {name}")
            c.equal(sum(d["player_net_cents"] for d in digests), stats["net_cents"],
                    f"net over the hands of {name}")
            c.check(all(list(d) == DIGEST_KEYS for d in digests), "digest key order")
            d = next(d for d in digests if hands[d["hand_id"]]["board"])
            h = hands[d["hand_id"]]
            c.equal([d["played_at"], d["table"], d["player_cards"], d["hero_cards"], d["board"],
                     d["pot_cents"], d["went_to_showdown"]],
                    [h["datetime_et"], h["table"], h["shown_cards"].get(name, []),
                     h["hero_cards"], h["board"], h["total_pot_cents"],
                     name in h["showdown_players"]], "digest fields")
            shown = [d for d in digests if name in hands[d["hand_id"]]["shown_cards"]]
            c.check(shown, f"{name} showed cards in some hands")
            c.check(all(d["player_cards"] == hands[d["hand_id"]]["shown_cards"][name]
                        for d in shown), f"{name}'s shown cards in his digests")
        c.equal(ok_json(c, srv, "/api/player/Nobody%20Here/hands"), [], "hands of a stranger")
        check_paging(c, srv, f"/api/player/{quoted(villain)}/hands", 97)

        # The replay reads one stored hand.
        h = next(h for h in mine if h["showdown_players"] and len(h["board"]) == 5)
        replay = ok_json(c, srv, f"/api/hand/{h['hand_id']}")
        c.equal(list(replay), REPLAY_KEYS, "replay key order")
        c.equal([replay["hand_id"], replay["table"], replay["bb_cents"], replay["hero"],
                 replay["hero_cards"], replay["board"], replay["total_pot_cents"],
                 len(replay["seats"])],
                [h["hand_id"], h["table"], h["bb_cents"], h["hero"], h["hero_cards"], h["board"],
                 h["total_pot_cents"], len(h["seats"])], "replay of a showdown hand")
        c.equal([s["street"] for s in replay["streets"]], ["preflop", "flop", "turn", "river"],
                "replay streets of a hand dealt to the river")
        c.equal(replay["streets"][-1]["board"], h["board"], "the river's board")
        record_keys = ["datetime_et", "sb_cents", "bb_cents", "currency", "shown_cards"]
        c.equal([replay[k] for k in record_keys], [h[k] for k in record_keys],
                "replay date, stakes and shown cards as in the hand's record")
        c.check(h["shown_cards"], "the replayed hand has shown cards")
        for bad in ("1", "999999999999999", quoted("abc def")):
            r = srv.get(f"/api/hand/{bad}")
            c.equal((r.status, r.json()), (404, {"detail": "hand not found"}), f"hand {bad}")

        # Showdown profiles count every revealed two-card holding.
        shows = Counter(p for h in hands.values() for p, cards in h["shown_cards"].items()
                        if len(cards) == 2)
        shower = max((p for p in shows if p != HERO), key=lambda p: shows[p])
        for name in (shower, HERO):
            profile = ok_json(c, srv, f"/api/player/{quoted(name)}/showdowns")
            c.equal(list(profile), PROFILE_KEYS, "profile key order")
            c.equal(profile["n_revealed"], shows[name], f"revealed holdings of {name}")
            c.equal(len(profile["recent"]), min(shows[name], 100), f"recent entries of {name}")
        c.check(shows[shower] > 0, "an opponent revealed cards")
        empty = ok_json(c, srv, "/api/player/Nobody%20Here/showdowns")
        c.equal(empty, {"player": "Nobody Here", "n_revealed": 0,
                        "tiers": {"premium": 0, "strong": 0, "speculative": 0, "junk": 0},
                        "won_by_tier": {"premium": 0, "strong": 0, "speculative": 0, "junk": 0},
                        "loose_showdown_pct": 0.0, "recent": [], "grid": {}},
                "showdown profile of a stranger")

        # Head to head against the hand's own hero.
        c.equal(ok_json(c, srv, f"/api/player/{quoted(HERO)}/vs-hero"),
                {"villain": HERO, "hands_together": 0}, "vs-hero of the hero himself")
        vs = ok_json(c, srv, f"/api/player/{quoted(villain)}/vs-hero")
        c.equal(list(vs), VS_HERO_KEYS, "vs-hero key order")
        c.equal(vs["villain"], villain, "vs-hero villain")
        c.equal(vs["hands_together"], sum(1 for h in mine if seated(h, villain)),
                "hands together")
        stranger = ok_json(c, srv, "/api/player/Nobody%20Here/vs-hero")
        c.equal(list(stranger), VS_HERO_KEYS, "vs-hero of a stranger is the full form")
        c.equal(stranger["hands_together"], 0, "stranger shares no hand")


def main():
    server_bin, cli = sys.argv[1:3]
    c = Checks()
    work = tempfile.mkdtemp(prefix="feltwise-graphs-test-")
    try:
        empty_database(server_bin, c)
        generated(server_bin, cli, work, c)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


if __name__ == "__main__":
    main()

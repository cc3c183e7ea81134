"""HTTP tests of the statistics endpoints: summary, positions, opponents, one player, the result
curves, notes, the biggest pots, sessions and the filter options, against the real server over a
real database.
Answers are cross-checked with feltwise-cli over the same database, so the server and the
engine agree exactly.

Usage: stats_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import (Checks, Server, check_paging, cli_json,  # noqa: E402
                           generate_hands, import_into, ok_json, position_label)

HERO = "Zoë van Ω"  # a blank and non-ASCII letters, so the path must be percent-encoded
HERO_PATH = urllib.parse.quote(HERO, safe="")

STATS_KEYS = [
    "player", "hands", "net_cents", "vpip_pct", "pfr_pct", "three_bet_pct", "cbet_flop_pct",
    "fold_to_cbet_pct", "aggression_factor", "wtsd_pct", "wsd_pct", "vpip_n", "pfr_n",
    "three_bet_n", "three_bet_opp", "cbet_n", "cbet_opp", "fold_cbet_n", "fold_cbet_opp",
    "saw_flop_n", "showdown_n", "won_showdown_n", "total_rake_cents", "rake_per_hand_cents",
    "wwsf_pct", "fold_to_3bet_pct", "bb_100", "wwsf_n", "fold_3bet_n", "fold_3bet_opp",
    "cold_call_pct", "call_2bet_pct", "squeeze_pct", "cold_4bet_pct", "cold_call_n",
    "cold_call_opp", "call_2bet_n", "call_2bet_opp", "squeeze_n", "squeeze_opp", "cold_4bet_n",
    "cold_4bet_opp",
]
# The summary is the statistics record with the currency of its money last.
SUMMARY_KEYS = STATS_KEYS + ["currency"]
SESSION_KEYS = ["index", "started", "ended", "hands", "net_cents", "bb_per_100", "currency"]
SESSION_HAND_KEYS = ["hand_id", "datetime_et", "table", "position", "net_cents", "net_bb",
                     "bb_cents", "num_players", "went_to_showdown", "currency"]
POT_KEYS = ["hand_id", "date", "net_cents", "net_bb", "pot_cents", "pot_bb", "hero_cards",
            "board", "currency"]
WINNINGS_KEYS = ["hand_index", "hand_id", "net_cents", "cumulative_cents", "cumulative_bb"]
RAKE_KEYS = ["hand_index", "hand_id", "rake_cents", "cumulative_rake_cents",
             "cumulative_rake_bb"]
ALLIN_KEYS = ["hand_index", "hand_id", "actual_cents", "adjusted_cents", "cum_actual_cents",
              "cum_adjusted_cents", "cum_actual_bb", "cum_adjusted_bb"]
NOTE_KEYS = ["player", "note", "tag", "updated_at"]
ISO_UTC = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00$")


def player_stats(summary):
    """The statistics record within a summary (the summary without its currency)."""
    return {k: v for k, v in summary.items() if k != "currency"}


def parsed_hands(cli, folder):
    """Every hand of the generated files, as feltwise-cli parse writes them, by hand id."""
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    return {h["hand_id"]: h for h in cli_json(cli, "parse", *files)}


def empty_database(server_bin, c):
    """No hands: without a hero the summary is 404, with a configured hero the all-zero record;
    every list is empty either way. Bad integers are 422 before anything else."""
    with Server(server_bin) as srv:
        r = srv.get("/api/summary")
        c.equal((r.status, r.json()), (404, {"detail": "no hero hands in database"}),
                "summary without hero")

        def empty_lists(when):
            for path in ("/api/positions", "/api/winnings", "/api/rake", "/api/allin",
                         "/api/sessions", "/api/sessions/1/hands", "/api/opponents",
                         "/api/currencies"):
                c.equal(ok_json(c, srv, path), [], f"{path} {when}")
            c.equal(ok_json(c, srv, "/api/pots/biggest"), {"won": [], "lost": []},
                    f"biggest pots {when}")
            for path in ("/api/sessions/0/hands", "/api/sessions/2/hands",
                         "/api/sessions/-1/hands"):
                r = srv.get(path)
                c.equal((r.status, r.json()), (404, {"detail": "session not found"}),
                        f"{path} {when}")
        empty_lists("without hero")

        for path in ("/api/opponents?min_hands=abc", "/api/pots/biggest?limit=x",
                     "/api/sessions/abc/hands", "/api/sessions/1.5/hands",
                     "/api/summary?min_bb=1.5", "/api/winnings?max_bb=big",
                     "/api/rake?min_bb="):
            c.equal(srv.get(path).status, 422, f"{path} is rejected")

        r = srv.put("/api/settings", {"hero_name": HERO})
        c.equal(r.status, 200, f"set hero ({r.body[:200]!r})")
        summary = ok_json(c, srv, "/api/summary", "summary with configured hero")
        if summary is not None:
            c.equal(list(summary), SUMMARY_KEYS, "summary key order")
            c.equal(summary["player"], HERO, "summary player")
            c.check(all(v == 0 for k, v in summary.items() if k not in ("player", "currency")),
                    f"summary all zero: {summary}")
            c.equal(summary["currency"], "", "summary currency without hands")
        player = ok_json(c, srv, f"/api/player/{HERO_PATH}")
        c.equal(player, player_stats(summary), "player record equals the summary")
        empty_lists("with configured hero")


def notes(server_bin, c):
    """A note saved with only a tag keeps an empty note; saving again replaces both."""
    name = "Bob ßmith 🂡"
    path = "/api/player/" + urllib.parse.quote(name, safe="") + "/note"
    with Server(server_bin) as srv:
        c.equal(ok_json(c, srv, path, "note before saving"),
                {"player": name, "note": "", "tag": "", "updated_at": ""}, "note before saving")
        steps = [
            ({"tag": "nit"}, "", "nit"),
            ({"note": "calls too wide", "tag": "station"}, "calls too wide", "station"),
            ({"note": "only text now"}, "only text now", ""),
            ({}, "", ""),
        ]
        for body, note, tag in steps:
            r = srv.put(path, body)
            c.equal(r.status, 200, f"put {body}")
            saved = r.json()
            c.equal(list(saved), NOTE_KEYS, "note key order")
            c.equal((saved["player"], saved["note"], saved["tag"]), (name, note, tag),
                    f"note after {body}")
            c.check(ISO_UTC.match(saved["updated_at"] or ""), f"updated_at {saved['updated_at']!r}")
            c.equal(ok_json(c, srv, path), saved, f"GET after {body} answers the saved note")
        # A different spelling is a different player.
        other = ok_json(c, srv, "/api/player/" + urllib.parse.quote("bob ßmith 🂡") + "/note")
        c.equal(other["note"] if other else None, "", "names are exact")
        c.equal(srv.put(path, {"note": 5}).status, 422, "a note that is not text")
        r = srv.request("PUT", path, body=b"[1]", headers={"Content-Type": "application/json"})
        c.equal(r.status, 422, "a body that is not an object")

def folded_hand(hand_id, hero, seated=("Ann", "Ben", "Cat")):
    """A three-seat hand of `hero` (plus two of `seated`) in which all fold to the big blind."""
    players = [hero] + [p for p in seated if p != hero][:2]
    lines = [f"PokerStars Hand #{hand_id}: Hold'em No Limit ($0.05/$0.10 USD) - "
             f"2026/06/25 21:{hand_id % 60:02d}:00 ET",
             "Table 'Wezen' 6-max Seat #3 is the button"]
    lines += [f"Seat {i + 1}: {p} ($10 in chips)" for i, p in enumerate(players)]
    lines += [f"{players[0]}: posts small blind $0.05", f"{players[1]}: posts big blind $0.10",
              "*** HOLE CARDS ***", f"Dealt to {hero} [Ah Kd]", f"{players[2]}: folds",
              f"{players[0]}: folds", f"Uncalled bet ($0.05) returned to {players[1]}",
              f"{players[1]} collected $0.10 from pot", "*** SUMMARY ***",
              "Total pot $0.10 | Rake $0"]
    return "\n".join(lines) + "\n\n\n"


def hero_name(server_bin, c):
    """A saved screen name that has no hands while other heroes' hands are stored answers 404
    naming those heroes (a name equal but for case first, then most hands first, at most three
    named) and listing every one of them in that order as `heroes`; a name seated in the hands,
    or a store without hands, answers as before (without `heroes`)."""
    cases = [
        # (what, heroes of the stored hands in order, saved name, status, detail or hands,
        #  the answer's `heroes`)
        ("case only", ["Hero", "Hero"], "hero", 404,
         "no hands for hero 'hero'; the hands stored are Hero's", ["Hero"]),
        ("other heroes, most hands first", ["Ann", "Ben", "Ben"], "Nobody", 404,
         "no hands for hero 'Nobody'; the hands stored are Ben's and Ann's", ["Ben", "Ann"]),
        ("case match first, then three named and the rest counted",
         ["Ann"] * 3 + ["Ben"] * 4 + ["Cat"] * 2 + ["Dan"] * 2 + ["hero"] + ["Eve"], "HERO", 404,
         "no hands for hero 'HERO'; the hands stored are hero's, Ben's, Ann's and those of 3 "
         "other heroes", ["hero", "Ben", "Ann", "Cat", "Dan", "Eve"]),
        ("one more than named", ["Ann", "Ben", "Cat", "Dan"], "Nobody", 404,
         "no hands for hero 'Nobody'; the hands stored are Ann's, Ben's, Cat's and those of 1 "
         "other hero", ["Ann", "Ben", "Cat", "Dan"]),
        ("the saved name is seated as an opponent", ["Ann", "Ann"], "Ben", 200, 2, None),
        ("the saved name is the hero", ["Ann", "Ben"], "Ann", 200, 2, None),
        ("no hands at all, no saved name", [], "", 404, "no hero hands in database", None),
        ("no hands at all, a saved name", [], "hero", 200, 0, None),
    ]
    with Server(server_bin) as srv:
        for what, heroes, saved, status, want, listed in cases:
            c.equal(srv.delete("/api/data/hands").status, 200, f"{what}: delete")
            if heroes:
                text = "".join(folded_hand(1000 + i, h) for i, h in enumerate(heroes))
                r = srv.upload([("hands.txt", text.encode())])
                c.equal((r.status, r.json().get("inserted")), (200, len(heroes)),
                        f"{what}: import")
            c.equal(srv.put("/api/settings", {"hero_name": saved}).status, 200,
                    f"{what}: save the name")
            r = srv.get("/api/summary")
            got = r.json()
            c.equal((r.status, got.get("detail") if status == 404 else got.get("hands"),
                     got.get("heroes")), (status, want, listed), what)


def generated(server_bin, cli, work, c):
    """Generated hands imported before start: every answer agrees with feltwise-cli."""
    hh = os.path.join(work, "gen")
    generate_hands(cli, hh, 1500, seed=11, extra=("--tables", "4", "--hero", HERO))
    hands = parsed_hands(cli, hh)
    srv = Server(server_bin)
    import_into(cli, srv.db_path, hh)
    db = srv.db_path
    with srv:
        cli_stats = cli_json(cli, "stats", "--player", HERO, "--db", db)
        summary = ok_json(c, srv, "/api/summary")
        c.equal(list(summary), SUMMARY_KEYS, "summary key order")
        c.equal(player_stats(summary), cli_stats, "summary equals feltwise-cli stats")
        c.equal(summary["currency"], "USD", "summary currency")

        # Filters: an unknown pot type is dropped, a known one narrows the hands.
        c.equal(ok_json(c, srv, "/api/summary?pot_type=4bet"), summary, "pot_type 4bet ignored")
        srp = ok_json(c, srv, "/api/summary?pot_type=srp")
        c.check(0 < srp["hands"] < summary["hands"], f"srp hands {srp['hands']}")
        bb25 = ok_json(c, srv, "/api/summary?min_bb=25&max_bb=25")
        want = sum(1 for h in hands.values() if h["bb_cents"] == 25)
        c.equal(bb25["hands"], want, "hands at a 25-cent big blind")
        btn = ok_json(c, srv, "/api/summary?positions=BTN,,CO")
        positions = ok_json(c, srv, "/api/positions")
        by_label = {p["position"]: p for p in positions}
        c.equal(btn["hands"], by_label["BTN"]["hands"] + by_label["CO"]["hands"],
                "position filter BTN,CO")

        # Positions: the six labels in order, each the stats of the hero's hands there.
        c.check([p["position"] for p in positions] ==
                [x for x in ["EP", "MP", "CO", "BTN", "SB", "BB"] if x in by_label],
                f"position order {[p['position'] for p in positions]}")
        for p in positions:
            c.equal(list(p), ["position"] + STATS_KEYS, "positions record keys")
            want = sum(1 for h in hands.values() if position_label(h, HERO) == p["position"])
            c.equal(p["hands"], want, f"hands at {p['position']}")
            c.equal(p["player"], HERO, "positions record player")

        # Opponents and single players.
        for q, arg in (("", "15"), ("?min_hands=15", "15"), ("?min_hands=1", "1"),
                       ("?min_hands=400", "400")):
            c.equal(ok_json(c, srv, "/api/opponents" + q),
                    cli_json(cli, "opponents", "--min-hands", arg, "--db", db),
                    f"opponents{q} equal feltwise-cli")
        opponents = ok_json(c, srv, "/api/opponents")
        c.check(len(opponents) > 3, "several opponents")
        c.check(all(o["player"] != HERO for o in opponents), "hero is no opponent")
        villain = opponents[0]["player"]
        c.equal(ok_json(c, srv, "/api/player/" + urllib.parse.quote(villain, safe="")),
                cli_json(cli, "stats", "--player", villain, "--db", db), "one player")
        c.equal(ok_json(c, srv, f"/api/player/{HERO_PATH}"), player_stats(summary),
                "hero as a player")
        # The endpoint answers a stranger with the all-zero record (feltwise-cli refuses him).
        nobody = ok_json(c, srv, "/api/player/Nobody%20Here")
        hero_record = cli_json(cli, "stats", "--player", HERO, "--db", db)
        c.equal(list(nobody), list(hero_record), "unknown player's record keys")
        c.equal({k: v for k, v in nobody.items() if k != "player"},
                {k: 0 for k in hero_record if k != "player"},
                "unknown player is the all-zero record")

        # Curves: one point per hero hand, in numeric id order, ending at the summary's totals.
        hero_ids = sorted((i for i, h in hands.items()
                           if any(s["player"] == HERO for s in h["seats"])), key=int)
        winnings = ok_json(c, srv, "/api/winnings")
        c.equal([w["hand_id"] for w in winnings], hero_ids, "winnings hands")
        c.equal(list(winnings[0]), WINNINGS_KEYS, "winnings key order")
        c.equal(winnings[-1]["cumulative_cents"], summary["net_cents"], "winnings total")
        outlines(srv, c, winnings)
        rake = ok_json(c, srv, "/api/rake")
        c.equal(list(rake[0]), RAKE_KEYS, "rake key order")
        c.equal(rake[-1]["cumulative_rake_cents"], summary["total_rake_cents"], "rake total")
        c.equal(len(ok_json(c, srv, "/api/winnings?pot_type=srp")), srp["hands"],
                "filtered winnings")
        c.equal(len(ok_json(c, srv, "/api/rake?pot_type=4bet")), len(rake), "rake 4bet ignored")
        allin = ok_json(c, srv, "/api/allin")
        c.equal(list(allin[0]), ALLIN_KEYS, "allin key order")
        c.equal(sorted((a["hand_id"] for a in allin), key=int), hero_ids, "allin hands")
        c.equal(allin[-1]["cum_actual_cents"], summary["net_cents"], "allin actual total")
        c.equal(ok_json(c, srv, "/api/allin"), allin, "allin served again")
        outlines(srv, c, rake, "/api/rake", ("cumulative_rake_bb",))
        outlines(srv, c, allin, "/api/allin", ("cum_actual_bb", "cum_adjusted_bb"))

        # Biggest pots: ranked by the hero's net in big blinds, equal values in list order.
        net = {w["hand_id"]: w["net_cents"] for w in winnings}
        rows = []
        for hid in hero_ids:  # the cache lists hands by numeric id after a full load
            h = hands[hid]
            if h["bb_cents"] > 0 and net[hid] != 0:
                rows.append((hid, round(net[hid] / h["bb_cents"], 1)))
        want_won = [r[0] for r in sorted((r for r in rows if r[1] > 0), key=lambda r: -r[1])]
        want_lost = [r[0] for r in sorted((r for r in rows if r[1] < 0), key=lambda r: r[1])]
        big = ok_json(c, srv, "/api/pots/biggest?limit=100000")
        c.equal(list(big), ["won", "lost"], "biggest pots keys")
        c.equal([r["hand_id"] for r in big["won"]], want_won, "won ranking")
        c.equal([r["hand_id"] for r in big["lost"]], want_lost, "lost ranking")
        top = ok_json(c, srv, "/api/pots/biggest")
        c.equal(top, {"won": big["won"][:5], "lost": big["lost"][:5]}, "default limit 5")
        c.equal(ok_json(c, srv, "/api/pots/biggest?limit=2"),
                {"won": big["won"][:2], "lost": big["lost"][:2]}, "limit 2")
        c.equal(ok_json(c, srv, "/api/pots/biggest?limit=0"), {"won": [], "lost": []}, "limit 0")
        row = top["won"][0]
        h = hands[row["hand_id"]]
        c.equal(list(row), POT_KEYS, "pot row key order")
        c.equal(row, {"hand_id": h["hand_id"], "date": h["datetime_et"],
                      "net_cents": net[h["hand_id"]],
                      "net_bb": round(net[h["hand_id"]] / h["bb_cents"], 1),
                      "pot_cents": h["total_pot_cents"],
                      "pot_bb": round(h["total_pot_cents"] / h["bb_cents"], 1),
                      "hero_cards": h["hero_cards"], "board": h["board"],
                      "currency": h["currency"]}, "pot row")

        # Sessions, and the hands of each one.
        sessions = ok_json(c, srv, "/api/sessions")
        c.equal(sessions, cli_json(cli, "sessions", "--hero", HERO, "--db", db),
                "sessions equal feltwise-cli")
        c.check(len(sessions) >= 2, f"several sessions ({len(sessions)})")
        c.equal(list(sessions[0]), SESSION_KEYS, "session key order")
        seen = []
        for s in sessions:
            rows = ok_json(c, srv, f"/api/sessions/{s['index']}/hands")
            c.equal(len(rows), s["hands"], f"session {s['index']} hand count")
            c.equal(sum(r["net_cents"] for r in rows), s["net_cents"], f"session {s['index']} net")
            c.equal((rows[0]["datetime_et"], rows[-1]["datetime_et"]), (s["started"], s["ended"]),
                    f"session {s['index']} bounds")
            for r in rows:
                h = hands[r["hand_id"]]
                want = {"hand_id": h["hand_id"], "datetime_et": h["datetime_et"],
                        "table": h["table"], "position": position_label(h, HERO) or "—",
                        "net_cents": net[h["hand_id"]],
                        "net_bb": round(net[h["hand_id"]] / h["bb_cents"], 2),
                        "bb_cents": h["bb_cents"], "num_players": len(h["seats"]),
                        "went_to_showdown": HERO in h["showdown_players"],
                        "currency": h["currency"]}
                if r != want or list(r) != SESSION_HAND_KEYS:
                    c.equal(r, want, "session hand row")
                    break
            seen += [r["hand_id"] for r in rows]
        c.equal(seen, hero_ids, "sessions cover the hero's hands in id order")
        longest = max(sessions, key=lambda s: s["hands"])
        check_paging(c, srv, f"/api/sessions/{longest['index']}/hands", 11)
        c.check(any(r for r in seen if hands[r]["showdown_players"]), "some showdowns")
        last = len(sessions) + 1
        r = srv.get(f"/api/sessions/{last}/hands")
        c.equal((r.status, r.json()), (404, {"detail": "session not found"}), "session past end")


def outlines(srv, c, winnings, path="/api/winnings", lines=("cumulative_bb",)):
    """max_points: an outline of the curve at `path` (whose whole answer is `winnings`) in at
    most that many of its own points, in order, its first and last point and each line's lowest
    and highest point kept (from 2 + 2 x lines points on); the whole curve when it is not
    longer. Anything but a positive integer is refused."""
    by_index = {w["hand_index"]: w for w in winnings}
    n = len(winnings)
    c.check(n > 400, f"a curve long enough to outline ({n} points)")
    for limit in (1, 2, 3, 4, 7, 40, 401, n - 1, n, n + 5):
        label = f"{path}?max_points={limit} of {n}"
        got = ok_json(c, srv, f"{path}?max_points={limit}", label)
        if got is None:
            continue
        if limit >= n:
            c.equal(got, winnings, f"{label}: the whole curve")
            continue
        c.check(0 < len(got) <= limit, f"{label}: {len(got)} points")
        c.equal(got, [by_index.get(p["hand_index"]) for p in got], f"{label}: real points")
        c.check(all(a["hand_index"] < b["hand_index"] for a, b in zip(got, got[1:])),
                f"{label}: in order")
        c.equal(got[-1], winnings[-1], f"{label}: last point")
        if limit >= 2:
            c.equal(got[0], winnings[0], f"{label}: first point")
        if limit >= 2 + 2 * len(lines):
            for key in lines:
                c.equal((min(p[key] for p in got), max(p[key] for p in got)),
                        (min(w[key] for w in winnings), max(w[key] for w in winnings)),
                        f"{label}: lowest and highest {key}")
    if path != "/api/winnings":
        r = srv.get(f"{path}?max_points=0")
        c.equal(r.status, 422, f"{path}?max_points=0 is refused")
        return
    full = ok_json(c, srv, "/api/winnings?pot_type=srp")
    got = ok_json(c, srv, "/api/winnings?pot_type=srp&max_points=40")
    c.check(len(got) <= 40 and all(p in full for p in got), "filtered outline of the filtered curve")
    for bad in ("0", "-3", "abc", "1.5", ""):
        r = srv.get(f"/api/winnings?max_points={bad}")
        c.equal(r.status, 422, f"max_points={bad!r} is refused")
        c.check("max_points" in r.json().get("detail", ""), f"max_points={bad!r}: {r.body[:200]!r}")


def nine_seat_hands(corpus):
    """The nine-seat hands of the corpus's full-ring files, as one hand-history text. These old
    files start their hands with "PokerStars Game #", the header of clients before 2011, which
    is rewritten to the modern "PokerStars Hand #" the parser reads."""
    folder = os.path.join(corpus, "pokerstars", "Flop")
    blocks = []
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("NLHE-FR-") or name.startswith("NLHE-9max-USD")):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            text = f.read().decode("utf-8-sig", "replace").replace("\r\n", "\n")
        for block in re.split(r"\n(?=PokerStars (?:Game|Hand) #)", text):
            block = block.replace("PokerStars Game #", "PokerStars Hand #", 1)
            head = block.split("*** HOLE CARDS ***")[0]
            if block.startswith("PokerStars Hand #") and len(re.findall(
                    r"^Seat \d+: .* in chips", head, re.M)) == 9:
                blocks.append(block.strip() + "\n")
    return "\n\n\n".join(blocks)


def nine_seats(server_bin, cli, corpus, work, c):
    """Hands only at nine-seat tables: positions shows just the dashboard labels that occur
    there (SB, BB, MP, BTN), each with the hero's hands at that seat."""
    folder = os.path.join(work, "nine")
    os.makedirs(folder)
    path = os.path.join(folder, "full-ring.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(nine_seat_hands(corpus))
    hands = parsed_hands(cli, folder)
    c.check(len(hands) >= 20, f"nine-seat corpus hands found: {len(hands)}")
    c.check(all(len(h["seats"]) == 9 for h in hands.values()), "all hands have nine seats")
    hero = next(h["hero"] for h in hands.values() if h["hero"])
    labels = [position_label(h, hero) for h in hands.values()]
    srv = Server(server_bin)
    import_into(cli, srv.db_path, folder)
    with srv:
        positions = ok_json(c, srv, "/api/positions")
        want = [x for x in ["MP", "BTN", "SB", "BB"] if x in labels]
        c.equal([p["position"] for p in positions], want, "nine-seat positions")
        c.check(len(want) >= 3, f"several nine-seat labels occur: {want}")
        for p in positions:
            c.equal(p["hands"], labels.count(p["position"]), f"nine-seat hands at {p['position']}")
        summary = ok_json(c, srv, "/api/summary")
        c.check(summary["hands"] > sum(p["hands"] for p in positions),
                "UTG, MP1, LJ and HJ hands are in the summary only")
        c.equal(ok_json(c, srv, "/api/filter-options")["most_seats"], 9, "nine seats at most")
        larger = ["UTG", "UTG1", "MP1", "LJ", "HJ"]
        chosen = ok_json(c, srv, "/api/summary?positions=" + ",".join(larger))
        c.equal(chosen["hands"], sum(labels.count(x) for x in larger),
                "the larger tables' labels filter the summary")
        c.check(chosen["hands"] > 0, "nine-seat hands at the larger tables' labels")


FILTERED_PATHS = ["/api/summary", "/api/winnings", "/api/rake", "/api/allin",
                  "/api/pots/biggest", "/api/graphs/by-position", "/api/graphs/max-street",
                  "/api/graphs/by-hour", "/api/graphs/showdown-strength",
                  "/api/graphs/pot-size"]


def restate_game(path, game):
    """Rewrites every hand header of the file at `path` from Hold'em No Limit to `game`."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(re.sub(r"^(PokerStars Hand #\d+: )Hold'em No Limit \(", rf"\1{game} (", text,
                       flags=re.M))


def games(server_bin, cli, work, c):
    """Two tables, one restated as Omaha: the filter options list both games and both stakes,
    and every filtered endpoint answers over a game's hands exactly what a database holding
    only that game's hands answers."""
    hh = os.path.join(work, "games")
    generate_hands(cli, hh, 400, seed=5, extra=("--tables", "2", "--hero", HERO))
    # A file per table: "HH20250611 Lesath III - $0.10-$0.25 Ante $0.05 - USD No Limit Hold'em.txt";
    # the tables of one stake become Omaha tables.
    stake_of = {name: name.split(" - ")[1].split(" ")[0] for name in os.listdir(hh)}
    c.equal(len(set(stake_of.values())), 2, "tables of two stakes")
    omaha_stake = min(stake_of.values())
    omaha_dir = os.path.join(work, "omaha-only")
    os.makedirs(omaha_dir)
    for name, stake in stake_of.items():
        if stake == omaha_stake:
            restate_game(os.path.join(hh, name), "Omaha Pot Limit")
            shutil.copy(os.path.join(hh, name), omaha_dir)
    hands = parsed_hands(cli, hh)
    omaha_ids = set(parsed_hands(cli, omaha_dir))
    c.check(0 < len(omaha_ids) < len(hands), f"both games dealt: {len(omaha_ids)} of {len(hands)}")

    stakes = {}
    for h in hands.values():
        key = (h["currency"], h["sb_cents"], h["bb_cents"])
        stakes[key] = stakes.get(key, 0) + 1
    want_stakes = [{"currency": cur, "sb_cents": sb, "bb_cents": bb, "hands": n}
                   for (cur, sb, bb), n in sorted(stakes.items(), key=lambda kv: kv[0][2])]
    c.equal(len(want_stakes), 2, "one small blind per big blind")
    counts = sorted([("Hold'em NL", len(hands) - len(omaha_ids)), ("Omaha PL", len(omaha_ids))],
                    key=lambda g: (-g[1], g[0]))
    want_games = [{"game": g, "hands": n} for g, n in counts]

    both = Server(server_bin)
    import_into(cli, both.db_path, hh)
    alone = Server(server_bin)
    import_into(cli, alone.db_path, omaha_dir)
    with both, alone:
        options = ok_json(c, both, "/api/filter-options") or {}
        c.equal(list(options), ["games", "stakes", "most_seats"], "filter options keys")
        c.equal(options.get("games"), want_games, "games of the hero's hands")
        c.equal(options.get("stakes"), want_stakes, "stakes of the hero's hands")
        c.equal(options.get("most_seats"), max(len(h["seats"]) for h in hands.values()),
                "most seats of the hero's hands")

        summary = ok_json(c, both, "/api/summary?game=Omaha%20PL")
        c.equal(summary["hands"], len(omaha_ids), "game filter hand count")
        c.equal(player_stats(summary),
                cli_json(cli, "stats", "--player", HERO, "--db", alone.db_path),
                "game-filtered summary equals feltwise-cli stats over that game's hands")
        for path in FILTERED_PATHS:
            joiner = "&" if "?" in path else "?"
            c.equal(ok_json(c, both, path + joiner + "game=Omaha%20PL"), ok_json(c, alone, path),
                    f"{path} filtered by game")
        pots = ok_json(c, both, "/api/pots/biggest?game=Omaha%20PL&limit=1000")
        c.check(pots["won"] and pots["lost"], "the game has won and lost pots")
        c.check(all(p["hand_id"] in omaha_ids for p in pots["won"] + pots["lost"]),
                "biggest pots are of the chosen game")
        unfiltered = ok_json(c, both, "/api/pots/biggest?limit=1000")
        c.equal(pots, {k: [p for p in v if p["hand_id"] in omaha_ids]
                       for k, v in unfiltered.items()}, "game-filtered pots keep their order")

        # A stake chosen as an exact big blind selects its tables' hands, the same set here.
        bb = next(h["bb_cents"] for h in hands.values() if h["hand_id"] in omaha_ids)
        c.equal(ok_json(c, both, f"/api/summary?min_bb={bb}&max_bb={bb}"), summary,
                "the Omaha tables' big blind selects the Omaha hands")
        c.equal(ok_json(c, both, "/api/summary?game=Razz%20Limit")["hands"], 0,
                "a game the hero never played has no hands")
        r = both.get("/api/pots/biggest?min_bb=x")
        c.equal(r.status, 422, "biggest pots reject a malformed big blind")


def main():
    server_bin, cli, corpus = sys.argv[1:4]
    c = Checks()
    work = tempfile.mkdtemp(prefix="feltwise-stats-test-")
    try:
        empty_database(server_bin, c)
        notes(server_bin, c)
        hero_name(server_bin, c)
        generated(server_bin, cli, work, c)
        nine_seats(server_bin, cli, corpus, work, c)
        games(server_bin, cli, work, c)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    c.done()


if __name__ == "__main__":
    main()

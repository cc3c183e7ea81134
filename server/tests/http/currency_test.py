"""HTTP tests of money never summed across currencies: a database with a dollar session of five
hands and a euro session of three, imported with feltwise-cli into the real server's database.
Without a chosen currency figures span every hand and each currency's money is given apart (a
curve's cents are the most-played currency's); a chosen currency restricts every figure to its
hands.
A player of euros only has his money named in euros in what the coach sends the AI (against a
fake provider on loopback).

Usage: currency_test.py FELTWISE_SERVER FELTWISE_CLI CORPUS_DIR
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from feltwise_http import Checks, FakeProvider, Server, import_into, ok_json  # noqa: E402

SERVER, CLI = sys.argv[1], sys.argv[2]
c = Checks()


def hand(hand_id, currency, stamp, hero_wins):
    """A heads-up hand at 5/10 cents of `currency`. Hero wins: both check down and Hero takes the
    20-cent pot less 2 of rake (he nets 8). Else Hero folds his big blind to a raise (nets -10)."""
    head = (f"PokerStars Hand #{hand_id}:  Hold'em No Limit ($0.05/$0.10 {currency}) - "
            f"{stamp} ET\n"
            "Table 'Wezen' 6-max Seat #1 is the button\n"
            "Seat 1: Villain ($10 in chips)\n"
            "Seat 3: Hero ($10 in chips)\n"
            "Villain: posts small blind $0.05\n"
            "Hero: posts big blind $0.10\n"
            "*** HOLE CARDS ***\n")
    if hero_wins:
        body = ("Dealt to Hero [Ah Kd]\n"
                "Villain: calls $0.05\nHero: checks\n"
                "*** FLOP *** [Qh 7d 2s]\nHero: checks\nVillain: checks\n"
                "*** TURN *** [Qh 7d 2s] [3c]\nHero: checks\nVillain: checks\n"
                "*** RIVER *** [Qh 7d 2s 3c] [9h]\nHero: checks\nVillain: checks\n"
                "*** SHOW DOWN ***\nHero: shows [Ah Kd] (high card Ace)\nVillain: mucks hand\n"
                "Hero collected $0.18 from pot\n"
                "*** SUMMARY ***\nTotal pot $0.20 | Rake $0.02\n")
    else:
        body = ("Dealt to Hero [7c 2d]\n"
                "Villain: raises $0.20 to $0.30\nHero: folds\n"
                "Uncalled bet ($0.20) returned to Villain\n"
                "Villain collected $0.20 from pot\n"
                "*** SUMMARY ***\nTotal pot $0.20 | Rake $0\n")
    return head + body + "\n\n\n"


# Dollars on the 25th: +8 +8 +8 -10 -10 = +4 over five hands; euros the next day: -10 +8 -10
# = -12 over three.
USD = [(2001, True), (2002, True), (2003, False), (2004, True), (2005, False)]
EUR = [(3001, False), (3002, True), (3003, False)]
USD_NET, EUR_NET = 4, -12
# Villain loses his 10 cents when Hero wins and wins Hero's blind when Hero folds.
VILLAIN_USD_NET, VILLAIN_EUR_NET = -10, 10


def write_hands(folder, usd=True):
    """The dollar hands (unless `usd` is false) and the euro hands in one file; its path."""
    text = "".join(hand(i, "USD", f"2026/06/25 20:0{k}:00", won)
                   for k, (i, won) in enumerate(USD if usd else []))
    text += "".join(hand(i, "EUR", f"2026/06/26 20:0{k}:00", won)
                    for k, (i, won) in enumerate(EUR))
    path = os.path.join(folder, "mixed.txt" if usd else "euros.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def running_sums_hold(points, cents_key, sum_key):
    """Whether each point's running sum is the sum of the points' cents up to it."""
    total = 0
    for p in points:
        total += p[cents_key]
        if p[sum_key] != total:
            return False
    return True


def user_message(body):
    """The last user turn of a provider request body."""
    return [m["content"] for m in body["messages"] if m["role"] == "user"][-1]


def euro_player_coach(folder):
    """The coach's context and a session debrief of a player of euros only name euros."""
    path = write_hands(folder, usd=False)
    with FakeProvider() as fake:
        srv = Server(SERVER, env=fake.env())
        import_into(CLI, srv.db_path, path)
        with srv:
            fake.answer("Noted.")
            before = fake.count()
            r = srv.post("/api/coach", {"question": "How am I doing?"})
            c.equal(r.status, 200, "coach question of a euro player")
            sent = fake.bodies(before)
            c.equal(len(sent), 1, "coach question: one AI call")
            context = user_message(sent[-1]) if sent else ""
            c.equal(context.split("\n")[0], "HERO: Hero | 3 hands | net -0.12 EUR",
                    "coach context: the euro net, named in euros")

            before = fake.count()
            c.equal(ok_json(c, srv, "/api/sessions/1/review").get("review"), "Noted.",
                    "debrief of the euro session")
            sent = fake.bodies(before)
            brief = user_message(sent[-1]) if sent else ""
            c.equal(brief.split("\n")[0], "Session: 3 hands, net -0.12 EUR (-40.0 bb/100).",
                    "debrief brief: the euro net, named in euros")


def main():
    with tempfile.TemporaryDirectory(prefix="feltwise-currency-") as folder:
        path = write_hands(folder)
        srv = Server(SERVER)
        import_into(CLI, srv.db_path, path)
        with srv:
            usd_ids = {str(i) for i, _ in USD}
            eur_ids = {str(i) for i, _ in EUR}

            c.equal(ok_json(c, srv, "/api/currencies"),
                    [{"currency": "USD", "hands": 5}, {"currency": "EUR", "hands": 3}],
                    "currencies, most hands first")

            # The summary without a currency: every hand's statistics, each currency's money.
            s = ok_json(c, srv, "/api/summary")
            c.equal(list(s)[-1], "currency", "summary: currency is the last key")
            c.equal((s["currency"], s["hands"]), ("", 8), "summary without currency: all hands")
            c.check(not {"net_cents", "total_rake_cents", "rake_per_hand_cents"} & set(s),
                    f"summary without currency: no sum of two currencies ({list(s)})")
            c.equal((s.get("net_cents_by_currency"), s.get("total_rake_cents_by_currency"),
                     s.get("rake_per_hand_cents_by_currency")),
                    ({"USD": USD_NET, "EUR": EUR_NET}, {"USD": 3, "EUR": 1},
                     {"USD": 0.6, "EUR": 0.33}), "summary without currency: money per currency")
            eur = ok_json(c, srv, "/api/summary?currency=eur")
            c.equal((eur["currency"], eur["hands"], eur["net_cents"], eur["total_rake_cents"]),
                    ("EUR", 3, EUR_NET, 1), "summary for euros: the euro hands and their money")
            c.check("net_cents_by_currency" not in eur, "summary for euros: one currency")

            # The winnings curve: every hand is a point; its cents are the most-played
            # currency's, so a euro hand moves none. A chosen currency takes its hands alone.
            won = ok_json(c, srv, "/api/winnings")
            c.equal(len(won), 8, "winnings: a point per hand")
            c.check(running_sums_hold(won, "net_cents", "cumulative_cents"),
                    "winnings: cumulative_cents is the running sum of net_cents")
            c.check(all(p["net_cents"] == 0 for p in won if p["hand_id"] in eur_ids),
                    "winnings: euro hands add no cents to the dollar curve")
            c.equal(won[-1]["cumulative_cents"], USD_NET, "winnings: the dollar net at the end")
            won_eur = ok_json(c, srv, "/api/winnings?currency=EUR")
            c.equal([p["hand_id"] for p in won_eur], [str(i) for i, _ in EUR],
                    "winnings for euros: the euro hands")
            c.equal(won_eur[-1]["cumulative_cents"], EUR_NET, "winnings for euros: euro net")
            rake = ok_json(c, srv, "/api/rake")
            c.equal(rake[-1]["cumulative_rake_cents"], 3, "rake: dollar cents only")
            allin = ok_json(c, srv, "/api/allin")
            c.equal((len(allin), allin[-1]["cum_actual_cents"]), (8, USD_NET),
                    "all-in curve: every hand a point, dollar cents only")
            allin = ok_json(c, srv, "/api/allin?currency=EUR")
            c.equal((len(allin), allin[-1]["cum_actual_cents"]), (3, EUR_NET),
                    "all-in curve for euros: the euro hands")

            # Opponents, one player and the positions: each currency's money, or the chosen
            # currency's hands alone.
            opp = ok_json(c, srv, "/api/opponents?min_hands=1")
            c.equal((opp[0]["player"], opp[0]["hands"], "net_cents" in opp[0],
                     opp[0].get("net_cents_by_currency")),
                    ("Villain", 8, False, {"USD": VILLAIN_USD_NET, "EUR": VILLAIN_EUR_NET}),
                    "opponents: his money per currency")
            opp_eur = ok_json(c, srv, "/api/opponents?min_hands=1&currency=EUR")
            c.equal((opp_eur[0]["hands"], opp_eur[0]["net_cents"]), (3, VILLAIN_EUR_NET),
                    "opponents for euros: his euro hands and net")
            one = ok_json(c, srv, "/api/player/Villain?currency=EUR")
            c.equal((one["hands"], one["net_cents"]), (3, VILLAIN_EUR_NET), "one player for euros")
            played = [p for p in ok_json(c, srv, "/api/positions") if p["hands"] > 0]
            c.equal([(p["hands"], p.get("net_cents_by_currency")) for p in played],
                    [(8, {"USD": USD_NET, "EUR": EUR_NET})], "positions: money per currency")

            # Money rows: each names its hand's currency; a chosen currency keeps its own.
            pots = ok_json(c, srv, "/api/pots/biggest?limit=10")
            rows = pots["won"] + pots["lost"]
            c.equal(sorted((r["hand_id"], r["currency"]) for r in rows),
                    sorted([(i, "USD") for i in usd_ids] + [(i, "EUR") for i in eur_ids]),
                    "biggest pots: every hand, in its own currency")
            pots_eur = ok_json(c, srv, "/api/pots/biggest?limit=10&currency=EUR")
            c.equal({r["hand_id"] for r in pots_eur["won"] + pots_eur["lost"]}, eur_ids,
                    "biggest pots for euros: euro hands only")
            sessions = ok_json(c, srv, "/api/sessions")
            c.equal([(x["hands"], x["net_cents"], x.get("currency")) for x in sessions],
                    [(5, USD_NET, "USD"), (3, EUR_NET, "EUR")],
                    "sessions: each in its own currency, which it names")
            sessions_eur = ok_json(c, srv, "/api/sessions?currency=EUR")
            c.equal([(x["hands"], x["net_cents"]) for x in sessions_eur], [(3, EUR_NET)],
                    "sessions for euros: the euro session")
            rows = ok_json(c, srv, "/api/sessions/1/hands?currency=EUR")
            c.equal([r["hand_id"] for r in rows], [str(i) for i, _ in EUR],
                    "session hands for euros")

            # The latest session is the euro one: its review and report card are in euros,
            # though most hands are dollars.
            latest = ok_json(c, srv, "/api/review/latest")
            c.equal((latest.get("index"), latest.get("net_cents"), latest.get("currency")),
                    (2, EUR_NET, "EUR"), "latest review: the euro session in euros")
            card = ok_json(c, srv, "/api/sessions/latest/report-card")
            c.equal((card.get("hands"), card.get("net_cents"), card.get("currency")),
                    (3, EUR_NET, "EUR"), "latest report card: the euro session's net, in euros")

            # The hands table names each hand's currency.
            table = srv.get("/api/export/hands.csv").body.decode("utf-8").split("\r\n")
            c.equal(table[0].split(",")[-1], "currency", "hands.csv: currency column last")
            c.equal(sorted(r.split(",")[-1] for r in table[1:] if r),
                    sorted(["EUR"] * 3 + ["USD"] * 5), "hands.csv: each hand's currency")
    with tempfile.TemporaryDirectory(prefix="feltwise-currency-") as folder:
        euro_player_coach(folder)
    c.done()


main()

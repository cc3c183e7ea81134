// The statistics endpoints: the hero's summary and per-position records, the opponents table,
// one player's statistics, the result curves, player notes, the biggest pots and the session
// list. Each answer comes from one engine function over the frame's shared hand list; the only
// figures made here are the rows of the biggest pots and of a session's hand list, which are
// the hands' own fields and the hero's net from the ledger. A saved screen name without hands,
// while other heroes' hands are stored, answers the summary with a 404 that names them.
//
// The summary, the winnings, rake and all-in curves and the biggest pots are over the hands
// that pass the query's dashboard filter (RequestContext::filter); the filter options list the
// games, stakes and largest table of the hero's hands for the filter bar to offer.
//
// Money is never summed across currencies. A query's "currency" restricts every figure to the
// hands of that currency; without one every hand counts, and a record whose hands are in
// several currencies gives its money per currency (stats/stats.h). Rows of single hands (the
// biggest pots, a session's hands) name their hand's currency. The curves' running sums of
// cents are in one currency: the chosen one, else the hero's most-played (their big-blind sums
// span every hand).
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "api/handlers.h"
#include "base/money.h"
#include "base/names.h"
#include "base/timestamps.h"
#include "hand/hand_json.h"
#include "hand/position.h"
#include "stats/currency.h"
#include "stats/filters.h"
#include "stats/ledger.h"
#include "stats/series.h"
#include "stats/sessions.h"
#include "stats/stats.h"

namespace feltwise::api {
namespace {

using Json = nlohmann::ordered_json;

// How many heroes the summary's 404 names before it counts the rest.
constexpr size_t kNamedHeroes = 3;

// Whether `a` and `b` are equal but for the case of ASCII letters.
bool equal_but_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The heroes of `hands` in the order the summary's 404 names them: a name equal to `wanted` but
// for case first, then the others by their number of hands, most first (equal counts by name).
std::vector<std::string_view> stored_heroes(HandList hands, std::string_view wanted) {
  std::unordered_map<uint32_t, int64_t> counts;
  std::vector<Name> heroes;
  for (const Hand* h : hands) {
    if (h->hero().empty()) continue;
    if (counts[h->hero().id()]++ == 0) heroes.push_back(h->hero());
  }
  const auto rank = [&](Name n) {
    return std::make_tuple(!equal_but_case(n.str(), wanted), -counts[n.id()], n.str());
  };
  std::sort(heroes.begin(), heroes.end(), [&](Name a, Name b) { return rank(a) < rank(b); });
  return std::vector<std::string_view>(heroes.begin(), heroes.end());
}

// `names` as possessives in a list: "A's", "A's and B's", "A's, B's and C's", and past
// kNamedHeroes "A's, B's, C's and those of 2 other heroes".
std::string possessive_list(const std::vector<std::string_view>& names) {
  const size_t named = std::min(names.size(), kNamedHeroes);
  const size_t rest = names.size() - named;
  std::string out;
  for (size_t i = 0; i < named; ++i) {
    if (i > 0) out += i + 1 == named && rest == 0 ? " and " : ", ";
    out += std::string(names[i]) + "'s";
  }
  if (rest > 0)
    out += " and those of " + std::to_string(rest) + (rest == 1 ? " other hero" : " other heroes");
  return out;
}

// Answers 404 naming the heroes of the stored hands (in the detail, and all of them as the list
// `heroes`) when `hero` (a saved screen name) is seated in none of `hands` while they hold
// other heroes' hands, so that a misspelt name is not answered with an all-zero record.
// Returns when he has hands or no hand has a hero.
void require_hero_hands(HandList hands, const std::string& hero) {
  if (const std::optional<Name> name = hero.empty() ? std::nullopt : Name::find(hero)) {
    for (const Hand* h : hands)
      if (is_seated(*h, *name)) return;
  }
  const std::vector<std::string_view> heroes = stored_heroes(hands, hero);
  if (heroes.empty()) return;
  // Every stored hero, in the detail's order, for a page that offers them as the screen name.
  Json extra = Json::object();
  extra["heroes"] = Json::array();
  for (std::string_view h : heroes) extra["heroes"].push_back(std::string(h));
  not_found("no hands for hero '" + hero + "'; the hands stored are " + possessive_list(heroes),
            std::move(extra));
}

// The currency of a summary's money: the chosen one, else the hero's one currency when all his
// hands are in one, else "" (his money is then given per currency).
std::string answer_currency(RequestContext& context) {
  if (!context.currency().empty()) return context.currency();
  const auto currencies = context.app().hero_currencies(context.snapshot(), context.hero());
  return currencies->size() == 1 ? currencies->front().currency : std::string();
}

// The JSON form of a player's note: player, note, tag, updated_at.
Json note_json(const PlayerNote& note) {
  Json out = Json::object();
  out["player"] = note.player;
  out["note"] = note.note;
  out["tag"] = note.tag;
  out["updated_at"] = note.updated_at;
  return out;
}

// One row of the biggest pots, with the hero's net in the hand.
struct PotRow {
  const Hand* hand = nullptr;
  int64_t net_cents = 0;
  double net_bb = 0.0;
};

Json pot_row_json(const PotRow& row) {
  const Hand& h = *row.hand;
  Json out = Json::object();
  out["hand_id"] = std::string(h.hand_id());
  out["date"] = std::string(h.datetime_et());
  out["net_cents"] = row.net_cents;
  out["net_bb"] = row.net_bb;
  out["pot_cents"] = h.total_pot_cents();
  out["pot_bb"] = round_half_even(in_big_blinds(h.total_pot_cents(), h), 1);
  out["hero_cards"] = cards_json(h.hero_cards());
  out["board"] = cards_json(h.board());
  out["currency"] = std::string(h.currency().str());
  return out;
}

// The first `limit` rows of `rows` (already ranked) as JSON.
Json first_rows(const std::vector<PotRow>& rows, int64_t limit) {
  Json out = Json::array();
  for (size_t i = 0; i < rows.size() && static_cast<int64_t>(i) < limit; ++i)
    out.push_back(pot_row_json(rows[i]));
  return out;
}

// Answers a curve of the hero over the filtered hands, which `points(snapshot, hero, filter,
// money currency)` gives (a list or a shared list); an empty list without a hero. A curve's
// running sums of cents are in one currency: the chosen one, else the hero's most-played.
template <typename Points>
void answer_curve(RequestContext& context, Call& call, Points points) {
  const HandFilter& filter = context.filter();
  const std::string& hero = context.hero();
  if (hero.empty()) return call.json(Json::array());
  call.json_list(points(context.snapshot(), hero, filter, context.money_currency()));
}

// The query's "max_points", the most points a curve is answered with; nothing when absent, 422
// when it is not a positive integer.
std::optional<size_t> max_points_of(const Call& call) {
  if (!call.query("max_points")) return std::nullopt;
  const int64_t value = call.query_int("max_points", 0);
  if (value < 1)
    invalid("query parameter 'max_points' must be a positive integer, got " +
            std::to_string(value));
  return static_cast<size_t>(value);
}

}  // namespace

void get_summary(RequestContext& context, Call& call) {
  context.filter();  // a malformed filter is answered 422 before the hero's 404
  const std::string& hero = context.hero();
  if (hero.empty()) not_found("no hero hands in database");
  const PlayerStats stats = compute_player_stats(context.filtered_hands(), hero, context.money());
  if (stats.hands == 0) require_hero_hands(context.hands(), hero);
  Json out = to_json(stats);
  out["currency"] = answer_currency(context);
  call.json(out);
}

void get_positions(RequestContext& context, Call& call) {
  Json out = Json::array();
  if (!context.hero_name()) return call.json(out);
  // The dashboard's six labels are the position chart's rows; larger tables' labels match none.
  for (const PositionStats& p :
       stats_by_position(context.currency_hands(), context.hero(), context.money())) {
    Json record = Json::object();
    record["position"] = std::string(p.position);
    const Json stats = to_json(p.stats);
    for (auto it = stats.begin(); it != stats.end(); ++it) record[it.key()] = it.value();
    out.push_back(std::move(record));
  }
  call.json(out);
}

void get_opponents(RequestContext& context, Call& call) {
  const int64_t min_hands = call.query_int("min_hands", 15);
  call.json_list(
      context.app().opponents(context.snapshot(), context.hero(), min_hands, context.currency()));
}

void get_player(RequestContext& context, Call& call) {
  const std::string& name = call.path(0);
  call.json(to_json(compute_player_stats(context.currency_hands(), name, context.money())));
}

void get_winnings(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::optional<size_t> max_points = max_points_of(call);
  answer_curve(context, call,
               [&](const HandsPtr& snap, const std::string& hero, const HandFilter& f,
                   const std::string& currency) {
                 using Points = std::vector<WinningsPoint>;
                 std::shared_ptr<const Points> points = app.winnings_curve(snap, hero, f, currency);
                 if (max_points && points->size() > *max_points)
                   points = std::make_shared<const Points>(outline_curve(*points, *max_points));
                 return points;
               });
}

void get_rake(RequestContext& context, Call& call) {
  const std::optional<size_t> max_points = max_points_of(call);
  answer_curve(context, call,
               [&](const HandsPtr& snap, const std::string& hero, const HandFilter& f,
                   const std::string& currency) {
                 std::vector<RakePoint> points =
                     rake_curve(filter_hands(snap->list(), hero, f), hero, MoneyScope(currency));
                 if (max_points && points.size() > *max_points)
                   points = outline_curve(points, *max_points);
                 return points;
               });
}

void get_allin(RequestContext& context, Call& call) {
  const std::optional<size_t> max_points = max_points_of(call);
  const HandFilter& filter = context.filter();
  const std::string& hero = context.hero();
  if (hero.empty()) return call.json(Json::array());
  using Points = std::vector<AllInPoint>;
  std::shared_ptr<const Points> points =
      context.app().allin_curve(context.snapshot(), hero, filter);
  if (max_points && points->size() > *max_points)
    points = std::make_shared<const Points>(outline_curve(*points, *max_points));
  call.json_list(std::move(points));
}

void get_note(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string& name = call.path(0);
  PlayerNote note;
  {
    Store store = app.open_store();
    note = store.get_note(name);
  }
  call.json(note_json(note));
}

void put_note(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string& name = call.path(0);
  const std::string text = call.body_text("note").value_or("");
  const std::string tag = call.body_text("tag", kMaxTagChars).value_or("");
  PlayerNote note;
  {
    Store store = app.open_store();
    store.set_note(name, text, tag, iso_utc());
    note = store.get_note(name);
  }
  call.json(note_json(note));
}

void get_biggest_pots(RequestContext& context, Call& call) {
  const int64_t limit = call.query_int("limit", 5);
  const HandList hands = context.filtered_hands();
  std::vector<PotRow> won;
  std::vector<PotRow> lost;
  if (const std::optional<Name> name = context.hero_name()) {
    for (const Hand* h : hands) {
      if (h->bb_cents() <= 0 || !is_seated(*h, *name)) continue;
      const int64_t net = net_cents(*h, *name);
      if (net == 0) continue;
      const PotRow row{h, net, round_half_even(in_big_blinds(net, *h), 1)};
      if (row.net_bb > 0) won.push_back(row);
      if (row.net_bb < 0) lost.push_back(row);
    }
  }
  // Ranked by the hero's net in big blinds; equal values keep the hand list's order.
  std::stable_sort(won.begin(), won.end(),
                   [](const PotRow& a, const PotRow& b) { return a.net_bb > b.net_bb; });
  std::stable_sort(lost.begin(), lost.end(),
                   [](const PotRow& a, const PotRow& b) { return a.net_bb < b.net_bb; });
  Json out = Json::object();
  out["won"] = first_rows(won, limit);
  out["lost"] = first_rows(lost, limit);
  call.json(out);
}

void get_sessions(RequestContext& context, Call& call) {
  Json out = Json::array();
  for (const Session& s : context.sessions()) out.push_back(to_json(s, false));
  call.json(out);
}

void get_session_hands(RequestContext& context, Call& call) {
  const int64_t index = call.path_int(0, "index");
  const Page page = call.query_page();
  const std::string& hero = context.hero();
  std::optional<std::vector<const Hand*>> hands =
      session_hands_at(context.currency_hands(), hero, index);
  if (!hands) not_found("session not found");
  page.apply(*hands);
  Json out = Json::array();
  const std::optional<Name> name = context.hero_name();
  if (!name) return call.json(out);  // no hero hands: session 1 is empty
  for (const Hand* h : *hands) {
    const std::string_view position = position_of(*h, *name);
    const int64_t net = net_cents(*h, *name);
    Json row = Json::object();
    row["hand_id"] = std::string(h->hand_id());
    row["datetime_et"] = std::string(h->datetime_et());
    row["table"] = std::string(h->table().str());
    row["position"] = position.empty() ? std::string("—") : std::string(position);
    row["net_cents"] = net;
    row["net_bb"] = round_half_even(in_big_blinds(net, *h), 2);
    row["bb_cents"] = h->bb_cents();
    row["num_players"] = static_cast<int64_t>(h->seats().size());
    row["went_to_showdown"] = contains(h->showdown_players(), *name);
    row["currency"] = std::string(h->currency().str());
    out.push_back(std::move(row));
  }
  call.json(out);
}

void get_filter_options(RequestContext& context, Call& call) {
  const FilterOptions options = filter_options(context.hands(), context.hero());
  Json games = Json::array();
  for (const GameHands& g : options.games)
    games.push_back(Json{{"game", g.game}, {"hands", g.hands}});
  Json stakes = Json::array();
  for (const StakeHands& s : options.stakes) {
    stakes.push_back(Json{{"currency", s.currency},
                          {"sb_cents", s.sb_cents},
                          {"bb_cents", s.bb_cents},
                          {"hands", s.hands}});
  }
  Json out = Json::object();
  out["games"] = std::move(games);
  out["stakes"] = std::move(stakes);
  out["most_seats"] = options.most_seats;
  call.json(out);
}

void get_currencies(RequestContext& context, Call& call) {
  Json out = Json::array();
  for (const CurrencyHands& c : *context.app().hero_currencies(context.snapshot(), context.hero()))
    out.push_back(Json{{"currency", c.currency}, {"hands", c.hands}});
  call.json(out);
}

}  // namespace feltwise::api

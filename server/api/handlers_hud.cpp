// The live HUD: GET /api/hud/live tails the live files (the newest hand-history files written in
// the last ten minutes, HudCore::live_files) through the HUD core, stores the hands it sees for
// the first time, and answers for every table recently fed from one of them one entry per seated
// player with his statistics over his whole history: his stored hands (the frame's index per
// player) merged with the hands seen live this run.
//
// One lock is held from the polling of the files through the building of the answer, so the
// core is driven by one call at a time. A table's entry is kept until the table sees a hand,
// the hand list changes or the cache is emptied, so the polls in between cost the reads of what
// was appended and, once a second at most, a listing of the folder (HudCore::live_files).
#include <fmt/format.h>

#include <filesystem>
#include <unordered_set>

#include "api/handlers.h"
#include "api/hud_index.h"
#include "api/live_hud.h"
#include "api/store_answer.h"
#include "base/log.h"
#include "base/money.h"
#include "stats/showdowns.h"
#include "store/ingestion.h"

namespace feltwise::api {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Files written and tables fed this recently are live.
constexpr int kRecentSeconds = HudCore::kRecentSeconds;
constexpr int kShowdownRecent = 50;  // revealed holdings read for the grid
// Tables without a hand for this long are forgotten (their hands are stored by then).
constexpr double kForgetTableSeconds = 6 * 3600.0;

json inactive(std::string_view reason) {
  json body;
  body["active"] = false;
  body["reason"] = reason;
  return body;
}

// The folder the HUD reads: the one being watched now (the saved folder, read at start and
// replaced whenever the user picks another), else none.
fs::path live_location(App& app) {
  if (const auto watcher = app.watcher()) return watcher->folder();
  return {};
}

// " in FOLDER (only files written in the last ten minutes count)": where a reason looked.
std::string where_looked(const fs::path& location) {
  return " in " + location.string() + " (only files written in the last ten minutes count)";
}

// Stores the hands of `hands` not yet stored in their current form (a provisional hand that
// was completed since is stored again). The frame merges the new ones into the hand list
// before this returns.
void persist(App& app, TableMemo& memo, const std::vector<LiveHand>& hands) {
  std::vector<Hand> copies;
  std::vector<const LiveHand*> sent;
  for (const LiveHand& hand : hands) {
    const auto it = memo.persisted.find(std::string(hand->hand_id()));
    if (it != memo.persisted.end() && it->second == hand) continue;
    copies.push_back(*hand);
    sent.push_back(&hand);
  }
  if (copies.empty()) return;
  // A database that cannot take them leaves them unstored: the next poll tries again.
  if (!write_on_the_side("the live hands", [&] { app.ingestion().ingest_hands(copies); })) return;
  for (const LiveHand* hand : sent) memo.persisted[std::string((*hand)->hand_id())] = *hand;
}

// Refreshes the table's session hands and live tilt signals when the table saw a hand.
void refresh_session(const HudCore& core, const std::string& table, TableMemo& memo) {
  const uint64_t version = core.table_version(table);
  if (memo.session_version == version) return;
  memo.session.clear();
  std::unordered_set<std::string_view> ids;
  for (const auto& [seat, player] : core.table_seating(table)) {
    for (const LiveHand& hand : core.live_hands_for(table, player)) {
      if (ids.insert(hand->hand_id()).second) memo.session.push_back(hand);
    }
  }
  std::vector<const Hand*> list;
  list.reserve(memo.session.size());
  for (const LiveHand& hand : memo.session) list.push_back(hand.get());
  memo.tilt.clear();
  for (const auto& [seat, player] : core.table_seating(table))
    memo.tilt[player] = live_tilt_signal(list, player);
  memo.session_version = version;
}

// Refreshes which session hands the hand list lacks.
void refresh_unstored(App& app, const HandSnapshot& hands, TableMemo& memo, uint64_t version) {
  const uint64_t clears = app.clear_count();
  if (memo.stored_version == version && memo.stored_generation == hands.generation &&
      memo.stored_clears == clears)
    return;
  memo.unstored.clear();
  for (const LiveHand& hand : memo.session) {
    const std::string id(hand->hand_id());
    const auto seen = memo.in_cache.find(id);
    if (seen != memo.in_cache.end() && seen->second == clears) continue;
    if (find_in(hands, *hand)) {
      memo.in_cache[id] = clears;
    } else {
      memo.unstored.push_back(hand);
    }
  }
  memo.stored_version = version;
  memo.stored_generation = hands.generation;
  memo.stored_clears = clears;
}

// His starting stack in `hand` in its big blinds, one decimal; 0.0 when he has no seat there
// or the big blind is 0.
double stack_in_big_blinds(const Hand* hand, Name player) {
  if (!hand || hand->bb_cents() == 0) return 0.0;
  for (const Seat& seat : hand->seats()) {
    if (seat.player == player)
      return round_half_even(
          static_cast<double>(seat.stack_cents) / static_cast<double>(hand->bb_cents()), 1);
  }
  return 0.0;
}

json seat_entry(const HudCore& core, const std::string& table, const TableMemo& memo,
                const HudIndex& index, int32_t seat_no, const std::string& player) {
  const Name name = Name::find(player).value_or(Name());
  const PlayerHistory* stored = index.find(name);
  StatCounts counts = stored ? stored->counts : StatCounts{};
  const Hand* latest = stored ? stored->latest : nullptr;
  // Live hands the hand list does not hold join his stored ones.
  std::vector<const Hand*> unstored;
  for (const LiveHand& hand : memo.unstored) {
    if (name.empty() || !is_seated(*hand, name)) continue;
    unstored.push_back(hand.get());
    tally_hand(*hand, name, counts);
    if (!latest || hand_is_later(*hand, *latest)) latest = hand.get();
  }
  const PlayerStats stats = finish_stats(player, counts);
  const bool is_hero = !core.hero().empty() && player == core.hero();
  const auto tilt_it = memo.tilt.find(player);
  const LiveTilt tilt = tilt_it != memo.tilt.end() ? tilt_it->second : LiveTilt{};

  json entry;
  entry["player"] = player;
  entry["is_hero"] = is_hero;
  entry["seat_no"] = seat_no;
  entry["hands"] = stats.hands;
  entry["session_hands"] = core.live_hands_for(table, player).size();
  entry["vpip"] = round_half_even(stats.vpip_pct, 1);
  entry["pfr"] = round_half_even(stats.pfr_pct, 1);
  entry["three_bet"] = round_half_even(stats.three_bet_pct, 1);
  entry["cbet"] = round_half_even(stats.cbet_flop_pct, 1);
  entry["af"] = round_half_even(stats.aggression_factor, 2);
  entry["fold_cbet"] = round_half_even(stats.fold_to_cbet_pct, 1);
  entry["stack_bb"] = stack_in_big_blinds(latest, name);
  entry["tilting"] = tilt.tilting && !is_hero;
  entry["tilt_reasons"] = tilt.tilting ? tilt.reasons : std::vector<std::string>{};

  std::shared_ptr<const ShowdownProfile> profile;
  if (!is_hero && !name.empty()) {
    if (unstored.empty() && stored && stored->list) {
      profile = stored->showdowns(name, kShowdownRecent);
    } else {
      std::vector<const Hand*> merged;
      if (stored) merged.assign(stored->hands().begin(), stored->hands().end());
      merged.insert(merged.end(), unstored.begin(), unstored.end());
      profile = std::make_shared<const ShowdownProfile>(
          showdown_profile(merged, player, kShowdownRecent));
    }
  }
  if (profile && profile->n_revealed > 0) {
    entry["sd_count"] = profile->n_revealed;
    json grid = json::object();
    for (const GridCell& cell : profile->grid) {
      json value;
      value["n"] = cell.n;
      value["t"] = to_text(cell.tier);
      grid[cell.label] = std::move(value);
    }
    entry["sd_grid"] = std::move(grid);
  } else {
    entry["sd_count"] = 0;
    entry["sd_grid"] = nullptr;
  }
  // The chances behind the 3-bet, c-bet and fold-to-c-bet figures: a 0 there means no figure yet.
  entry["three_bet_opp"] = stats.three_bet_opp;
  entry["cbet_opp"] = stats.cbet_opp;
  entry["fold_cbet_opp"] = stats.fold_cbet_opp;
  return entry;
}

json table_entry(const HudCore& core, const std::string& table, const TableMemo& memo,
                 const HudIndex& index) {
  const Seating seating = core.table_seating(table);
  int32_t hero_seat = 0;
  json seats = json::array();
  for (const auto& [seat_no, player] : seating) {
    if (!core.hero().empty() && player == core.hero()) hero_seat = seat_no;
    seats.push_back(seat_entry(core, table, memo, index, seat_no, player));
  }
  json entry;
  entry["table"] = table;
  entry["hero_seat"] = hero_seat;
  entry["button_seat"] = core.table_button(table);
  entry["max_seats"] = core.table_max_seats(table);
  entry["seats"] = std::move(seats);
  return entry;
}

// Stores what is left of the tables idle for hours and forgets them.
void forget_idle_tables(App& app, LiveHud& live) {
  const auto recent = live.core.recent_tables(static_cast<int>(kForgetTableSeconds));
  const std::unordered_set<std::string> keep(recent.begin(), recent.end());
  bool any = false;
  for (const std::string& table : live.core.tables()) {
    if (keep.contains(table)) continue;
    any = true;
    refresh_session(live.core, table, live.tables[table]);
    persist(app, live.tables[table], live.tables[table].session);
  }
  if (!any) return;
  live.core.forget_idle_tables(kForgetTableSeconds);
  const auto tables = live.core.tables();
  const std::unordered_set<std::string> left(tables.begin(), tables.end());
  std::erase_if(live.tables, [&](const auto& item) { return !left.contains(item.first); });
}

}  // namespace

void get_hud_live(RequestContext& context, Call& call) {
  App& app = context.app();
  LiveHud& live = app.live_hud();
  std::lock_guard lock(live.mu);
  HudCore& core = live.core;

  const fs::path location = live_location(app);
  if (location.empty()) return call.json(inactive("no hand-history path configured"));
  const std::vector<fs::path> files = core.live_files(location, kRecentSeconds);
  if (files.empty())
    return call.json(inactive("no hand-history files found" + where_looked(location)));

  int new_hands = 0;
  for (const fs::path& file : files) new_hands += core.poll(file);
  forget_idle_tables(app, live);

  const auto no_hands = [&] {
    json body = inactive("no hands seen yet" + where_looked(location));
    body["new_hands"] = new_hands;
    call.json(body);
  };
  std::vector<std::string> tables;
  for (const std::string& table : core.recent_tables(kRecentSeconds, files)) {
    if (!core.table_seating(table).empty()) tables.push_back(table);
  }
  if (tables.empty()) return no_hands();

  // The session hands of every table, stored first when this call found new hands.
  for (const std::string& table : tables) {
    TableMemo& memo = live.tables[table];
    refresh_session(core, table, memo);
    if (new_hands > 0) persist(app, memo, memo.session);
  }

  const HandsPtr& hands = context.snapshot();  // loaded after the new hands were stored
  std::vector<Name> players;
  for (const std::string& table : tables) {
    for (const auto& [seat, player] : core.table_seating(table)) {
      if (const auto name = Name::find(player)) players.push_back(*name);
    }
  }
  const Name hero = Name::find(core.hero()).value_or(Name());
  const std::shared_ptr<const HudIndex> index = app.hud_index(hands, players, hero);

  json entries = json::array();
  for (const std::string& table : tables) {
    TableMemo& memo = live.tables[table];
    const uint64_t version = core.table_version(table);
    const bool fresh = memo.has_entry && memo.stored_version == version &&
                       memo.stored_generation == hands->generation &&
                       memo.stored_clears == app.clear_count();
    if (!fresh) {
      refresh_unstored(app, *hands, memo, version);
      memo.entry = table_entry(core, table, memo, *index);
      memo.has_entry = true;
    }
    entries.push_back(memo.entry);
  }

  json body;
  body["active"] = true;
  body["new_hands"] = new_hands;
  const json first = entries.front();
  body["tables"] = std::move(entries);
  body["table"] = first["table"];
  body["hero_seat"] = first["hero_seat"];
  body["button_seat"] = first["button_seat"];
  body["max_seats"] = first["max_seats"];
  body["seats"] = first["seats"];
  call.json(body);
}

}  // namespace feltwise::api

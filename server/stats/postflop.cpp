#include "stats/postflop.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace feltwise {
namespace {

constexpr Street kPostflop[] = {Street::FLOP, Street::TURN, Street::RIVER};
constexpr int kNone = -1;

bool aggressive(ActionType t) { return t == ActionType::BET || t == ActionType::RAISE; }

// The betting context of one street, independent of the player asked about.
struct StreetContext {
  Name last_aggressor;  // last BET or RAISE of the street
  bool has_last = false;
  Name first_aggressor;            // first BET or RAISE of the street
  int first_aggressor_at = kNone;  // its index in the hand's actions
};

// What one player did on one street, relative to the street's context.
struct PlayerOnStreet {
  int first_at = kNone;                  // the player's first action of any type
  int prev_aggressor_first_at = kNone;   // first action of the previous street's aggressor
  bool answered = false;                 // the player acted after the first aggressor's bet
  ActionType answer = ActionType::FOLD;  // his first such action
  bool checked = false;
  bool check_raised = false;  // a RAISE of his after a CHECK of his
};

// The seven lines with their output names, in output order.
struct LineField {
  const char* name;
  Tally StreetLines::*tally;
};
constexpr LineField kLines[] = {{"cbet", &StreetLines::cbet},
                                {"fold_to_cbet", &StreetLines::fold_to_cbet},
                                {"call_cbet", &StreetLines::call_cbet},
                                {"raise_cbet", &StreetLines::raise_cbet},
                                {"donk", &StreetLines::donk},
                                {"fold_to_donk", &StreetLines::fold_to_donk},
                                {"check_raise", &StreetLines::check_raise}};

void add_lines(StreetLines& into, const StreetLines& from) {
  for (const LineField& f : kLines) into.*f.tally += from.*f.tally;
}

int index_of(Street s) { return static_cast<int>(s); }

// Counts the lines of `player` in `hand` into `all` and into `single` or `three_bet` by the
// hand's pot type (each indexed flop, turn, river). Requires `player` to be seated.
void count_hand(const Hand& hand, Name player, StreetLines (&all)[3], StreetLines (&single)[3],
                StreetLines (&three_bet)[3]) {
  const auto actions = hand.actions();
  StreetContext ctx[4];  // preflop, flop, turn, river
  int preflop_raises = 0;
  for (size_t i = 0; i < actions.size(); ++i) {
    const Action& a = actions[i];
    if (a.street > Street::RIVER || !aggressive(a.type)) continue;
    StreetContext& c = ctx[index_of(a.street)];
    if (a.street == Street::PREFLOP && a.type == ActionType::RAISE) ++preflop_raises;
    c.last_aggressor = a.player;
    c.has_last = true;
    if (c.first_aggressor_at == kNone) {
      c.first_aggressor = a.player;
      c.first_aggressor_at = static_cast<int>(i);
    }
  }

  PlayerOnStreet mine[4];
  for (size_t i = 0; i < actions.size(); ++i) {
    const Action& a = actions[i];
    if (a.street == Street::PREFLOP || a.street > Street::RIVER) continue;
    const int s = index_of(a.street);
    PlayerOnStreet& p = mine[s];
    const StreetContext& prev = ctx[s - 1];
    const int at = static_cast<int>(i);
    if (prev.has_last && a.player == prev.last_aggressor && p.prev_aggressor_first_at == kNone)
      p.prev_aggressor_first_at = at;
    if (a.player != player) continue;
    if (p.first_at == kNone) p.first_at = at;
    const int fa = ctx[s].first_aggressor_at;
    if (!p.answered && fa != kNone && at > fa) {
      p.answered = true;
      p.answer = a.type;
    }
    if (a.type == ActionType::CHECK) p.checked = true;
    if (a.type == ActionType::RAISE && p.checked) p.check_raised = true;
  }

  StreetLines(&by_pot)[3] = preflop_raises >= 2 ? three_bet : single;
  for (const Street street : kPostflop) {
    if (!hand.streets_dealt().contains(street)) continue;
    const int s = index_of(street);
    const PlayerOnStreet& p = mine[s];
    if (p.first_at == kNone) continue;
    const StreetContext& prev = ctx[s - 1];
    const StreetContext& cur = ctx[s];
    const bool is_first_aggressor =
        cur.first_aggressor_at != kNone && cur.first_aggressor == player;

    StreetLines line;  // this hand's 0/1 counts for the street
    if (prev.has_last && prev.last_aggressor == player) {
      line.cbet.add(is_first_aggressor);
      if (cur.first_aggressor_at != kNone && !is_first_aggressor && p.answered)
        line.fold_to_donk.add(p.answer == ActionType::FOLD);
    }
    if (prev.has_last && prev.last_aggressor != player) {
      if (cur.first_aggressor_at != kNone && cur.first_aggressor == prev.last_aggressor &&
          p.answered) {
        line.fold_to_cbet.add(p.answer == ActionType::FOLD);
        line.call_cbet.add(p.answer == ActionType::CALL);
        line.raise_cbet.add(p.answer == ActionType::RAISE);
      }
      if (p.prev_aggressor_first_at == kNone || p.first_at < p.prev_aggressor_first_at)
        line.donk.add(is_first_aggressor);
    }
    if (p.checked) line.check_raise.add(p.check_raised);

    add_lines(all[s - 1], line);
    add_lines(by_pot[s - 1], line);
  }
}

}  // namespace

nlohmann::ordered_json street_lines_json(const StreetLines& lines) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const LineField& f : kLines) out[f.name] = tally_json(lines.*f.tally);
  return out;
}

nlohmann::ordered_json postflop_lines(HandList hands, std::string_view player) {
  StreetLines all[3], single[3], three_bet[3];
  if (const std::optional<Name> name = Name::find(player)) {
    for (const Hand* hand : hands)
      if (is_seated(*hand, *name)) count_hand(*hand, *name, all, single, three_bet);
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const Street street : kPostflop) {
    const int s = index_of(street) - 1;
    nlohmann::ordered_json lines = street_lines_json(all[s]);
    lines["pot_3bet"] = street_lines_json(three_bet[s]);
    lines["pot_single"] = street_lines_json(single[s]);
    out[std::string(to_text(street))] = std::move(lines);
  }
  return out;
}

}  // namespace feltwise

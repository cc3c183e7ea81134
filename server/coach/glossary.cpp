// glossary: the fixed explanations of the statistics and their served form.
#include "coach/glossary.h"

#include <nlohmann/json.hpp>
#include <string>

namespace feltwise {

// clang-format off
const std::array<StatInfo, 17> kGlossary = {{
    {"vpip",
     "Voluntarily Put $ In Pot",
     "VPIP",
     "How often they choose to play a hand (call or raise preflop), ignoring free big-blind checks.",
     "High = loose, plays too many hands (usually weaker). Low = tight, only plays strong hands.",
     "22-26% is standard 6-max. Under ~18% is a nit; over ~30% is a fish."},
    {"pfr",
     "Preflop Raise %",
     "PFR",
     "How often they raise preflop rather than just calling.",
     "Should sit a little below VPIP. A big gap (VPIP much higher than PFR) means a passive caller.",
     "16-22%. Within ~4 of VPIP is healthy aggression."},
    {"three_bet",
     "3-Bet %",
     "3B",
     "How often they re-raise a preflop raiser.",
     "Low = passive/exploitable, you can open wide vs them. High = aggressive, be ready to 4-bet or trap.",
     "6-10%. Under ~4% is very passive; over ~12% is aggressive."},
    {"cbet",
     "Flop Continuation Bet %",
     "CB",
     "When they raised preflop and see the flop, how often they bet it.",
     "High = bets most flops (often over-bluffing). Low = gives up too easily, you can float and steal.",
     "55-72%. Over ~75% is exploitable by check-raising."},
    {"fold_to_cbet",
     "Fold to Flop C-Bet %",
     "FCB",
     "When they face a flop continuation bet, how often they fold.",
     "High = over-folds, you can c-bet relentlessly as a bluff. Low = a calling station, value-bet thin and stop bluffing.",
     "40-55%. Over ~55% is exploitable by barreling; under ~35% is a station."},
    {"af",
     "Aggression Factor",
     "AF",
     "Postflop bets+raises divided by calls. A measure of how aggressive they are after the flop.",
     "High = aggressive (bets/raises a lot). Low = passive (calls a lot, rarely leads) — a classic station tell.",
     "2-4 is balanced. Under ~1.5 is passive; over ~5 is a maniac/strong."},
    {"wtsd",
     "Went To Showdown %",
     "WTSD",
     "Of hands where they saw the flop, how often they reach showdown.",
     "High = curious, calls down too much. Low = over-folds before showdown.",
     "24-30%. Over ~32% means they pay off too often."},
    {"wsd",
     "Won $ at Showdown %",
     "W$SD",
     "Of the showdowns they reach, how often they win.",
     "Low = showing down too many weak hands. High = only shows down strong (and may be foldable earlier).",
     "48-56%. Under ~48% means they get to showdown with too much junk."},
    {"wwsf",
     "Won When Saw Flop %",
     "WWSF",
     "Of hands where they saw the flop, how often they win the pot — with OR without showdown.",
     "High = fights for pots, bluffs enough. Low = gives up postflop too easily — barrel them.",
     "45-52%. Under ~44% means they surrender too many pots."},
    {"fold_to_3bet",
     "Fold to 3-Bet %",
     "F3B",
     "After open-raising, how often they fold when someone re-raises (3-bets) them.",
     "Over ~70% = 3-bet bluff them relentlessly. Under ~50% = only 3-bet for value, they don't fold.",
     "50-60%. A balanced opener folds a bit over half the time."},
    {"donk",
     "Donk Bet %",
     "Donk",
     "Betting into the previous street's aggressor instead of checking to them.",
     "High = leads out a lot (often weak/exploitable). Mostly a fish tell at low stakes; regs rarely donk.",
     "0-8% is normal. Over ~12% is a leak you can exploit by raising."},
    {"check_raise",
     "Check-Raise %",
     "XR",
     "Checking, then raising when someone bets behind — a strong/trappy line.",
     "High = traps a lot, slow down vs their checks. Low = straightforward, your c-bets get to run.",
     "~8-12% on the flop. Over ~15% means respect their check."},
    {"call_cbet",
     "Call C-Bet %",
     "Call CB",
     "When facing a flop continuation bet, how often they call (vs fold/raise).",
     "High = a sticky caller, value-bet thin and bluff less. Pairs with Fold-to-CBet — a high caller is the station to value-bomb.",
     "~30-45%. Over ~50% is a calling station; value-bet relentlessly."},
    {"cold_call",
     "Cold Call %",
     "Cold Call",
     "Calling a preflop open-raise when you haven't acted yet (excluding blinds). A key indicator of preflop discipline.",
     "High = calls too wide preflop, fit-or-fold postflop. Low = tight, only calls with hands that play well postflop.",
     "~6-10%. Over ~15% is a leak; they see too many flops with weak hands."},
    {"call_2bet",
     "Call 2-Bet %",
     "Call 2B",
     "Calling the initial preflop open-raise (the 2-bet). Includes blind callers. Broader than Cold Call — counts any call of the first raise.",
     "High = defends opens by calling rather than 3-betting. Low = either folds or 3-bets instead of calling.",
     "~8-14%. Pairs with Cold Call to show preflop calling tendencies."},
    {"squeeze",
     "Squeeze %",
     "Sqz",
     "How often they 3-bet when someone has opened and one or more players have called, at their first action facing that (limpers included, never the opener). The squeeze play exploits callers' capped ranges.",
     "High = aggressive squeezer, callers fold weak ranges. Low = only 3-bets for value, never as a bluff.",
     "~2-6%. Over ~8% means they squeeze as a bluff; respect their 3-bets less."},
    {"cold_4bet",
     "Cold 4-Bet %",
     "Cold 4B",
     "How often they 4-bet when facing an open and a 3-bet before putting money in (a blind's post does not count; limpers and callers of the open are left out). The rarest and most aggressive preflop line — usually KK/AA or a tough bluff.",
     "High = very aggressive, 4-bet bluffs. Low = only cold 4-bets premium. Sample sizes are usually tiny — treat with caution.",
     "~1-3%. Very rare; most players only do this with the nuts."},
}};
// clang-format on

nlohmann::ordered_json to_json(const StatInfo& info) {
  // ordered_json keeps the keys in this written order when served. Each string_view is copied into
  // a std::string so the JSON owns its text. short_label is served under "short", the only key
  // that differs from its field's name.
  return nlohmann::ordered_json{
      {"key", std::string(info.key)},           {"name", std::string(info.name)},
      {"short", std::string(info.short_label)}, {"what", std::string(info.what)},
      {"read", std::string(info.read)},         {"healthy", std::string(info.healthy)}};
}

// Builds a fresh array on every call, holding one object per kGlossary entry (17), in table order.
nlohmann::ordered_json as_list() {
  // Starting from an explicit array ensures the result is a JSON array rather than ordered_json's
  // default null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // Each object comes from to_json, so the list and a single served entry share one key set and
  // key order.
  for (const StatInfo& info : kGlossary) list.push_back(to_json(info));
  return list;
}

}  // namespace feltwise

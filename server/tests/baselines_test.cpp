// Tests of the band tables, the table choice by seat count, the deviations and the glossary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "coach/baselines.h"
#include "coach/glossary.h"
#include "hand/model.h"

namespace feltwise {
namespace {

// ---------------------------------------------------------------------------------------------
// The tables

struct WantEntry {
  const char* field;
  const char* stat;
  double low;
  double high;
  const char* note;
};

// Sizes are compared with ASSERT first so the loop never indexes past the shorter table; rows are
// then matched by position, so the table order is part of what is checked, and the bounds are
// compared exactly because both sides are the same literals.
void expect_table(BandTable table, const std::vector<WantEntry>& want, const char* name) {
  ASSERT_EQ(table.size(), want.size()) << name;
  for (size_t i = 0; i < want.size(); ++i) {
    const BandEntry& got = table[i];
    EXPECT_EQ(got.field, want[i].field) << name << " #" << i;
    EXPECT_EQ(got.band.stat, want[i].stat) << name << " #" << i;
    EXPECT_EQ(got.band.low, want[i].low) << name << " " << want[i].stat;
    EXPECT_EQ(got.band.high, want[i].high) << name << " " << want[i].stat;
    EXPECT_EQ(got.band.note, want[i].note) << name << " " << want[i].stat;
  }
}

// Both tables must list the same eight fields in the same order, since later tests index the 6-max
// table by position and grade full ring against the same fields.
TEST(BandTables, SixMaxAndFullRingHoldTheirBandsInOrder) {
  expect_table(kSixmaxBaselines,
               {
                   {"vpip_pct", "VPIP", 20.0, 26.0,
                    "hands played; too low = nitty/missing value, too high = loose"},
                   {"pfr_pct", "PFR", 16.0, 22.0, "preflop raise; should track close under VPIP"},
                   {"three_bet_pct", "3-Bet", 6.0, 10.0,
                    "reraise %; too low = exploitable/passive, too high = spewy"},
                   {"cbet_flop_pct", "Flop C-Bet", 55.0, 72.0,
                    "continuation bet; too low = giving up, too high = over-bluffing"},
                   {"fold_to_cbet_pct", "Fold to C-Bet", 40.0, 55.0,
                    "too high = over-folding flops, too low = calling station"},
                   {"wtsd_pct", "WTSD", 24.0, 30.0,
                    "went to showdown; too low = over-folding, too high = too curious"},
                   {"wsd_pct", "W$SD", 48.0, 56.0, "won at showdown; low = showing down too weak"},
                   {"aggression_factor", "Aggression Factor", 2.0, 4.0,
                    "postflop bet+raise / call; low = passive, very high = maniacal"},
               },
               "6-max");
  // Full ring differs from 6-max only in the VPIP, PFR and 3-Bet bands, the C-Bet high edge and
  // some notes; the other bands match.
  expect_table(
      kFullringBaselines,
      {
          {"vpip_pct", "VPIP", 14.0, 20.0,
           "hands played; FR is tighter than 6max \u2014 fewer playable hands"},
          {"pfr_pct", "PFR", 12.0, 18.0, "preflop raise; should track close under VPIP"},
          {"three_bet_pct", "3-Bet", 5.0, 8.0,
           "reraise %; FR 3-bets are tighter \u2014 mostly value"},
          {"cbet_flop_pct", "Flop C-Bet", 55.0, 70.0, "continuation bet; similar to 6max postflop"},
          {"fold_to_cbet_pct", "Fold to C-Bet", 40.0, 55.0,
           "too high = over-folding flops, too low = calling station"},
          {"wtsd_pct", "WTSD", 24.0, 30.0, "went to showdown; FR and 6max are similar postflop"},
          {"wsd_pct", "W$SD", 48.0, 56.0, "won at showdown; low = showing down too weak"},
          {"aggression_factor", "Aggression Factor", 2.0, 4.0,
           "postflop bet+raise / call; low = passive, very high = maniacal"},
      },
      "full ring");
}

// Each graded field gets a distinct value so a lookup that reads the wrong member shows up, while
// wwsf_pct is set but is not in any table and must be rejected like the empty name.
TEST(StatFieldValue, ReadsEachGradedFieldAndRejectsOthers) {
  PlayerStats s;
  s.vpip_pct = 1.5;
  s.pfr_pct = 2.5;
  s.three_bet_pct = 3.5;
  s.cbet_flop_pct = 4.5;
  s.fold_to_cbet_pct = 5.5;
  s.wtsd_pct = 6.5;
  s.wsd_pct = 7.5;
  s.aggression_factor = 8.5;
  s.wwsf_pct = 99.0;
  // The expected values follow the 6-max table order, so this relies on the order checked in
  // SixMaxAndFullRingHoldTheirBandsInOrder.
  const double want[] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5};
  for (size_t i = 0; i < kSixmaxBaselines.size(); ++i) {
    EXPECT_EQ(stat_field_value(s, kSixmaxBaselines[i].field), want[i]) << kSixmaxBaselines[i].field;
  }
  EXPECT_THROW(stat_field_value(s, "wwsf_pct"), std::invalid_argument);
  EXPECT_THROW(stat_field_value(s, ""), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Deviations

// A record inside every 6-max band (and every full-ring band but VPIP and PFR).
PlayerStats healthy() {
  PlayerStats s;
  s.hands = 500;
  // VPIP 23 and PFR 19 sit above the full-ring bands 14-20 and 12-18, which
  // GradesAgainstTheGivenTable relies on; the other values also fit full ring, 3-Bet 8 exactly on
  // its high edge.
  s.vpip_pct = 23.0;
  s.pfr_pct = 19.0;
  s.three_bet_pct = 8.0;
  s.cbet_flop_pct = 60.0;
  s.fold_to_cbet_pct = 45.0;
  s.wtsd_pct = 27.0;
  s.wsd_pct = 52.0;
  s.aggression_factor = 3.0;
  return s;
}

// Only the fields whose order and size matter per case; value, bounds and note are checked
// separately in CarriesTheBandAndTheUnroundedValue.
struct WantDev {
  std::string stat;
  std::string direction;
  double severity;
};

std::vector<WantDev> summary(const std::vector<Deviation>& got) {
  std::vector<WantDev> out;
  for (const Deviation& d : got) out.push_back({d.stat, d.direction, d.severity});
  return out;
}

// Deviations are compared in order, so a correct set in the wrong order fails; severity uses
// EXPECT_DOUBLE_EQ because it comes from a division.
void expect_devs(const std::vector<Deviation>& got, const std::vector<WantDev>& want,
                 const std::string& name) {
  const std::vector<WantDev> have = summary(got);
  ASSERT_EQ(have.size(), want.size()) << name;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(have[i].stat, want[i].stat) << name << " #" << i;
    EXPECT_EQ(have[i].direction, want[i].direction) << name << " #" << i;
    EXPECT_DOUBLE_EQ(have[i].severity, want[i].severity) << name << " #" << i;
  }
}

// Severity is the distance outside the band over the band width, capped at 1: VPIP 27.5 is (27.5 -
// 26) / 6 = 0.25, VPIP 12 is 8 / 6 which caps to 1, and aggression factor 5 is (5 - 4) / 2 = 0.5.
TEST(FindDeviations, EdgeCasesOfTheSixMaxTable) {
  using Change = void (*)(PlayerStats&);
  struct Case {
    const char* name;
    Change change;
    std::vector<WantDev> want;
  };
  const std::vector<Case> cases = {
      {"all healthy", [](PlayerStats&) {}, {}},
      {"every value on an edge",
       [](PlayerStats& s) {
         // Both edges are inside the band: a value equal to low or high yields no deviation.
         s.vpip_pct = 20.0;
         s.pfr_pct = 22.0;
         s.three_bet_pct = 6.0;
         s.cbet_flop_pct = 72.0;
         s.fold_to_cbet_pct = 40.0;
         s.wtsd_pct = 30.0;
         s.wsd_pct = 48.0;
         s.aggression_factor = 4.0;
       },
       {}},
      {"VPIP 12 is capped at 1",
       [](PlayerStats& s) { s.vpip_pct = 12.0; },
       {{"VPIP", "below", 1.0}}},
      {"VPIP 27.5 is a quarter band above",
       [](PlayerStats& s) { s.vpip_pct = 27.5; },
       {{"VPIP", "above", 0.25}}},
      {"just outside the edge",
       [](PlayerStats& s) { s.wsd_pct = 47.9; },
       {{"W$SD", "below", (48.0 - 47.9) / 8.0}}},
      {"aggression factor as a plain ratio",
       [](PlayerStats& s) { s.aggression_factor = 5.0; },
       {{"Aggression Factor", "above", 0.5}}},
      {"worst first",
       [](PlayerStats& s) {
         // Results are sorted by severity, highest first, so W$SD at 8 / 8 = 1.0 leads although it
         // is later in the table than VPIP and 3-Bet.
         s.vpip_pct = 27.5;       // above 0.25
         s.three_bet_pct = 12.0;  // above 0.5
         s.wsd_pct = 40.0;        // below 1.0
       },
       {{"W$SD", "below", 1.0}, {"3-Bet", "above", 0.5}, {"VPIP", "above", 0.25}}},
      {"equal severities keep table order",
       [](PlayerStats& s) {
         // All three reach 0.5 (AF 1 / 2, PFR 3 / 6, VPIP 3 / 6) and are set in reverse, so the
         // expected table order shows the sort keeps ties stable.
         s.aggression_factor = 1.0;  // below 0.5, last in the table
         s.pfr_pct = 25.0;           // above 0.5
         s.vpip_pct = 17.0;          // below 0.5
       },
       {{"VPIP", "below", 0.5}, {"PFR", "above", 0.5}, {"Aggression Factor", "below", 0.5}}},
      {"a record of zero hands is below everywhere",
       [](PlayerStats& s) { s = PlayerStats{}; },
       {{"VPIP", "below", 1.0},
        {"PFR", "below", 1.0},
        {"3-Bet", "below", 1.0},
        {"Flop C-Bet", "below", 1.0},
        {"Fold to C-Bet", "below", 1.0},
        {"WTSD", "below", 1.0},
        {"W$SD", "below", 1.0},
        {"Aggression Factor", "below", 1.0}}},
  };
  for (const Case& c : cases) {
    // Each case starts from healthy() so only the fields it changes can deviate; the zero-hands
    // case replaces the whole record, and as every low bound is positive each stat falls below,
    // e.g. VPIP (20 - 0) / 6 capped to 1 and AF 2 / 2 = 1.
    PlayerStats s = healthy();
    c.change(s);
    // With no table argument find_deviations grades against 6-max.
    expect_devs(find_deviations(s), c.want, c.name);
    // The 6-max table is also what an explicit kSixmaxBaselines gives.
    expect_devs(find_deviations(s, kSixmaxBaselines), c.want, std::string(c.name) + " (explicit)");
  }
}

TEST(FindDeviations, CarriesTheBandAndTheUnroundedValue) {
  PlayerStats s = healthy();
  // One third lies below 40, so this is the only deviation; its severity is (40 - 33.33...) / 15,
  // about 0.444.
  s.fold_to_cbet_pct = 100.0 / 3.0;
  const std::vector<Deviation> got = find_deviations(s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].stat, "Fold to C-Bet");
  // The stored value is the exact input, not a rounded one, and low, high and note are copied from
  // the matching band.
  EXPECT_EQ(got[0].value, 100.0 / 3.0);
  EXPECT_EQ(got[0].low, 40.0);
  EXPECT_EQ(got[0].high, 55.0);
  EXPECT_EQ(got[0].direction, "below");
  EXPECT_DOUBLE_EQ(got[0].severity, (40.0 - 100.0 / 3.0) / 15.0);
  EXPECT_EQ(got[0].note, "too high = over-folding flops, too low = calling station");
}

TEST(FindDeviations, GradesAgainstTheGivenTable) {
  // Healthy at 6-max, loose at full ring: VPIP 23 is 0.5 band above 14-20, PFR 19 is 1/6 above.
  const std::vector<Deviation> got = find_deviations(healthy(), kFullringBaselines);
  // VPIP is (23 - 20) / 6 = 0.5 and PFR (19 - 18) / 6, so VPIP sorts first and got[0] below is the
  // VPIP deviation.
  expect_devs(got, {{"VPIP", "above", 0.5}, {"PFR", "above", 1.0 / 6.0}}, "full ring");
  EXPECT_EQ(got[0].note, "hands played; FR is tighter than 6max \u2014 fewer playable hands");
  EXPECT_EQ(got[0].low, 14.0);
  EXPECT_EQ(got[0].high, 20.0);
}

TEST(FindDeviations, ZeroWidthBandNeitherDividesByZeroNorFlagsItsOwnValue) {
  // A plain array of BandEntry is accepted where a BandTable is expected.
  const BandEntry point[] = {{"aggression_factor", {"AF", 2.0, 2.0, "point"}}};
  PlayerStats s;
  s.aggression_factor = 2.0;
  // With low equal to high, a value on that point is inside the band, so nothing is flagged.
  EXPECT_TRUE(find_deviations(s, point).empty());
  s.aggression_factor = 2.0000001;  // 1e-7 over a width of 1e-6
  std::vector<Deviation> got = find_deviations(s, point);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].direction, "above");
  // The zero width is treated as 1e-6 when dividing, so 1e-7 over it gives 0.1 instead of a
  // division by zero.
  EXPECT_NEAR(got[0].severity, 0.1, 1e-6);
  s.aggression_factor = 1.0;
  got = find_deviations(s, point);
  ASSERT_EQ(got.size(), 1u);
  // 1.0 below the point is a million widths off and caps at 1.
  EXPECT_EQ(got[0].severity, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Table choice

TEST(BaselinesForHands, PicksByTheMedianOfPositiveSeatCounts) {
  // The table is chosen by the median of the positive max_seats values: a median of 7 or more
  // picks full ring, anything lower or no positive count picks 6-max, and an even count takes the
  // mean of the two middle values.
  struct Case {
    std::vector<int32_t> seats;
    bool full_ring;
  };
  const Case cases[] = {
      {{}, false},
      {{6, 6, 9}, false},  // median 6
      {{6, 9}, true},      // median 7.5
      {{9, 6}, true},      // order does not matter
      {{6, 7}, false},     // median 6.5
      {{6, 7, 8}, true},   // median 7, the edge
      {{9}, true},
      {{2, 10, 6, 6}, false},       // median 6
      {{0, 0}, false},              // no positive seat count
      {{0, 0, 0, 9, 6}, true},      // zeros are ignored: median of 9 and 6
      {{0, 9, 9, 6, 6, 6}, false},  // 6, 6, 6, 9, 9: median 6
      {{-1, 9}, true},
  };
  for (const Case& c : cases) {
    std::vector<Hand> hands;
    for (int32_t n : c.seats) {
      // Each hand gets a distinct id and only its max_seats set; every other field keeps the
      // builder default.
      HandBuilder b;
      b.hand_id = "H" + std::to_string(hands.size());
      b.max_seats = n;
      hands.push_back(b.build());
    }
    // The refs point into hands, which must outlive them for the call below.
    const std::vector<const Hand*> refs = hand_refs(hands);
    const BandTable got = baselines_for_hands(refs);
    const BandTable want = c.full_ring ? kFullringBaselines : kSixmaxBaselines;
    std::string name;
    for (int32_t n : c.seats) name += std::to_string(n) + " ";
    // Comparing data() pointers checks that the function returns one of the two shared tables
    // itself, not a copy with equal rows.
    EXPECT_EQ(got.data(), want.data()) << "seats: " << name;
    EXPECT_EQ(got.size(), want.size()) << "seats: " << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Glossary

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps tolower defined for bytes above 127, such as those in the
  // UTF-8 em dash.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

TEST(Glossary, SeventeenEntriesFromVpipToColdFourBet) {
  const std::vector<std::string> keys = {
      "vpip",      "pfr",       "three_bet", "cbet",         "fold_to_cbet", "af",
      "wtsd",      "wsd",       "wwsf",      "fold_to_3bet", "donk",         "check_raise",
      "call_cbet", "cold_call", "call_2bet", "squeeze",      "cold_4bet"};
  // The count and the key order are both fixed; ServedListKeepsKeyOrderAndExactTexts indexes
  // entries by these positions.
  ASSERT_EQ(kGlossary.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(kGlossary[i].key, keys[i]) << i;
}

TEST(Glossary, ShortLabelsFindOneEntryInLowerCase) {
  std::set<std::string> labels;
  for (const StatInfo& info : kGlossary) {
    // insert() reports false for a label already seen, so two short labels differing only in case
    // fail here.
    EXPECT_TRUE(labels.insert(lower(info.short_label)).second) << info.short_label;
    EXPECT_FALSE(info.name.empty() || info.what.empty() || info.read.empty() ||
                 info.healthy.empty())
        << info.key;
  }
  // Linear search by lower-cased short label; an unknown label gives the empty key, and labels
  // with spaces or symbols match as written.
  const auto by_label = [](std::string_view label) -> std::string_view {
    for (const StatInfo& info : kGlossary) {
      if (lower(info.short_label) == label) return info.key;
    }
    return "";
  };
  EXPECT_EQ(by_label("xr"), "check_raise");
  EXPECT_EQ(by_label("w$sd"), "wsd");
  EXPECT_EQ(by_label("call cb"), "call_cbet");
  EXPECT_EQ(by_label("cold 4b"), "cold_4bet");
}

TEST(Glossary, ServedListKeepsKeyOrderAndExactTexts) {
  // ordered_json keeps insertion order, so items() below sees the keys in the order as_list wrote
  // them.
  const nlohmann::ordered_json list = as_list();
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 17u);
  for (size_t i = 0; i < list.size(); ++i) {
    std::vector<std::string> order;
    for (const auto& item : list[i].items()) order.push_back(item.key());
    EXPECT_EQ(order, (std::vector<std::string>{"key", "name", "short", "what", "read", "healthy"}))
        << i;
    // Each served item must equal the single-entry to_json of the glossary entry at the same
    // position.
    EXPECT_EQ(list[i], to_json(kGlossary[i])) << i;
  }
  // Spot checks of the texts, including the em dashes and the symbols.
  EXPECT_EQ(list[0].dump(),
            nlohmann::ordered_json({
                                       {"key", "vpip"},
                                       {"name", "Voluntarily Put $ In Pot"},
                                       {"short", "VPIP"},
                                       {"what",
                                        "How often they choose to play a hand (call or raise "
                                        "preflop), ignoring free big-blind checks."},
                                       {"read",
                                        "High = loose, plays too many hands (usually weaker). "
                                        "Low = tight, only plays strong hands."},
                                       {"healthy",
                                        "22-26% is standard 6-max. Under ~18% is a nit; over "
                                        "~30% is a fish."},
                                   })
                .dump());
  // Index 5 is the af entry, 8 wwsf, 11 check_raise and 16 cold_4bet, following the key order
  // asserted in SeventeenEntriesFromVpipToColdFourBet.
  EXPECT_EQ(list[5]["read"],
            "High = aggressive (bets/raises a lot). Low = passive (calls a lot, rarely leads) "
            "\u2014 a classic station tell.");
  EXPECT_EQ(list[8]["what"],
            "Of hands where they saw the flop, how often they win the pot \u2014 with OR "
            "without showdown.");
  EXPECT_EQ(list[11]["short"], "XR");
  EXPECT_EQ(list[11]["what"],
            "Checking, then raising when someone bets behind \u2014 a strong/trappy line.");
  EXPECT_EQ(list[16]["name"], "Cold 4-Bet %");
  EXPECT_EQ(list[16]["short"], "Cold 4B");
  EXPECT_EQ(list[16]["healthy"], "~1-3%. Very rare; most players only do this with the nuts.");
}

}  // namespace
}  // namespace feltwise

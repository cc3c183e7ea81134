// Tests of filters: building a filter from query parameters, pot types, the local date of an
// Eastern stamp under several local zones (daylight-saving changes of both zones, stamps next
// to midnight, unreadable stamps), date keys, and the filter test over parsed hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hand/parser.h"
#include "stats/filters.h"

namespace feltwise {
namespace {

// Sets the local zone for the life of the object and restores the previous one after it.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = std::string(old);
    set(tz);
  }
  ~ScopedTz() { set(old_ ? old_->c_str() : nullptr); }
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  static void set(const char* tz) {
    if (tz != nullptr) {
      setenv("TZ", tz, 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> old_;
};

// A three-handed hand: seats Alice 1, Bob 2, Hero 3, the button on `button`, blinds posted by
// the two seats after it, then `preflop` after the hole cards.
std::string hand_text(std::string_view id, std::string_view stamp, std::string_view preflop = "",
                      int button = 1, std::string_view stakes = "$0.05/$0.10",
                      std::string_view game = "Hold'em No Limit") {
  const char* const names[] = {"Alice", "Bob", "Hero"};
  std::string t = "PokerStars Hand #" + std::string(id) + ": " + std::string(game) + " (" +
                  std::string(stakes) + " USD) - " + std::string(stamp) + "\n";
  t += "Table 'Wezen' 6-max Seat #" + std::to_string(button) + " is the button\n";
  t += "Seat 1: Alice ($10 in chips)\nSeat 2: Bob ($10 in chips)\nSeat 3: Hero ($10 in chips)\n";
  t += std::string(names[button % 3]) + ": posts small blind $0.05\n";
  t += std::string(names[(button + 1) % 3]) + ": posts big blind $0.10\n";
  t += "*** HOLE CARDS ***\nDealt to Hero [Ah Kd]\n";
  t += preflop;
  return t;
}

// The hand of `text`, which stops after its preflop actions.
Hand parse_one(const std::string& text) {
  std::optional<Hand> hand = parse_hand(text);
  EXPECT_TRUE(hand.has_value()) << text;
  return hand ? std::move(*hand) : Hand();
}

std::vector<std::string> ids_of(const std::vector<const Hand*>& hands) {
  std::vector<std::string> ids;
  for (const Hand* h : hands) ids.emplace_back(h->hand_id());
  return ids;
}

// ---- Building a filter ----

TEST(BuildFilter, ParametersBecomeTheFilter) {
  FilterQuery q;
  q.positions = "BTN,,CO";
  q.pot_type = "4bet";
  HandFilter f = build_filter(q);
  EXPECT_EQ(f.positions, (std::set<std::string, std::less<>>{"BTN", "CO"}));
  EXPECT_EQ(f.pot_type, "");

  q = FilterQuery{",BB, SB,", 10, 50, "2026-06-25", " 2026/06/30", "3bet", "", "Omaha PL"};
  f = build_filter(q);
  EXPECT_EQ(f.positions, (std::set<std::string, std::less<>>{"BB", " SB"}));  // not trimmed
  EXPECT_EQ(f.min_bb_cents, 10);
  EXPECT_EQ(f.max_bb_cents, 50);
  EXPECT_EQ(f.date_from, "2026-06-25");
  EXPECT_EQ(f.date_to, " 2026/06/30");
  EXPECT_EQ(f.pot_type, "3bet");
  EXPECT_EQ(f.game, "Omaha PL");
  EXPECT_FALSE(f.is_empty());

  for (const char* pot : {"limped", "srp", "3bet"})
    EXPECT_EQ(build_filter(FilterQuery{"", 0, 0, "", "", pot, "", ""}).pot_type, pot);
  for (const char* pot : {"SRP", "3-bet", " srp", "4bet"})
    EXPECT_EQ(build_filter(FilterQuery{"", 0, 0, "", "", pot, "", ""}).pot_type, "") << pot;

  EXPECT_TRUE(build_filter(FilterQuery{}).is_empty());
  EXPECT_TRUE(build_filter(FilterQuery{",,", 0, 0, "", "", "x", "", ""}).is_empty());
  EXPECT_TRUE(HandFilter{}.is_empty());
}

// ---- Pot types ----

TEST(PotTypeOf, CountsPreflopRaises) {
  struct Case {
    const char* name;
    const char* preflop;
    const char* want;
  };
  const Case cases[] = {
      {"a walk", "Alice: folds\nBob: folds\n", "limped"},
      {"a limped pot", "Alice: calls $0.10\nBob: calls $0.05\nHero: checks\n", "limped"},
      {"one raise", "Alice: raises $0.20 to $0.30\nBob: folds\nHero: calls $0.20\n", "srp"},
      {"a raise after a limp", "Alice: calls $0.10\nBob: folds\nHero: raises $0.30 to $0.40\n",
       "srp"},
      {"two raises", "Alice: raises $0.20 to $0.30\nBob: raises $0.60 to $0.90\nHero: folds\n",
       "3bet"},
      {"three raises (a 4-bet pot)",
       "Alice: raises $0.20 to $0.30\nBob: raises $0.60 to $0.90\nHero: raises $1.20 to $2.10\n",
       "3bet"},
      {"raises after the flop do not count",
       "Alice: calls $0.10\nBob: calls $0.05\nHero: checks\n*** FLOP *** [Qh 7d 2s]\n"
       "Bob: bets $0.20\nHero: raises $0.40 to $0.60\nAlice: raises $1 to $1.60\n",
       "limped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pot_type_of(parse_one(hand_text("1", "2026/06/25 20:00:00 ET", c.preflop))), c.want);
  }
}

// ---- Local dates ----

TEST(LocalDate, EasternStampsBecomeLocalDates) {
  struct Case {
    const char* tz;
    const char* stamp;
    const char* want;
  };
  const Case cases[] = {
      // The same zone keeps the Eastern date, up to the last second of the day.
      {"America/New_York", "2026/06/25 23:59:59 ET", "2026/06/25"},
      {"America/New_York", "2026/01/15 00:00:00 ET", "2026/01/15"},
      // Summer (EDT, UTC-4) and winter (EST, UTC-5) around local midnight in UTC.
      {"UTC", "2026/06/25 19:59:59 ET", "2026/06/25"},
      {"UTC", "2026/06/25 20:00:00 ET", "2026/06/26"},
      {"UTC", "2026/01/15 18:59:59 ET", "2026/01/15"},
      {"UTC", "2026/01/15 19:00:00 ET", "2026/01/16"},
      // Tokyo has no daylight saving: local midnight is 11:00 EDT but 10:00 EST.
      {"Asia/Tokyo", "2026/06/25 10:30:00 ET", "2026/06/25"},
      {"Asia/Tokyo", "2026/01/15 10:30:00 ET", "2026/01/16"},
      {"JST-9", "2026/01/15 10:30:00 ET", "2026/01/16"},  // a POSIX zone text works too
      // Berlin (CEST, UTC+2): 00:30 local is 18:30 Eastern of the day before.
      {"Europe/Berlin", "2026/06/25 17:59:59 ET", "2026/06/25"},
      {"Europe/Berlin", "2026/06/25 18:30:00 ET", "2026/06/26"},
      // Between the American (March 8) and European (March 29) changes the gap is five hours.
      {"Europe/Berlin", "2026/03/20 18:30:00 ET", "2026/03/20"},
      {"Europe/Berlin", "2026/03/20 19:00:00 ET", "2026/03/21"},
      // New York's spring change (2026/03/08 2:00 EST -> 3:00 EDT) seen from UTC: the same
      // Eastern hour lands on different UTC days before and after it.
      {"UTC", "2026/03/07 19:30:00 ET", "2026/03/08"},
      {"UTC", "2026/03/08 19:30:00 ET", "2026/03/08"},
      // ... and from Phoenix (UTC-7, no daylight saving), whose midnight is 7:00 UTC.
      {"America/Phoenix", "2026/03/08 01:59:59 ET", "2026/03/07"},
      {"America/Phoenix", "2026/03/08 03:00:00 ET", "2026/03/08"},
      // A skipped time is read with the offset before the change (EST): 7:30 UTC.
      {"America/Phoenix", "2026/03/08 02:30:00 ET", "2026/03/08"},
      // The autumn change repeats 1:00-1:59; the earlier (EDT) reading is used: 5:30 UTC, which
      // is still October 31 in Regina (UTC-6).
      {"America/Regina", "2026/11/01 01:30:00 ET", "2026/10/31"},
      {"America/Regina", "2026/11/01 02:00:00 ET", "2026/11/01"},
      // The bracketed form is read from its Eastern part.
      {"Europe/Berlin", "2015/10/22 0:24:41 CET [2015/10/21 18:24:41 ET]", "2015/10/22"},
      {"UTC", "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]", "2025/08/02"},
      // Years before 1970 convert like any other.
      {"Asia/Tokyo", "1969/12/31 23:00:00 ET", "1970/01/01"},
      // Unreadable stamps fall back to the text before the first blank.
      {"Asia/Tokyo", "", ""},
      {"Asia/Tokyo", "2026-06-25 23:00:00 ET", "2026-06-25"},
      {"Asia/Tokyo", "2026/02/30 23:00:00 ET", "2026/02/30"},
      {"Asia/Tokyo", "yesterday", "yesterday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.stamp);
    ScopedTz tz(c.tz);
    EXPECT_EQ(hand_local_date(c.stamp), c.want);
  }
}

TEST(DateKey, DigitsOfTheFirstEightCharacters) {
  struct Case {
    const char* date;
    const char* want;
  };
  const Case cases[] = {
      {"2026/06/25", "20260625"},
      {"2026-06-25", "20260625"},
      {" 2026-06-25\t", "20260625"},
      {"2026/06/25 20:00:00 ET", "20260625"},
      {"2026-6-5", "202665"},
      {"", ""},
      {" / - ", ""},
      {"2026年06月25日", "2026年06月"},  // characters, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(date_key(c.date), c.want) << c.date;
}

// ---- The filter test ----

// A hand without a stamp (the parser never yields one, older stores may): Hero on the button at
// $0.25/$0.50 calls Alice's raise.
Hand unstamped_btn_srp(std::string_view id) {
  const Name alice = Name::intern("Alice"), bob = Name::intern("Bob"), hero = Name::intern("Hero");
  HandBuilder b;
  b.hand_id = std::string(id);
  b.sb_cents = 25;
  b.bb_cents = 50;
  b.button_seat = 3;
  b.max_seats = 6;
  b.hero = hero;
  b.seats = {{1, alice, 1000}, {2, bob, 1000}, {3, hero, 1000}};
  b.posts = {{alice, 25}, {bob, 50}};
  b.actions = {{100, 150, alice, Street::PREFLOP, ActionType::RAISE, false},
               {0, 0, bob, Street::PREFLOP, ActionType::FOLD, false},
               {100, 0, hero, Street::PREFLOP, ActionType::CALL, false}};
  return b.build();
}

class FilterHands : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string srp = "Alice: raises $0.20 to $0.30\nBob: folds\nHero: calls $0.20\n";
    const std::string threebet =
        "Alice: raises $0.20 to $0.30\nBob: folds\nHero: raises $0.60 to $0.90\nAlice: calls "
        "$0.60\n";
    const std::string walk = "Alice: folds\nBob: folds\n";
    // Hero is BB with the button on seat 1, BTN on seat 3, SB on seat 2.
    hands_.push_back(parse_one(hand_text("1", "2026/06/25 17:30:00 ET", srp, 1)));
    hands_.push_back(parse_one(hand_text("2", "2026/06/25 18:30:00 ET", threebet, 3)));
    hands_.push_back(parse_one(hand_text("3", "2026/06/26 09:00:00 ET", walk, 2)));
    hands_.push_back(parse_one(hand_text("4", "2026/06/27 12:00:00 ET", srp, 1, "$0.10/$0.25")));
    hands_.push_back(unstamped_btn_srp("5"));
    hands_.push_back(parse_one(hand_text("6", "2026/06/25 18:30:00 ET", walk, 3)));
    refs_ = hand_refs(hands_);
  }

  std::vector<std::string> pass(const HandFilter& f, std::string_view hero = "Hero") {
    const std::vector<std::string> got = ids_of(filter_hands(refs_, hero, f));
    std::vector<std::string> one_by_one;
    for (const Hand* h : refs_)
      if (matches(*h, hero, f)) one_by_one.emplace_back(h->hand_id());
    EXPECT_EQ(got, one_by_one) << "filter_hands and matches disagree";
    return got;
  }

  std::vector<Hand> hands_;
  std::vector<const Hand*> refs_;
};

using Ids = std::vector<std::string>;

TEST_F(FilterHands, AnEmptyFilterReturnsTheListItself) {
  EXPECT_EQ(filter_hands(refs_, "Hero", HandFilter{}), refs_);
  EXPECT_EQ(filter_hands(refs_, "", HandFilter{}), refs_);
  EXPECT_TRUE(filter_hands({}, "Hero", HandFilter{}).empty());
}

TEST_F(FilterHands, PositionsOfTheHero) {
  HandFilter f;
  f.positions = {"BTN", "CO"};
  EXPECT_EQ(pass(f), (Ids{"2", "5", "6"}));
  f.positions = {"BB"};
  EXPECT_EQ(pass(f), (Ids{"1", "4"}));
  f.positions = {"SB", "BB"};
  EXPECT_EQ(pass(f), (Ids{"1", "3", "4"}));
  // A hero without a seat, or a name never seen, has no label and fails every hand.
  EXPECT_EQ(pass(f, "Carol"), Ids{});
  EXPECT_EQ(pass(f, "no such player anywhere"), Ids{});
  EXPECT_EQ(pass(f, ""), Ids{});
}

TEST_F(FilterHands, StakeBoundsApplyWhenSet) {
  struct Case {
    int64_t min, max;
    Ids want;
  };
  const Case cases[] = {
      {25, 0, {"4", "5"}}, {0, 25, {"1", "2", "3", "4", "6"}},      {25, 25, {"4"}},
      {11, 24, {}},        {-5, 0, {"1", "2", "3", "4", "5", "6"}},
  };
  for (const Case& c : cases) {
    HandFilter f;
    f.min_bb_cents = c.min;
    f.max_bb_cents = c.max;
    EXPECT_EQ(pass(f), c.want) << c.min << " " << c.max;
  }
}

TEST_F(FilterHands, PotType) {
  HandFilter f;
  f.pot_type = "limped";
  EXPECT_EQ(pass(f), (Ids{"3", "6"}));
  f.pot_type = "srp";
  EXPECT_EQ(pass(f), (Ids{"1", "4", "5"}));
  f.pot_type = "3bet";
  EXPECT_EQ(pass(f), (Ids{"2"}));
  f.pot_type = "4bet";  // set directly, not through build_filter: nothing is of that type
  EXPECT_EQ(pass(f), Ids{});
}

TEST_F(FilterHands, DatesAreLocalDays) {
  struct Case {
    const char* tz;
    const char* from;
    const char* to;
    Ids want;
  };
  const Case cases[] = {
      // In Berlin hand 2 (18:30 ET) is played at 00:30 on the 26th; hand 1 at 23:30 on the 25th.
      {"Europe/Berlin", "2026-06-26", "2026-06-26", {"2", "3", "6"}},
      {"Europe/Berlin", "2026/06/25", "2026/06/25", {"1"}},
      {"America/New_York", "2026-06-25", "2026-06-25", {"1", "2", "6"}},
      {"Asia/Tokyo", "2026-06-26", "", {"1", "2", "3", "4", "6"}},
      {"Asia/Tokyo", "2026-06-27", "", {"4"}},
      // The hand without a stamp has the date "", before every day: it fails any first day
      // and passes any last day.
      {"Asia/Tokyo", "", "2026-06-26", {"1", "2", "3", "5", "6"}},
      {"UTC", "2026-06-25", "2026-06-27", {"1", "2", "3", "4", "6"}},
      // A bound that reduces to nothing sets no constraint.
      {"UTC", " - ", "2026-06-25", {"1", "2", "5", "6"}},
      {"UTC", "", " / ", {"1", "2", "3", "4", "5", "6"}},
      {"UTC", "2026-06-28", "2026-06-30", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.from + " .. " + c.to);
    ScopedTz tz(c.tz);
    HandFilter f;
    f.date_from = c.from;
    f.date_to = c.to;
    EXPECT_EQ(pass(f), c.want);
  }
}

TEST_F(FilterHands, ConstraintsCombine) {
  ScopedTz tz("Europe/Berlin");
  HandFilter f =
      build_filter(FilterQuery{"BTN,SB", 0, 10, "2026-06-26", "2026-06-26", "limped", "", ""});
  EXPECT_EQ(pass(f), (Ids{"3", "6"}));
  f.positions = {"BTN"};
  EXPECT_EQ(pass(f), (Ids{"6"}));
}

// ---- Games and stakes ----

TEST(GameOf, TheGameAndItsBettingStructure) {
  struct Case {
    const char* variant;
    const char* want;
  };
  const Case cases[] = {
      {"Hold'em No Limit", "Hold'em NL"},
      {"Hold'em Limit", "Hold'em Limit"},
      {"Hold'em Pot Limit", "Hold'em PL"},
      {"Omaha Pot Limit", "Omaha PL"},
      {"Omaha Hi/Lo Pot Limit", "Omaha Hi/Lo PL"},
      {"Omaha Fixed Limit", "Omaha Limit"},
      {"5 Card Omaha Hi/Lo Pot Limit", "5 Card Omaha Hi/Lo PL"},
      {"Courchevel Pot Limit", "Courchevel PL"},
      {"  Hold'em  No Limit ", "Hold'em NL"},
      {"Hold'em", "Hold'em"},    // no betting structure: the text itself
      {"No Limit", "No Limit"},  // nothing before the ending
      {"Hold'em Unlimited", "Hold'em Unlimited"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(game_of(c.variant), c.want) << c.variant;
}

TEST(FilterByGame, TheHandsOfOneGameLabel) {
  const std::string call = "Alice: raises $0.20 to $0.30\nBob: folds\nHero: calls $0.20\n";
  std::vector<Hand> hands;
  hands.push_back(parse_one(hand_text("1", "2026/06/25 17:30:00 ET", call)));
  hands.push_back(parse_one(
      hand_text("2", "2026/06/25 17:31:00 ET", call, 1, "$0.05/$0.10", "Omaha Pot Limit")));
  hands.push_back(parse_one(
      hand_text("3", "2026/06/25 17:32:00 ET", call, 1, "$0.10/$0.25", "Omaha Pot Limit")));
  hands.push_back(parse_one(hand_text("4", "2026/06/25 17:33:00 ET", call, 1, "$0.10/$0.25")));
  hands.push_back(parse_one(
      hand_text("5", "2026/06/25 17:34:00 ET", call, 1, "$0.05/$0.10", "Omaha Hi/Lo Pot Limit")));
  const std::vector<const Hand*> refs = hand_refs(hands);
  struct Case {
    const char* game;
    int64_t bb;  // min_bb and max_bb, 0 for none
    Ids want;
  };
  const Case cases[] = {
      {"Omaha PL", 0, {"2", "3"}},  {"Hold'em NL", 0, {"1", "4"}},
      {"Omaha Hi/Lo PL", 0, {"5"}}, {"Omaha PL", 25, {"3"}},
      {"", 10, {"1", "2", "5"}},    {"Hold'em No Limit", 0, {}},  // the variant text is not a label
      {"omaha pl", 0, {}},                                        // compared exactly
  };
  for (const Case& c : cases) {
    FilterQuery q;
    q.game = c.game;
    q.min_bb = c.bb;
    q.max_bb = c.bb;
    const HandFilter f = build_filter(q);
    EXPECT_EQ(ids_of(filter_hands(refs, "Hero", f)), c.want) << c.game << " " << c.bb;
    for (const Hand* h : refs) {
      const bool listed = std::find(c.want.begin(), c.want.end(), h->hand_id()) != c.want.end();
      EXPECT_EQ(matches(*h, "Hero", f), listed) << c.game << " " << h->hand_id();
    }
  }
}

// A hand of `seats` players (Hero in seat 3 when `hero_seated`, the button on the last seat)
// in `variant` at sb/bb in `currency`; enough for positions and the filter options.
Hand table_hand(std::string_view id, std::string_view variant, std::string_view currency,
                int64_t sb, int64_t bb, int seats = 6, bool hero_seated = true) {
  HandBuilder b;
  b.hand_id = std::string(id);
  b.variant = Name::intern(variant);
  b.currency = Name::intern(currency);
  b.sb_cents = sb;
  b.bb_cents = bb;
  b.max_seats = seats;
  b.button_seat = seats;
  b.hero = Name::intern("Hero");
  for (int seat = 1; seat <= seats; ++seat) {
    const std::string name =
        seat == 3 && hero_seated ? std::string("Hero") : "Player" + std::to_string(seat);
    b.seats.push_back({seat, Name::intern(name), 1000});
  }
  return b.build();
}

TEST(FilterByPosition, LabelsOfLargerTables) {
  // Seat 3 is the third after the button: "EP" six-handed, "UTG" at seven to ten seats.
  std::vector<Hand> hands;
  hands.push_back(table_hand("6", "Hold'em No Limit", "USD", 5, 10, 6));
  hands.push_back(table_hand("7", "Hold'em No Limit", "USD", 5, 10, 7));
  hands.push_back(table_hand("9", "Hold'em No Limit", "USD", 5, 10, 9));
  const std::vector<const Hand*> refs = hand_refs(hands);
  struct Case {
    std::set<std::string, std::less<>> positions;
    Ids want;
  };
  const Case cases[] = {{{"UTG"}, {"7", "9"}}, {{"EP"}, {"6"}}, {{"UTG", "EP"}, {"6", "7", "9"}}};
  for (const Case& c : cases) {
    HandFilter f;
    f.positions = c.positions;
    EXPECT_EQ(ids_of(filter_hands(refs, "Hero", f)), c.want) << *c.positions.begin();
  }
}

TEST(FilterOptions, GamesStakesAndSeatsOfTheHerosHands) {
  std::vector<Hand> hands;
  hands.push_back(table_hand("1", "Hold'em No Limit", "USD", 5, 10));
  hands.push_back(table_hand("2", "Omaha Pot Limit", "USD", 10, 25, 9));
  hands.push_back(table_hand("3", "Omaha Pot Limit", "USD", 10, 25));
  hands.push_back(table_hand("4", "Hold'em No Limit", "EUR", 5, 10));
  hands.push_back(table_hand("5", "Hold'em No Limit", "USD", 2, 5));
  hands.push_back(table_hand("6", "Hold'em No Limit", "USD", 3, 5));  // a tie of small blinds
  hands.push_back(table_hand("7", "Omaha Fixed Limit", "USD", 5, 10));
  hands.push_back(table_hand("8", "Omaha Limit", "USD", 5, 10));
  hands.push_back(table_hand("9", "Hold'em No Limit", "USD", 25, 50, 10, false));  // not his
  hands.push_back(table_hand("10", "Hold'em No Limit", "USD", 0, 0));  // no blinds: no stake
  const std::vector<const Hand*> refs = hand_refs(hands);

  const FilterOptions got = filter_options(refs, "Hero");
  EXPECT_EQ(got.games,
            (std::vector<GameHands>{{"Hold'em NL", 5}, {"Omaha Limit", 2}, {"Omaha PL", 2}}));
  EXPECT_EQ(got.stakes,
            (std::vector<StakeHands>{
                {"EUR", 5, 10, 1}, {"USD", 2, 5, 2}, {"USD", 5, 10, 3}, {"USD", 10, 25, 2}}));
  EXPECT_EQ(got.most_seats, 9);

  // Another player's view counts only the hands he is seated in.
  const FilterOptions player9 = filter_options(refs, "Player9");
  EXPECT_EQ(player9.most_seats, 10);
  EXPECT_EQ(player9.stakes, (std::vector<StakeHands>{{"USD", 10, 25, 1}, {"USD", 25, 50, 1}}));

  for (const char* nobody : {"", "no such player anywhere"}) {
    const FilterOptions none = filter_options(refs, nobody);
    EXPECT_TRUE(none.games.empty() && none.stakes.empty()) << nobody;
    EXPECT_EQ(none.most_seats, 0) << nobody;
  }
}

// ---- Many stamps against the C library ----

// The local dates in zone `tz` of Eastern wall times, read by the C library with TZ switched to
// New York and then to `tz`: a second reading independent of the date library.
std::vector<std::string> c_library_local_dates(const char* tz, std::vector<std::tm> eastern) {
  std::vector<std::time_t> moments;
  {
    ScopedTz ny("America/New_York");
    for (std::tm& et : eastern) {
      et.tm_isdst = -1;
      moments.push_back(std::mktime(&et));
    }
  }
  ScopedTz local(tz);
  std::vector<std::string> dates;
  for (const std::time_t t : moments) {
    std::tm out{};
    localtime_r(&t, &out);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", out.tm_year + 1900, out.tm_mon + 1,
                  out.tm_mday);
    dates.emplace_back(buf);
  }
  return dates;
}

// Stamps every 10 minutes through the weeks of both 2026 changes of New York and of the
// local zones, filtered one local day at a time: each hour's shared conversion must agree
// with a per-stamp conversion, also in zones that change by half an hour or sit at a
// half-hour offset.
TEST(FilterHandsSweep, EveryDayAgreesWithTheCLibrary) {
  struct Window {
    int mo, d0, days;
  };
  const Window windows[] = {{3, 5, 7}, {3, 26, 7}, {4, 2, 5}, {10, 1, 6}, {10, 23, 12}};
  const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (const char* zone : {"Europe/Berlin", "Asia/Kolkata", "Australia/Lord_Howe",
                           "America/St_Johns", "America/New_York", "UTC"}) {
    SCOPED_TRACE(zone);
    std::vector<Hand> hands;
    std::vector<std::tm> eastern;
    for (const Window& w : windows) {
      int mo = w.mo, d = w.d0;
      for (int k = 0; k < w.days; ++k, ++d) {
        if (d > month_days[mo - 1]) d = 1, ++mo;
        for (int minute = 0; minute < 24 * 60; minute += 10) {
          const int h = minute / 60, mi = minute % 60;
          // The skipped spring hour and the repeated autumn hour are read by rule, which
          // mktime does not share.
          if ((mo == 3 && d == 8 && h == 2) || (mo == 11 && d == 1 && h == 1)) continue;
          char stamp[64];
          std::snprintf(stamp, sizeof stamp, "2026/%02d/%02d %d:%02d:00 ET", mo, d, h, mi);
          HandBuilder b;
          b.hand_id = std::to_string(hands.size());
          b.datetime_et = stamp;
          hands.push_back(b.build());
          std::tm et{};
          et.tm_year = 2026 - 1900;
          et.tm_mon = mo - 1;
          et.tm_mday = d;
          et.tm_hour = h;
          et.tm_min = mi;
          eastern.push_back(et);
        }
      }
    }
    const std::vector<std::string> want_dates = c_library_local_dates(zone, eastern);
    ScopedTz tz(zone);
    const std::vector<const Hand*> refs = hand_refs(hands);
    std::set<std::string> days(want_dates.begin(), want_dates.end());
    for (const std::string& day : days) {
      HandFilter f;
      f.date_from = day;
      f.date_to = day;
      Ids want;
      for (size_t i = 0; i < hands.size(); ++i)
        if (want_dates[i] == day) want.push_back(std::to_string(i));
      EXPECT_EQ(ids_of(filter_hands(refs, "", f)), want) << day;
    }
  }
}

}  // namespace
}  // namespace feltwise

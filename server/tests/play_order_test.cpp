// Tests of the order of play: reading hand stamps (the Eastern form, the bracketed form of
// computers in other zones, and the texts that stay unreadable), the comparison of stamps,
// played_before case by case and as a strict weak order, and the keyed sort.
#include "hand/play_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"
#include "hand/parser.h"

namespace feltwise {
namespace {

// ---- Reading stamps ----

// Seconds of 2025/08/02 0:00:00 on the wall clock.
constexpr WallSeconds kAug2 = 1754092800;

TEST(ReadStamp, ReadableStamps) {
  struct Case {
    const char* stamp;
    WallSeconds want;
  };
  const Case cases[] = {
      {"1970/01/01 00:00:00 ET", 0},
      {"1970/1/1 0:00:00 ET", 0},
      {"2025/08/02 5:24:53 ET", kAug2 + 5 * 3600 + 24 * 60 + 53},
      {"2025/08/02 05:24:53 ET", kAug2 + 5 * 3600 + 24 * 60 + 53},
      {"2025/8/2 23:59:59 ET", kAug2 + 86399},
      {"2025/08/02 21:04 ET", kAug2 + 21 * 3600 + 4 * 60},       // no seconds
      {"2025/08/02 21:04:33", kAug2 + 21 * 3600 + 4 * 60 + 33},  // no zone word
      {" \t2025/08/02 21:04:33 ET \r\n", kAug2 + 21 * 3600 + 4 * 60 + 33},
      {"2025/08/02 21:04:33 ET ET", kAug2 + 21 * 3600 + 4 * 60 + 33},  // every " ET" goes
      {"2000/02/29 23:59:59 ET", 951868799},  // a leap day of a 400-year leap year
      {"2000/03/01 00:00:00 ET", 951868800},
      {"1969/12/31 23:59:59 ET", -1},
      {"0001/01/01 00:00:00 ET", -62135596800},
      // A computer outside Eastern Time: the Eastern time in brackets is the one read.
      {"2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]", kAug2 + 5 * 3600 + 24 * 60 + 53},
      {"2015/10/22 0:24:41 CET [2015/10/21 18:24:41 ET]", 1445451881},
      {"2025/08/02 2:59:34 PT [2025/08/02 5:59:34 ET]", kAug2 + 5 * 3600 + 59 * 60 + 34},
      {"2025/08/02 11:24 CET [2025/08/02 5:24 ET]", kAug2 + 5 * 3600 + 24 * 60},
      {"2025/08/02 13:24:53 MSK [2025/08/02 5:24:53 ET]", kAug2 + 5 * 3600 + 24 * 60 + 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    const std::optional<WallSeconds> t = read_stamp(c.stamp);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, c.want);
  }
}

TEST(ReadStamp, UnreadableStamps) {
  const char* const stamps[] = {
      "",
      "ET",
      "2025/08/02 ET",
      "21:04:33 ET",
      "23:45:12 (ET)",
      "2025-08-02 21:04:33 ET",
      "25/08/02 21:04:33 ET",     // two-digit year
      "02025/08/02 21:04:33 ET",  // five-digit year
      "0000/01/01 00:00:00 ET",   // there is no year 0
      "2025/008/02 21:04:33 ET",
      "2025/08/002 21:04:33 ET",
      "2025/08/02 021:04:33 ET",
      "2025/08/02 21:4:33 ET",  // minutes and seconds have two digits
      "2025/08/02 21:04:3 ET",
      "2025/08/02 21 ET",
      "2025/08/02 21:04:33:00 ET",
      "2025/08/02  21:04:33 ET",  // two blanks inside
      "2025/08/02T21:04:33 ET",
      "2025/13/01 10:00:00 ET",
      "2025/00/10 10:00:00 ET",
      "2025/04/31 10:00:00 ET",
      "2025/02/29 10:00:00 ET",  // not a leap year
      "1900/02/29 10:00:00 ET",  // nor is a century not divisible by 400
      "2025/08/00 10:00:00 ET",
      "2025/08/02 24:00:00 ET",
      "2025/08/02 23:60:00 ET",
      "2025/08/02 23:59:60 ET",
      "2025/08/02 21:04:33 EST",
      "2025/08/02 21:04:33 EET",
      "2025/08/02 21:04:33 ET extra",
      "2025/08/02 21:04:33 ETX",
      "2025/08/02 ２1:04:33 ET",  // a full-width digit
      // Bracketed forms other than the client's own.
      "2025/08/02 11:24:53 CET [2025/08/02 5:24:53]",
      "2025/08/02 11:24:53 [2025/08/02 5:24:53 ET]",
      "2025/08/02 11:24:53 C3T [2025/08/02 5:24:53 ET]",
      "2025/08/02 11:24:53 Central European [2025/08/02 5:24:53 ET]",
      "yesterday CET [2025/08/02 5:24:53 ET]",
      "2025/08/32 11:24:53 CET [2025/08/02 5:24:53 ET]",
      "2025/08/02 11:24:53 CET [2025/08/02 25:24:53 ET]",
      "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET] later",
      "2025/08/02 11:24:53 CET  [2025/08/02 5:24:53 ET]",
      "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET ]",
      "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET] [2025/08/02 5:24:53 ET]",
      "2025/08/02 11:24:53 CET [[2025/08/02 5:24:53 ET]",
      "CET [2025/08/02 5:24:53 ET]",
      "[2025/08/02 5:24:53 ET]",
  };
  for (const char* stamp : stamps) EXPECT_FALSE(read_stamp(stamp).has_value()) << stamp;
}

TEST(ReadStamp, EveryRealStampReads) {
  // The corpus's clients ran in Eastern Time and in many other zones (CET, WET, EET, MSK, PT,
  // CT); a bracketed stamp reads as its bracketed Eastern part alone would.
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(FELTWISE_CORPUS_DIR))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  const std::vector<Hand> hands = parse_files(files);
  ASSERT_GE(hands.size(), 20u);
  int bracketed = 0;
  for (const Hand& h : hands) {
    const std::string_view stamp = h.datetime_et();
    SCOPED_TRACE(std::string(stamp));
    // Histories rewritten by Holdem Manager 1 stamp hands "2009/10/12 - 23:45:12 (ET)", a form
    // no client writes: such hands keep their stamp unread and sort by it as text.
    if (stamp.find(" - ") != std::string_view::npos) {
      EXPECT_FALSE(read_stamp(stamp).has_value());
      continue;
    }
    const std::optional<WallSeconds> t = read_stamp(stamp);
    ASSERT_TRUE(t.has_value());
    const size_t open = stamp.find('[');
    if (open == std::string_view::npos) continue;
    ++bracketed;
    const std::string_view eastern = stamp.substr(open + 1, stamp.size() - open - 2);
    EXPECT_EQ(read_stamp(eastern), t);
  }
  EXPECT_GE(bracketed, 10);
}

// ---- Comparing stamps ----

TEST(StampBefore, ReadableByTimeThenUnreadableByText) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  const Case cases[] = {
      {"2026/06/25 9:04:33 ET", "2026/06/25 10:15:00 ET", true},  // text order would say no
      {"2026/06/25 10:15:00 ET", "2026/06/25 9:04:33 ET", false},
      {"2026/6/25 23:59:59 ET", "2026/06/26 0:00:00 ET", true},
      // One moment written two ways: neither is before the other.
      {"2026/06/25 09:04:33 ET", "2026/06/25 9:04:33 ET", false},
      {"2026/06/25 9:04:33 ET", "2026/06/25 09:04:33 ET", false},
      {"2026/06/25 16:04:33 CET [2026/06/25 10:04:33 ET]", "2026/06/25 10:04:33 ET", false},
      {"2026/06/25 10:04:33 ET", "2026/06/25 16:04:33 CET [2026/06/25 10:04:33 ET]", false},
      // A readable stamp comes before any unreadable one, whatever their texts.
      {"2026/06/25 9:04:33 ET", "garbage", true},
      {"garbage", "2026/06/25 9:04:33 ET", false},
      {"2026/06/25 9:04:33 ET", "", true},
      {"", "2026/06/25 9:04:33 ET", false},
      {"2026/06/25 9:04:33 ET", "2026/06/25 9:00 (replayed)", true},
      // Two unreadable stamps by their text.
      {"", "garbage", true},
      {"garbage", "not a time", true},
      {"not a time", "garbage", false},
      {"garbage", "garbage", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_before(c.a, c.b), c.before) << c.a << " vs " << c.b;
  }
}

// ---- The order of hands ----

// A hand with id `id` stamped `stamp`.
Hand hand_at(std::string_view id, std::string_view stamp) {
  HandBuilder b;
  b.hand_id = std::string(id);
  b.datetime_et = std::string(stamp);
  return b.build();
}

constexpr std::string_view k0904 = "2026/06/25 9:04:33 ET";
constexpr std::string_view k1015 = "2026/06/25 10:15:00 ET";

TEST(PlayedBefore, ReadableFirstThenTimeThenTextThenNumericId) {
  struct Case {
    const char* why;
    std::string_view a_id, a_stamp, b_id, b_stamp;
  };
  // In each case hand a was played before hand b, and b not before a.
  const Case cases[] = {
      {"hours of one and two digits", "2", k0904, "1", k1015},
      {"a day later", "1", "2026/6/25 23:59:59 ET", "2", "2026/06/26 0:00:00 ET"},
      {"readable before unreadable", "2", k1015, "1", "not a time"},
      {"readable before empty", "2", k1015, "1", ""},
      {"readable before a near miss sorting first as text", "2", k1015, "1",
       "2026/06/25 9:00 (replayed)"},
      {"unreadable by text", "2", "garbage", "1", "not a time"},
      {"same time, text decides", "2", "2026/06/25 09:04:33 ET", "1", k0904},
      {"bracketed, same time, text decides", "2", "2026/06/25 10:04:33 ET", "1",
       "2026/06/25 16:04:33 CET [2026/06/25 10:04:33 ET]"},
      {"bracketed by its Eastern time", "1", "2026/06/25 16:04:33 CET [2026/06/25 10:04:33 ET]",
       "2", k1015},
      {"same stamp, numeric id", "99", k0904, "100", k0904},
      {"same unreadable stamp, numeric id", "99", "not a time", "100", "not a time"},
      {"same value of id, id text", "099", k0904, "99", k0904},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Hand a = hand_at(c.a_id, c.a_stamp);
    const Hand b = hand_at(c.b_id, c.b_stamp);
    EXPECT_TRUE(played_before(a, b));
    EXPECT_FALSE(played_before(b, a));
  }
  const Hand h = hand_at("7", k0904);
  EXPECT_FALSE(played_before(h, h));
  EXPECT_FALSE(played_before(h, hand_at("7", k0904)));  // a copy is tied
}

// Stamps whose times tie while their texts differ, hours of one and two digits, the bracketed
// form, minutes only, and unreadable texts that sort among the readable ones as text.
constexpr std::string_view kStampPool[] = {
    "2026/06/25 9:04:33 ET",
    "2026/6/25 9:04:33 ET",
    "2026/06/25 09:04:33 ET",
    "2026/06/25 10:15:00 ET",
    "2026/06/25 10:15 ET",
    "2026/06/24 23:59:59 ET",
    "2026/06/25 16:04:33 CET [2026/06/25 10:04:33 ET]",
    "2026/06/25 9:00 (replayed)",
    "not a time at all",
    "",
};

TEST(PlayedBefore, IsAStrictWeakOrder) {
  // Every stamp of the pool with ids of one and two digits and an id of equal value.
  std::vector<Hand> hands;
  for (std::string_view stamp : kStampPool)
    for (std::string_view id : {"9", "10", "09"}) hands.push_back(hand_at(id, stamp));
  const auto before = [&](size_t i, size_t j) { return played_before(hands[i], hands[j]); };
  const auto tied = [&](size_t i, size_t j) { return !before(i, j) && !before(j, i); };
  const size_t n = hands.size();
  for (size_t i = 0; i < n; ++i) {
    EXPECT_FALSE(before(i, i));
    for (size_t j = 0; j < n; ++j) {
      // Only the same stamp and id are tied.
      const bool same = hands[i].datetime_et() == hands[j].datetime_et() &&
                        hands[i].hand_id() == hands[j].hand_id();
      ASSERT_EQ(tied(i, j), same) << i << " " << j;
      for (size_t k = 0; k < n; ++k) {
        if (before(i, j) && before(j, k)) {
          ASSERT_TRUE(before(i, k)) << i << " " << j << " " << k;
        }
      }
    }
  }
}

// `count` hands with distinct ids of 1 to 12 digits and stamps drawn from the pool, and a
// second copy of some of them (as a richer copy of a stored hand would be).
std::vector<Hand> scrambled_hands(uint64_t seed, size_t count) {
  std::mt19937_64 rng(seed);
  std::vector<Hand> hands;
  std::vector<std::string> ids;
  while (ids.size() < count) {
    const int digits = std::uniform_int_distribution<int>(1, 12)(rng);
    uint64_t top = 1;
    for (int i = 0; i < digits; ++i) top *= 10;
    std::string id = std::to_string(std::uniform_int_distribution<uint64_t>(1, top - 1)(rng));
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  }
  for (const std::string& id : ids) {
    const size_t at = std::uniform_int_distribution<size_t>(0, std::size(kStampPool) - 1)(rng);
    hands.push_back(hand_at(id, kStampPool[at]));
    if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) hands.push_back(hands.back());
  }
  std::shuffle(hands.begin(), hands.end(), rng);
  return hands;
}

TEST(SortInPlayOrder, AgreesWithAStableSortOnPlayedBefore) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::vector<Hand> hands = scrambled_hands(seed, 2000);
    std::vector<const Hand*> want = hand_refs(hands);
    std::stable_sort(want.begin(), want.end(),
                     [](const Hand* a, const Hand* b) { return played_before(*a, *b); });
    std::vector<const Hand*> got = hand_refs(hands);
    sort_in_play_order(got);
    EXPECT_EQ(got, want);  // the same hands, not only the same ids: copies keep their order
  }
  std::vector<const Hand*> none;
  sort_in_play_order(none);
  EXPECT_TRUE(none.empty());
}

TEST(SortInPlayOrder, FollowsThePlay) {
  const std::vector<Hand> hands = {
      hand_at("5", "2026/06/25 10:15:00 ET"),
      hand_at("7", "not a time"),
      hand_at("4", "2026/06/25 9:04:33 ET"),
      hand_at("3", "2026/06/24 23:00:00 ET"),
      hand_at("2", "2026/06/25 09:04:33 ET"),
      hand_at("1", "2026/06/25 10:15:00 ET"),
      hand_at("6", ""),
  };
  std::vector<const Hand*> refs = hand_refs(hands);
  sort_in_play_order(refs);
  std::vector<std::string> ids;
  for (const Hand* h : refs) ids.emplace_back(h->hand_id());
  EXPECT_EQ(ids, (std::vector<std::string>{"3", "2", "4", "1", "5", "6", "7"}));
}

}  // namespace
}  // namespace feltwise

// The order of play: stamps read as dates and times when both can be read, as text otherwise,
// ties in list order.
#include "stats/chrono_order.h"

#include <gtest/gtest.h>

#include "hand/parser.h"
#include "parser_test_support.h"

namespace feltwise {
namespace {

using parser_test::hand_text;
using parser_test::replace_all;

// One parsed hand with id `id` stamped `stamp`.
Hand hand_at(std::string_view id, std::string_view stamp) {
  const std::string text = replace_all(hand_text("", id),
                                       "2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]", stamp);
  std::vector<Hand> hands = parse_text(text);
  EXPECT_EQ(hands.size(), 1u) << text;
  return std::move(hands.front());
}

TEST(ChronoOrder, StampsCompareAsTimesWhenReadable) {
  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  const Case cases[] = {
      {"2026/06/25 9:04:33 ET", "2026/06/25 10:15:00 ET", true},   // text order would say no
      {"2026/06/25 10:15:00 ET", "2026/06/25 9:04:33 ET", false},
      {"2026/06/25 09:04:33 ET", "2026/06/25 9:04:33 ET", false},  // the same moment
      {"2026/6/25 23:59:59 ET", "2026/06/26 0:00:00 ET", true},
      {"garbage", "2026/06/25 9:04:33 ET", false},                 // text: 'g' > '2'
      {"2026/06/25 9:04:33 ET", "garbage", true},
      {"", "2026/06/25 9:04:33 ET", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stamp_before(c.a, c.b), c.before) << c.a << " vs " << c.b;
  }
}

TEST(ChronoOrder, HandsFollowThePlayAndTiesKeepListOrder) {
  const std::vector<Hand> hands = {
      hand_at("5", "2026/06/25 10:15:00 ET"), hand_at("4", "2026/06/25 9:04:33 ET"),
      hand_at("3", "2026/06/24 23:00:00 ET"), hand_at("2", "2026/06/25 09:04:33 ET"),
      hand_at("1", "2026/06/25 10:15:00 ET"),
  };
  const std::vector<const Hand*> refs = hand_refs(hands);
  std::vector<std::string> ids;
  for (const Hand* h : chronological(refs)) ids.emplace_back(h->hand_id());
  EXPECT_EQ(ids, (std::vector<std::string>{"3", "4", "2", "5", "1"}));
  EXPECT_TRUE(chronological({}).empty());
}

}  // namespace
}  // namespace feltwise

// parser_test_support: the small hand texts and record helpers shared by the parser tests.
//
// Test-only; the helpers keep no state and may run on any thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_json.h"
#include "hand/parser.h"

namespace feltwise::parser_test {

using json = nlohmann::ordered_json;

// The warnings under test are logged at WARNING level: keep them on whatever the environment
// asks for (the level is read once, on the first log call, which comes later).
[[maybe_unused]] inline const bool kLogLevelSet = [] {
  return setenv("FELTWISE_LOG_LEVEL", "INFO", 1) == 0;
}();

// The header of every hand text after "PokerStars Hand #{id}: ".
inline constexpr std::string_view kHeader =
    "Hold'em No Limit ($0.05/$0.10 USD) - 2025/08/02 11:24:53 CET [2025/08/02 5:24:53 ET]\n";

// A hand with header, table line and three seats (Alice 1, Bob 2, Carol 3); `lines` follow.
inline std::string hand_text(std::string_view lines, std::string_view id = "100") {
  std::string t = "PokerStars Hand #" + std::string(id) + ": " + std::string(kHeader);
  t += "Table 'Wezen' 6-max Seat #1 is the button\n";
  t += "Seat 1: Alice ($10 in chips)\nSeat 2: Bob ($0.90 in chips)\nSeat 3: Carol ($7.25 in "
       "chips)\n";
  t += lines;
  return t;
}

// The same hand with `lines` in the preflop section.
inline std::string preflop_text(std::string_view lines, std::string_view id = "100") {
  return hand_text("*** HOLE CARDS ***\n" + std::string(lines), id);
}

// One hand with every kind of line, summary included.
inline constexpr std::string_view kFullHandLines =
    "Alice: posts small blind $0.05\n"
    "Bob: posts big blind $0.10\n"
    "Carol: posts the ante $0.02\n"
    "*** HOLE CARDS ***\n"
    "Dealt to Bob [Ah Kd]\n"
    "Carol: raises $0.20 to $0.30\n"
    "Alice: folds\n"
    "Bob: raises $0.60 to $0.90 and is all-in\n"
    "Carol: calls $0.60\n"
    "*** FLOP *** [Qh Ad Ts]\n"
    "*** TURN *** [Qh Ad Ts] [As]\n"
    "*** RIVER *** [Qh Ad Ts As] [Qd]\n"
    "*** SHOW DOWN ***\n"
    "Bob: shows [Ah Kd] (two pair, Aces and Queens)\n"
    "Carol: mucks hand\n"
    "Bob collected $1.80 from pot\n"
    "*** SUMMARY ***\n"
    "Total pot $1.87 | Rake $0.07\n"
    "Board [Qh Ad Ts As Qd]\n"
    "Seat 1: Alice (button) (small blind) folded before Flop\n"
    "Seat 2: Bob (big blind) showed [Ah Kd] and won ($1.80) with two pair, Aces and Queens\n"
    "Seat 3: Carol mucked [2c 3d]\n";

// The readable records of `hands`, as one JSON array.
inline json records(const std::vector<Hand>& hands) {
  json out = json::array();
  for (const Hand& h : hands) out.push_back(hand_record_json(h));
  return out;
}

// The record of the single hand of `text`; an empty object (and a failure) otherwise.
inline json record_of(std::string_view text) {
  const std::optional<Hand> hand = parse_hand(text);
  EXPECT_TRUE(hand.has_value()) << text;
  return hand ? hand_record_json(*hand) : json::object();
}

// The named fields of the record of the single hand of `text`.
inline json fields_of(std::string_view text, std::initializer_list<const char*> keys) {
  const json rec = record_of(text);
  json out = json::object();
  for (const char* k : keys) out[k] = rec.contains(k) ? rec[k] : json();
  return out;
}

// The hand ids of `hands`, in order.
inline std::vector<std::string> ids_of(const std::vector<Hand>& hands) {
  std::vector<std::string> out;
  for (const Hand& h : hands) out.emplace_back(h.hand_id());
  return out;
}

// How often `needle` occurs in `haystack` (overlaps counted).
inline size_t count_of(std::string_view haystack, std::string_view needle) {
  size_t n = 0;
  for (size_t p = haystack.find(needle); p != std::string_view::npos;
       p = haystack.find(needle, p + 1))
    ++n;
  return n;
}

// `text` with every `from` replaced by `to`.
inline std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t p = text.find(from); p != std::string_view::npos; p = text.find(from, start)) {
    out.append(text.substr(start, p - start)).append(to);
    start = p + from.size();
  }
  out.append(text.substr(start));
  return out;
}

// How a warning of the parser starts in a captured log line, after the time.
inline constexpr std::string_view kWarningPrefix = "WARNING feltwise.parser \xE2\x80\x94 ";

}  // namespace feltwise::parser_test

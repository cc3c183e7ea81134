// parser_fuzz: libFuzzer target for the hand-history parser.
//
// Feeds arbitrary bytes to parse_text and parse_text_partial and aborts (so libFuzzer keeps
// the input) when a property that holds for every input breaks:
//   - parse_text equals cutting the text with split_hand_blocks and taking each block's whole
//     hand alone, and counts the same hand starts as skipped, by the same reasons;
//   - parse_text_partial returns the same hands, counts the same skipped hand starts but the
//     last block's, and carries exactly the last block as its tail when that block is a hand
//     start;
//   - CR LF line ends parse like LF ends, and ill-formed UTF-8 parses like its repaired copy;
//   - every hand keeps the forms its fields are read with (a hand id of digits, a Hold'em or
//     Omaha variant, a currency, amounts that are never negative, action kinds the action rules
//     make, sets without repeats, ...);
//   - the chips of every whole hand add up: what was put in, less what was given back, is what
//     was collected plus the rake (checked where no cash-out is paid beside the pot).
// Sanitizer reports (ASan/UBSan) and escaping exceptions end the run as well.
//
// Threading: libFuzzer calls the target from one thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "hand/chips.h"
#include "hand/model.h"
#include "hand/parser.h"

namespace {

using feltwise::Action;
using feltwise::ActionType;
using feltwise::Card;
using feltwise::Hand;
using feltwise::Name;
using feltwise::PlayerAmount;
using feltwise::Seat;
using feltwise::Street;

// Reports a broken property and aborts, which makes libFuzzer save the input.
void require(bool ok, const char* what, std::string_view detail = {}) {
  if (ok) return;
  std::fprintf(stderr, "parser_fuzz: property broken: %s", what);
  if (!detail.empty())
    std::fprintf(stderr, " [%.*s]", static_cast<int>(detail.size()), detail.data());
  std::fputc('\n', stderr);
  std::abort();
}

template <typename T, typename Eq>
bool same_list(std::span<const T> a, std::span<const T> b, Eq eq) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!eq(a[i], b[i])) return false;
  return true;
}

bool same_names(std::span<const Name> a, std::span<const Name> b) {
  return same_list(a, b, [](Name x, Name y) { return x == y; });
}

bool same_amounts(std::span<const PlayerAmount> a, std::span<const PlayerAmount> b) {
  return same_list(a, b, [](const PlayerAmount& x, const PlayerAmount& y) {
    return x.player == y.player && x.cents == y.cents;
  });
}

// Whether two hands hold the same values in every field.
bool same_hand(const Hand& a, const Hand& b) {
  const auto seat_eq = [](const Seat& x, const Seat& y) {
    return x.seat_no == y.seat_no && x.player == y.player && x.stack_cents == y.stack_cents;
  };
  const auto action_eq = [](const Action& x, const Action& y) {
    return x.amount_cents == y.amount_cents && x.to_cents == y.to_cents && x.player == y.player &&
           x.street == y.street && x.type == y.type && x.all_in == y.all_in;
  };
  const auto shown_a = a.shown_cards();
  const auto shown_b = b.shown_cards();
  if (shown_a.size() != shown_b.size()) return false;
  for (size_t i = 0; i < shown_a.size(); ++i)
    if (shown_a[i].player != shown_b[i].player || !same_names(shown_a[i].cards, shown_b[i].cards))
      return false;
  return a.hand_id() == b.hand_id() && a.variant() == b.variant() && a.sb_cents() == b.sb_cents() &&
         a.bb_cents() == b.bb_cents() && a.currency() == b.currency() &&
         a.datetime_et() == b.datetime_et() && a.table() == b.table() &&
         a.max_seats() == b.max_seats() && a.button_seat() == b.button_seat() &&
         same_list(a.seats(), b.seats(), seat_eq) && a.hero() == b.hero() &&
         same_names(a.hero_cards(), b.hero_cards()) && same_amounts(a.posts(), b.posts()) &&
         same_amounts(a.antes(), b.antes()) && same_list(a.actions(), b.actions(), action_eq) &&
         same_names(a.board(), b.board()) && same_names(a.board2(), b.board2()) &&
         a.run_twice() == b.run_twice() && a.streets_dealt() == b.streets_dealt() &&
         same_names(a.showdown_players(), b.showdown_players()) &&
         same_names(a.all_in_players(), b.all_in_players()) &&
         same_amounts(a.collected_cents(), b.collected_cents()) &&
         same_amounts(a.returned_cents(), b.returned_cents()) &&
         a.total_pot_cents() == b.total_pot_cents() && a.rake_cents() == b.rake_cents();
}

void require_same_hands(const std::vector<Hand>& a, const std::vector<Hand>& b, const char* what) {
  require(a.size() == b.size(), what, "hand count");
  for (size_t i = 0; i < a.size(); ++i) require(same_hand(a[i], b[i]), what, a[i].hand_id());
}

bool has_repeats(std::span<const Name> names) {
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j)
      if (names[i] == names[j]) return true;
  return false;
}

bool is_trimmed(std::string_view text) { return feltwise::utf8::trim(text).size() == text.size(); }

// A card code is a non-empty piece of bracket text cut at whitespace.
void check_cards(std::span<const Card> cards, const char* what) {
  for (Card c : cards) {
    const std::string_view code = c.str();
    require(!code.empty(), what, "empty card");
    require(code.find(']') == std::string_view::npos, what, code);
    require(feltwise::utf8::is_valid(code), what, "ill-formed UTF-8");
    for (size_t i = 0; i < code.size(); ++i)
      require(feltwise::utf8::space_length(code, i) == 0, what, code);
  }
}

// A per-player money map: named players, no player twice, sums of amounts (never negative).
void check_map(std::span<const PlayerAmount> map, bool named, const char* what) {
  std::vector<Name> players;
  for (const PlayerAmount& e : map) {
    require(!named || !e.player.empty(), what, "unnamed player");
    require(e.cents >= 0, what, e.player.str());
    players.push_back(e.player);
  }
  require(!has_repeats(players), what, "player twice");
}

// The properties every parsed hand has, whatever the text.
void check_hand(const Hand& h) {
  const std::string_view id = h.hand_id();
  require(!id.empty(), "hand id is empty");
  for (char c : id) require(c >= '0' && c <= '9', "hand id is not digits", id);

  for (std::string_view text : {id, h.variant().str(), h.currency().str(), h.datetime_et(),
                                h.table().str(), h.hero().str()})
    require(feltwise::utf8::is_valid(text), "hand text is ill-formed UTF-8", id);
  require(is_trimmed(h.variant().str()), "variant not trimmed", h.variant().str());
  require(is_trimmed(h.datetime_et()), "date text not trimmed", h.datetime_et());
  require(!h.currency().empty(), "currency word is empty", id);
  const std::string_view variant = h.variant().str();
  require((variant.find("Hold'em") != std::string_view::npos ||
           variant.find("Omaha") != std::string_view::npos) &&
              !variant.starts_with("6+"),
          "a game the records cannot hold", variant);
  require(h.sb_cents() >= 0 && h.bb_cents() >= 0, "negative stakes", id);
  require(h.max_seats() >= 0 && h.button_seat() >= 0, "negative table size or button", id);
  require(h.total_pot_cents() >= 0 && h.rake_cents() >= 0, "negative pot or rake", id);

  for (const Seat& s : h.seats()) {
    require(s.seat_no >= 0, "negative seat number", id);
    require(!s.player.empty(), "unnamed seat", id);
    require(feltwise::utf8::is_valid(s.player.str()), "seat name is ill-formed UTF-8", id);
    require(s.stack_cents >= 0, "negative stack", s.player.str());
  }

  require(h.hero_cards().empty() || !h.hero().empty(), "hole cards without a hero", id);
  check_cards(h.hero_cards(), "hole cards");
  check_cards(h.board(), "board");
  check_cards(h.board2(), "second board");
  require(h.board2().empty() || h.run_twice(), "second board without run twice", id);

  // Only the flop, turn and river markers deal streets.
  feltwise::StreetSet dealable;
  for (Street s : {Street::FLOP, Street::TURN, Street::RIVER}) dealable.insert(s);
  require((h.streets_dealt().bits() & ~dealable.bits()) == 0, "dealt a street without a marker",
          id);

  check_map(h.posts(), true, "posts");
  check_map(h.antes(), true, "antes");
  check_map(h.collected_cents(), true, "collected");
  check_map(h.returned_cents(), false, "returned");

  // Actions: only the kinds the action rules make; all-in players are exactly those with an
  // all-in action, in the order of their first one.
  std::vector<Name> all_in;
  for (const Action& a : h.actions()) {
    require(static_cast<int>(a.street) <= static_cast<int>(Street::SHOWDOWN), "street out of range",
            id);
    require(!a.player.empty(), "unnamed actor", id);
    require(a.amount_cents >= 0 && a.to_cents >= 0, "negative action amount", id);
    switch (a.type) {
      case ActionType::RAISE:
        break;
      case ActionType::BET:
      case ActionType::CALL:
        require(a.to_cents == 0, "raise-to amount on a bet or call", id);
        break;
      case ActionType::CHECK:
      case ActionType::FOLD:
      case ActionType::SHOW:
        require(a.amount_cents == 0 && a.to_cents == 0 && !a.all_in,
                "amount on a check, fold or show", id);
        break;
      default:
        require(false, "action kind no action rule makes", to_text(a.type));
    }
    if (a.all_in && std::find(all_in.begin(), all_in.end(), a.player) == all_in.end())
      all_in.push_back(a.player);
    if (a.type == ActionType::SHOW)
      require(feltwise::contains(h.showdown_players(), a.player), "shower not at showdown", id);
  }
  require(same_names(all_in, h.all_in_players()), "all-in players differ from all-in actions", id);
  require(!has_repeats(h.showdown_players()), "showdown player twice", id);

  std::vector<Name> showers;
  for (const auto& shown : h.shown_cards()) {
    require(feltwise::contains(h.showdown_players(), shown.player), "shown cards off showdown", id);
    check_cards(shown.cards, "shown cards");
    showers.push_back(shown.player);
  }
  require(!has_repeats(showers), "shown cards twice for one player", id);
}

// What `block`'s whole hand `h` was put in, less what was given back, is what was collected plus
// the rake, unless a cash-out is paid beside the pot (its texts name it).
void check_chips(const Hand& h, std::string_view block) {
  if (block.find(" cashed out the hand for ") != std::string_view::npos ||
      block.find("pot not awarded") != std::string_view::npos)
    return;
  std::vector<feltwise::PutIn> put_in;
  feltwise::put_in_by_player(h, put_in);
  feltwise::WideCents balance = -feltwise::WideCents{h.rake_cents()};
  for (const feltwise::PutIn& p : put_in) balance += p.chips.total;
  for (const PlayerAmount& r : h.returned_cents()) balance -= r.cents;
  for (const PlayerAmount& c : h.collected_cents()) balance -= c.cents;
  require(balance == 0, "a whole hand whose chips do not add up", h.hand_id());
}

std::string without_cr_before_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Unparseable headers are common in random text; their warnings would only slow the run.
  setenv("FELTWISE_LOG_LEVEL", "CRITICAL", /*overwrite=*/0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  feltwise::SkippedHands skipped;
  const std::vector<Hand> hands = feltwise::parse_text(input, {}, &skipped);
  for (const Hand& h : hands) check_hand(h);

  // parse_text is the block cutter plus parse_whole_hand on every block.
  std::string storage;
  const std::string_view valid = feltwise::utf8::history_view(input, storage);
  const std::vector<std::string_view> blocks = feltwise::split_hand_blocks(valid);
  std::vector<Hand> expected;
  feltwise::SkippedHands expected_skipped, before_last;
  for (size_t i = 0; i < blocks.size(); ++i) {
    require(!feltwise::utf8::is_blank(blocks[i]), "blank block kept");
    if (i + 1 == blocks.size()) before_last = expected_skipped;
    std::optional<Hand> h = feltwise::parse_whole_hand(blocks[i], &expected_skipped);
    if (!h) continue;
    check_chips(*h, blocks[i]);
    expected.push_back(std::move(*h));
  }
  require_same_hands(hands, expected, "parse_text differs from parse_whole_hand per block");
  require(skipped.entries() == expected_skipped.entries(), "skipped hands differ per block");

  // The partial parse takes the same whole hands; the last block, which may still grow, is
  // never counted as skipped.
  const feltwise::PartialParse partial = feltwise::parse_text_partial(input);
  if (blocks.empty()) {
    require(partial.hands.empty() && partial.tail.empty(), "partial parse of blank text");
  } else {
    const std::string_view last = blocks.back();
    require_same_hands(partial.hands, hands, "partial hands differ from the full parse");
    require(partial.skipped.entries() == before_last.entries(),
            "partial skipped hands differ from the full parse");
    const bool carried = feltwise::is_hand_start(last) &&
                         feltwise::utf8::count_code_points(last) < feltwise::kMaxTailChars;
    require(partial.tail == (carried ? last : std::string_view()), "tail is not the last block");
  }

  // CR LF line ends parse like LF ends.
  if (input.find("\r\n") != std::string_view::npos)
    require_same_hands(feltwise::parse_text(without_cr_before_lf(input)), hands,
                       "CR LF text parses differently from LF text");

  // Ill-formed UTF-8 parses like its decoded copy.
  if (valid.data() != input.data())
    require_same_hands(feltwise::parse_text(valid), hands, "decoded text parses differently");
  return 0;
}

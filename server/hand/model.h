// model: the parsed hand record and its parts.
//
// A `Hand` is one complete hand of a hand history: header, seats, blinds and antes, every
// betting and show action, boards, showdown and pot totals. Every amount is a whole number of
// cents. Hands are immutable once built: the parser (and later the store's decoder) fills a
// `HandBuilder` and calls `build`, which packs every list of the hand into a single allocation,
// so that a million hands can be held in memory.
//
// Names and cards are interned (`Name`, base/names.h); sets are kept in first-entered order and
// every writer that puts one into output sorts it.
//
// Threading: Hands are immutable values; any number of threads may read one concurrently.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/names.h"

namespace feltwise {

// A card code as the history writes it, such as "Ah" or "Td".
using Card = Name;

// The Card of a code; the 52 standard codes are found without touching the intern table.
Card card_from_text(std::string_view code);

enum class Street : uint8_t { PREFLOP, FLOP, TURN, RIVER, SHOWDOWN };
inline constexpr Street kAllStreets[] = {Street::PREFLOP, Street::FLOP, Street::TURN, Street::RIVER,
                                         Street::SHOWDOWN};

enum class ActionType : uint8_t { POST, FOLD, CHECK, CALL, BET, RAISE, SHOW, MUCK, COLLECT };
inline constexpr ActionType kAllActionTypes[] = {
    ActionType::POST,  ActionType::FOLD, ActionType::CHECK, ActionType::CALL,   ActionType::BET,
    ActionType::RAISE, ActionType::SHOW, ActionType::MUCK,  ActionType::COLLECT};

// The lower-case text value of a street ("preflop" … "showdown") or action type ("post" …).
std::string_view to_text(Street street);
std::string_view to_text(ActionType type);
// The member whose text value is `text`, or nothing.
std::optional<Street> street_from_text(std::string_view text);
std::optional<ActionType> action_type_from_text(std::string_view text);

// A set of streets as a bit mask.
class StreetSet {
 public:
  constexpr StreetSet() = default;
  constexpr bool contains(Street s) const { return (bits_ >> static_cast<int>(s)) & 1u; }
  constexpr void insert(Street s) {
    bits_ = static_cast<uint8_t>(bits_ | (1u << static_cast<int>(s)));
  }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr uint8_t bits() const { return bits_; }
  friend constexpr bool operator==(StreetSet, StreetSet) = default;

 private:
  uint8_t bits_ = 0;
};

// One seat taken at the start of the hand.
struct Seat {
  int32_t seat_no = 0;
  Name player;
  int64_t stack_cents = 0;
};

// One betting or show action. For a raise, `amount_cents` is the raise as the text states it and
// `to_cents` the total the street's bet is raised to; `to_cents` is 0 for every other kind.
struct Action {
  int64_t amount_cents = 0;
  int64_t to_cents = 0;
  Name player;
  Street street = Street::PREFLOP;
  ActionType type = ActionType::FOLD;
  bool all_in = false;
};

// One entry of a per-player money map (posts, antes, collected, returned).
struct PlayerAmount {
  Name player;
  int64_t cents = 0;
};

// Where one player's shown cards lie in a hand's pool of shown cards.
struct ShownRange {
  Name player;
  uint32_t first = 0;
  uint32_t count = 0;
};

// One entry of the shown-cards map.
struct ShownCards {
  Name player;
  std::span<const Card> cards;
};

class HandBuilder;

class Hand {
 public:
  Hand();

  std::string_view hand_id() const { return text(id_); }
  Name variant() const { return variant_; }
  int64_t sb_cents() const { return sb_cents_; }
  int64_t bb_cents() const { return bb_cents_; }
  Name currency() const { return currency_; }
  std::string_view datetime_et() const { return text(datetime_); }
  Name table() const { return table_; }
  int32_t max_seats() const { return max_seats_; }
  int32_t button_seat() const { return button_seat_; }
  std::span<const Seat> seats() const { return list<Seat>(seats_); }
  Name hero() const { return hero_; }
  std::span<const Card> hero_cards() const { return list<Card>(hero_cards_); }
  // Live blinds posted, per player; the dead small blind of "posts small & big blinds" is with
  // the antes, as money no wager counts.
  std::span<const PlayerAmount> posts() const { return list<PlayerAmount>(posts_); }
  std::span<const PlayerAmount> antes() const { return list<PlayerAmount>(antes_); }
  std::span<const Action> actions() const { return list<Action>(actions_); }
  std::span<const Card> board() const { return list<Card>(board_); }
  std::span<const Card> board2() const { return list<Card>(board2_); }
  bool run_twice() const { return run_twice_; }
  StreetSet streets_dealt() const { return streets_dealt_; }
  // A set: players in the order they first showed or mucked.
  std::span<const Name> showdown_players() const { return list<Name>(showdown_); }
  // The shown-cards map in first-entered order.
  std::vector<ShownCards> shown_cards() const;
  // A set: players in the order of their first all-in action.
  std::span<const Name> all_in_players() const { return list<Name>(all_in_); }
  std::span<const PlayerAmount> collected_cents() const { return list<PlayerAmount>(collected_); }
  std::span<const PlayerAmount> returned_cents() const { return list<PlayerAmount>(returned_); }
  int64_t total_pot_cents() const { return total_pot_cents_; }
  int64_t rake_cents() const { return rake_cents_; }

  // The cards `player` showed; empty when he showed none.
  std::span<const Card> shown_cards_of(Name player) const;

  // Bytes this hand holds on the heap beyond sizeof(Hand).
  size_t heap_bytes() const { return buffer_.words * sizeof(uint64_t); }

 private:
  friend class HandBuilder;
  struct Span {
    uint32_t offset = 0;  // bytes from the start of the buffer
    uint32_t count = 0;   // elements
  };
  // The one allocation of a hand; copies deeply.
  struct Buffer {
    Buffer() = default;
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);
    Buffer(Buffer&&) noexcept = default;
    Buffer& operator=(Buffer&&) noexcept = default;
    std::unique_ptr<uint64_t[]> data;
    uint32_t words = 0;
  };

  template <typename T>
  std::span<const T> list(Span s) const {
    if (s.count == 0) return {};
    return {
        reinterpret_cast<const T*>(reinterpret_cast<const char*>(buffer_.data.get()) + s.offset),
        s.count};
  }
  std::string_view text(Span s) const {
    if (s.count == 0) return {};
    return {reinterpret_cast<const char*>(buffer_.data.get()) + s.offset, s.count};
  }

  Buffer buffer_;
  Span id_, datetime_;
  Span seats_, actions_, posts_, antes_, collected_, returned_;
  Span hero_cards_, board_, board2_, showdown_, all_in_, shown_, card_pool_;
  int64_t sb_cents_ = 0, bb_cents_ = 0, total_pot_cents_ = 0, rake_cents_ = 0;
  int32_t max_seats_ = 0, button_seat_ = 0;
  Name variant_, currency_, table_, hero_;
  bool run_twice_ = false;
  StreetSet streets_dealt_;
};

// The mutable form of a hand, filled field by field and packed by `build`. Reusable: `clear`
// keeps the capacity of its lists, so a parser that reuses one builder allocates nothing per
// hand but the packed Hand itself.
class HandBuilder {
 public:
  std::string hand_id;
  Name variant;
  int64_t sb_cents = 0;
  int64_t bb_cents = 0;
  Name currency;
  std::string datetime_et;
  Name table;
  int32_t max_seats = 0;
  int32_t button_seat = 0;
  std::vector<Seat> seats;
  Name hero;
  std::vector<Card> hero_cards;
  std::vector<PlayerAmount> posts;
  std::vector<PlayerAmount> antes;
  std::vector<Action> actions;
  std::vector<Card> board;
  std::vector<Card> board2;
  bool run_twice = false;
  StreetSet streets_dealt;
  std::vector<Name> showdown_players;
  std::vector<Name> all_in_players;
  std::vector<PlayerAmount> collected_cents;
  std::vector<PlayerAmount> returned_cents;
  int64_t total_pot_cents = 0;
  int64_t rake_cents = 0;

  // Resets every field to its default, keeping list capacity.
  void clear();

  // Adds `cents` to `player`'s entry of `map`, creating the entry at the end when missing.
  // Returns false, changing nothing, when the sum would not fit in 64 bits.
  [[nodiscard]] static bool add_amount(std::vector<PlayerAmount>& map, Name player, int64_t cents);
  // Adds `player` to `set` unless present.
  static void add_member(std::vector<Name>& set, Name player);
  // Sets `player`'s shown cards to `cards`, replacing an earlier entry in place.
  void set_shown_cards(Name player, std::span<const Card> cards);

  // Packs the fields into an immutable Hand.
  Hand build() const;

 private:
  std::vector<ShownRange> shown_;
  std::vector<Card> shown_pool_;  // holds only the cards of the live entries
};

// The screen names of the hand's seats, in seat-list order.
std::vector<Name> players(const Hand& hand);

// `player`'s actions in hand order; with `street`, only those on that street.
std::vector<Action> actions_for(const Hand& hand, Name player,
                                std::optional<Street> street = std::nullopt);

// The amount of `player` in a money map; 0 when he has no entry.
int64_t amount_of(std::span<const PlayerAmount> map, Name player);

// Whether `set` holds `player`.
bool contains(std::span<const Name> set, Name player);
// Whether `player` holds a seat of the hand.
bool is_seated(const Hand& hand, Name player);

}  // namespace feltwise

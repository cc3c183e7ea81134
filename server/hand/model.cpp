/*
 * Gives text forms to streets, action types and card codes, and builds Hands. A HandBuilder
 * gathers a hand's lists in vectors; build then measures them with a Packer, allocates one
 * zeroed-tail buffer, and copies each list into it in the same order. Each list is recorded as an
 * offset-and-count Span that Hand's accessors turn back into spans. Shown cards are kept in two
 * parts: ranges of player, first and count, plus one pool of cards. The builder keeps both up to
 * date in set_shown_cards, and build copies them as they stand.
 */
#include "hand/model.h"

#include <algorithm>
#include <cstring>

namespace feltwise {
namespace {

// Both tables are indexed by the enum's numeric value, so their order must match the enum
// declarations; for example Street::TURN is 2 and gives "turn".
constexpr std::string_view kStreetText[] = {"preflop", "flop", "turn", "river", "showdown"};
constexpr std::string_view kActionText[] = {"post",  "fold", "check", "call",   "bet",
                                            "raise", "show", "muck",  "collect"};

// The rank and suit orders fix the index r * 4 + s used below. For example "Td" has r = 8 and s =
// 1, giving entry 33.
constexpr std::string_view kRanks = "23456789TJQKA";
constexpr std::string_view kSuits = "cdhs";

}  // namespace

Card card_from_text(std::string_view code) {
  if (code.size() == 2) {
    const size_t r = kRanks.find(code[0]);
    const size_t s = kSuits.find(code[1]);
    if (r != std::string_view::npos && s != std::string_view::npos) {
      // A function-local static is filled once, on the first standard code, and is then only read.
      static const std::vector<Card> standard = [] {
        std::vector<Card> cards;
        for (char rank : kRanks)
          for (char suit : kSuits) cards.push_back(Name::intern(std::string{rank, suit}));
        return cards;
      }();
      return standard[r * 4 + s];
    }
  }
  // Any other text, such as a lower-case rank or a two-character joker code, is interned as
  // written.
  return Name::intern(code);
}

std::string_view to_text(Street street) { return kStreetText[static_cast<int>(street)]; }
std::string_view to_text(ActionType type) { return kActionText[static_cast<int>(type)]; }

std::optional<Street> street_from_text(std::string_view text) {
  // A linear search over the few members; the result is the inverse of to_text.
  for (Street s : kAllStreets)
    if (to_text(s) == text) return s;
  return std::nullopt;
}

std::optional<ActionType> action_type_from_text(std::string_view text) {
  for (ActionType t : kAllActionTypes)
    if (to_text(t) == text) return t;
  return std::nullopt;
}

// ---- Hand ----

Hand::Hand() = default;

Hand::Buffer::Buffer(const Buffer& other) { *this = other; }

// The copy is made before data is replaced, so if the allocation throws, this buffer is left as it
// was. An empty source leaves data null.
Hand::Buffer& Hand::Buffer::operator=(const Buffer& other) {
  if (this == &other) return *this;
  std::unique_ptr<uint64_t[]> copy;
  if (other.words > 0) {
    copy = std::make_unique_for_overwrite<uint64_t[]>(other.words);
    std::memcpy(copy.get(), other.data.get(), other.words * sizeof(uint64_t));
  }
  data = std::move(copy);
  words = other.words;
  return *this;
}

std::vector<ShownCards> Hand::shown_cards() const {
  std::vector<ShownCards> out;
  const auto entries = list<ShownRange>(shown_);
  const auto pool = list<Card>(card_pool_);
  out.reserve(entries.size());
  // Each entry's cards are a subspan of the hand's own pool, so they stay valid only as long as
  // the Hand lives.
  for (const ShownRange& e : entries) out.push_back({e.player, pool.subspan(e.first, e.count)});
  return out;
}

std::span<const Card> Hand::shown_cards_of(Name player) const {
  for (const ShownRange& e : list<ShownRange>(shown_))
    if (e.player == player) return list<Card>(card_pool_).subspan(e.first, e.count);
  return {};
}

// ---- HandBuilder ----

void HandBuilder::clear() {
  hand_id.clear();
  variant = Name();
  sb_cents = bb_cents = 0;
  currency = Name();
  datetime_et.clear();
  table = Name();
  max_seats = button_seat = 0;
  seats.clear();
  hero = Name();
  hero_cards.clear();
  posts.clear();
  antes.clear();
  actions.clear();
  board.clear();
  board2.clear();
  run_twice = false;
  streets_dealt = StreetSet();
  showdown_players.clear();
  all_in_players.clear();
  collected_cents.clear();
  returned_cents.clear();
  total_pot_cents = rake_cents = 0;
  shown_.clear();
  shown_pool_.clear();
}

// A linear scan keeps one entry per player. A repeated player is summed into the existing entry,
// and on overflow that entry keeps its old value.
bool HandBuilder::add_amount(std::vector<PlayerAmount>& map, Name player, int64_t cents) {
  for (PlayerAmount& e : map) {
    if (e.player == player) {
      int64_t sum;
      if (__builtin_add_overflow(e.cents, cents, &sum)) return false;
      e.cents = sum;
      return true;
    }
  }
  map.push_back({player, cents});
  return true;
}

void HandBuilder::add_member(std::vector<Name>& set, Name player) {
  if (std::find(set.begin(), set.end(), player) == set.end()) set.push_back(player);
}

void HandBuilder::set_shown_cards(Name player, std::span<const Card> cards) {
  for (size_t i = 0; i < shown_.size(); ++i) {
    if (shown_[i].player != player) continue;
    // A player who shows again: drop his old cards from the pool (rare), then re-add at the end.
    const ShownRange old = shown_[i];
    // Example: the pool holds p1's two cards, then p2's three, and p1 shows one new card. Erasing
    // positions 0 to 2 moves p2's start from 2 to 0. p1 then gets first = 3 and count = 1, and
    // keeps his place in shown_.
    shown_pool_.erase(shown_pool_.begin() + old.first, shown_pool_.begin() + old.first + old.count);
    for (ShownRange& r : shown_)
      if (r.first > old.first) r.first -= old.count;
    shown_[i].first = static_cast<uint32_t>(shown_pool_.size());
    shown_[i].count = static_cast<uint32_t>(cards.size());
    shown_pool_.insert(shown_pool_.end(), cards.begin(), cards.end());
    return;
  }
  shown_.push_back(
      {player, static_cast<uint32_t>(shown_pool_.size()), static_cast<uint32_t>(cards.size())});
  shown_pool_.insert(shown_pool_.end(), cards.begin(), cards.end());
}

namespace {

// Lays the lists of a hand out in one buffer: 8-byte-aligned records first, then 4-byte ones,
// then characters.
class Packer {
 public:
  template <typename T>
  void plan(size_t count) {
    static_assert(alignof(T) <= 8);
    // Rounds up to the type's alignment; for example a size of 13 with alignment 4 becomes 16.
    size_ = (size_ + alignof(T) - 1) / alignof(T) * alignof(T);
    size_ += count * sizeof(T);
  }
  size_t words() const { return (size_ + 7) / 8; }

  void start(uint64_t* buffer) {
    base_ = reinterpret_cast<char*>(buffer);
    size_ = 0;
  }
  template <typename T, typename Span>
  Span put(const T* data, size_t count) {
    size_ = (size_ + alignof(T) - 1) / alignof(T) * alignof(T);
    // Offsets and counts are stored in 32 bits.
    Span s{static_cast<uint32_t>(size_), static_cast<uint32_t>(count)};
    if (count > 0) std::memcpy(base_ + size_, data, count * sizeof(T));
    size_ += count * sizeof(T);
    return s;
  }

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

Hand HandBuilder::build() const {
  Hand h;
  h.sb_cents_ = sb_cents;
  h.bb_cents_ = bb_cents;
  h.total_pot_cents_ = total_pot_cents;
  h.rake_cents_ = rake_cents;
  h.max_seats_ = max_seats;
  h.button_seat_ = button_seat;
  h.variant_ = variant;
  h.currency_ = currency;
  h.table_ = table;
  h.hero_ = hero;
  h.run_twice_ = run_twice;
  h.streets_dealt_ = streets_dealt;

  Packer p;
  p.plan<PlayerAmount>(posts.size());
  p.plan<PlayerAmount>(antes.size());
  p.plan<PlayerAmount>(collected_cents.size());
  p.plan<PlayerAmount>(returned_cents.size());
  p.plan<Seat>(seats.size());
  p.plan<Action>(actions.size());
  p.plan<ShownRange>(shown_.size());
  p.plan<Name>(showdown_players.size());
  p.plan<Name>(all_in_players.size());
  p.plan<Card>(hero_cards.size());
  p.plan<Card>(board.size());
  p.plan<Card>(board2.size());
  p.plan<Card>(shown_pool_.size());
  p.plan<char>(hand_id.size());
  p.plan<char>(datetime_et.size());
  const size_t words = p.words();
  // A hand with every list empty keeps no allocation. list and text return empty for a zero count,
  // so the null data is never read.
  if (words == 0) return h;

  h.buffer_.data = std::make_unique_for_overwrite<uint64_t[]>(words);
  // The padding after the last list is never written by put, so zeroing the final word leaves
  // those bytes defined.
  h.buffer_.data[words - 1] = 0;
  h.buffer_.words = static_cast<uint32_t>(words);
  using S = Hand::Span;
  p.start(h.buffer_.data.get());
  h.posts_ = p.put<PlayerAmount, S>(posts.data(), posts.size());
  h.antes_ = p.put<PlayerAmount, S>(antes.data(), antes.size());
  h.collected_ = p.put<PlayerAmount, S>(collected_cents.data(), collected_cents.size());
  h.returned_ = p.put<PlayerAmount, S>(returned_cents.data(), returned_cents.size());
  h.seats_ = p.put<Seat, S>(seats.data(), seats.size());
  h.actions_ = p.put<Action, S>(actions.data(), actions.size());
  h.shown_ = p.put<ShownRange, S>(shown_.data(), shown_.size());
  h.showdown_ = p.put<Name, S>(showdown_players.data(), showdown_players.size());
  h.all_in_ = p.put<Name, S>(all_in_players.data(), all_in_players.size());
  h.hero_cards_ = p.put<Card, S>(hero_cards.data(), hero_cards.size());
  h.board_ = p.put<Card, S>(board.data(), board.size());
  h.board2_ = p.put<Card, S>(board2.data(), board2.size());
  // The builder's pool holds only the cards of live entries, so it is copied whole as the hand's
  // card pool.
  h.card_pool_ = p.put<Card, S>(shown_pool_.data(), shown_pool_.size());
  h.id_ = p.put<char, S>(hand_id.data(), hand_id.size());
  h.datetime_ = p.put<char, S>(datetime_et.data(), datetime_et.size());
  return h;
}

// ---- free functions ----

std::vector<Name> players(const Hand& hand) {
  std::vector<Name> out;
  out.reserve(hand.seats().size());
  for (const Seat& s : hand.seats()) out.push_back(s.player);
  return out;
}

std::vector<Action> actions_for(const Hand& hand, Name player, std::optional<Street> street) {
  std::vector<Action> out;
  for (const Action& a : hand.actions())
    if (a.player == player && (!street || a.street == *street)) out.push_back(a);
  return out;
}

int64_t amount_of(std::span<const PlayerAmount> map, Name player) {
  for (const PlayerAmount& e : map)
    if (e.player == player) return e.cents;
  return 0;
}

bool contains(std::span<const Name> set, Name player) {
  return std::find(set.begin(), set.end(), player) != set.end();
}

bool is_seated(const Hand& hand, Name player) {
  for (const Seat& s : hand.seats())
    if (s.player == player) return true;
  return false;
}

}  // namespace feltwise

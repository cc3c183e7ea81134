// The reader of the stored hand encoding (store/hand_codec.h), on simdjson's DOM parser.
//
// The parser validates the whole blob and leaves a tape that is walked once: the top-level
// fields in whatever order they come (the writer's order costs one comparison per key), the
// values straight into a reused HandBuilder. On the store's blobs (about 1 KB, every value read)
// this measured faster than the on-demand API, and it checks the values of skipped keys too.
#include <simdjson.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "store/hand_codec.h"

namespace feltwise {
namespace {

namespace dom = simdjson::dom;
using simdjson::error_code;

// The top-level keys, in the order the writer puts them.
enum Key : uint8_t {
  kHandId,
  kVariant,
  kSbCents,
  kBbCents,
  kCurrency,
  kDatetimeEt,
  kTable,
  kMaxSeats,
  kButtonSeat,
  kSeats,
  kHero,
  kHeroCards,
  kPosts,
  kAntes,
  kActions,
  kBoard,
  kBoard2,
  kRunTwice,
  kStreetsDealt,
  kShowdownPlayers,
  kShownCards,
  kAllInPlayers,
  kCollectedCents,
  kReturnedCents,
  kTotalPotCents,
  kRakeCents,
  kKeyCount,
};

constexpr std::string_view kKeyText[kKeyCount] = {
    "hand_id",     "variant",        "sb_cents",        "bb_cents",       "currency",
    "datetime_et", "table",          "max_seats",       "button_seat",    "seats",
    "hero",        "hero_cards",     "posts",           "antes",          "actions",
    "board",       "board2",         "run_twice",       "streets_dealt",  "showdown_players",
    "shown_cards", "all_in_players", "collected_cents", "returned_cents", "total_pot_cents",
    "rake_cents",
};

constexpr uint32_t bit(Key k) { return 1u << k; }
constexpr uint32_t kOptional =
    bit(kAntes) | bit(kBoard2) | bit(kRunTwice) | bit(kShownCards) | bit(kAllInPlayers);
constexpr uint32_t kRequired = ((1u << kKeyCount) - 1) & ~kOptional;

// The key whose text is `text`, or kKeyCount.
Key key_of(std::string_view text) {
  for (int k = 0; k < kKeyCount; ++k)
    if (kKeyText[k] == text) return static_cast<Key>(k);
  return kKeyCount;
}

// Throws the HandDecodeError "hand blob: "WHERE": WHAT" (without the key part when `where` is
// empty).
[[noreturn]] void fail(std::string_view where, std::string_view what) {
  std::string msg = "hand blob: ";
  if (!where.empty()) {
    msg += '"';
    msg += where;
    msg += "\": ";
  }
  msg += what;
  throw HandDecodeError(msg);
}

// A text of 1 to 16 bytes packed into two words and its length, which together determine it:
// the first and the last 8 bytes (overlapping), shorter texts in the same way with 4-byte and
// single-byte loads. Lets short names and enum texts be compared without calls into the C
// library.
struct ShortText {
  uint64_t head = 0;
  uint64_t tail = 0;
  uint32_t size = 0;

  // Packs `s`; false when it is empty or longer than 16 bytes.
  bool pack(std::string_view s) {
    const char* p = s.data();
    const size_t n = s.size();
    size = static_cast<uint32_t>(n);
    if (n >= 8) {
      if (n > 16) return false;
      std::memcpy(&head, p, 8);
      std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      head = a;
      tail = b;
    } else if (n > 0) {
      head = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
             static_cast<unsigned char>(p[n - 1]) << 16;
      tail = 0;
    } else {
      return false;
    }
    return true;
  }
  bool operator==(const ShortText&) const = default;
  size_t hash() const {
    const uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ size;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};

// A lookup of a few fixed texts (street or action type values) by their packed form.
template <typename E, size_t N>
class EnumTexts {
 public:
  explicit EnumTexts(const E (&members)[N]) {
    for (size_t i = 0; i < N; ++i) {
      members_[i] = members[i];
      texts_[i].pack(to_text(members[i]));
    }
  }
  // The member whose text is `s`, or nothing.
  std::optional<E> find(std::string_view s) const {
    ShortText t;
    if (!t.pack(s)) return std::nullopt;
    for (size_t i = 0; i < N; ++i)
      if (texts_[i] == t) return members_[i];
    return std::nullopt;
  }

 private:
  E members_[N];
  ShortText texts_[N];
};

const EnumTexts kStreets(kAllStreets);
const EnumTexts kActionTypes(kAllActionTypes);

// The packed top-level keys (none is longer than 16 bytes).
const auto kKeyPacked = [] {
  std::array<ShortText, kKeyCount> packed;
  for (int k = 0; k < kKeyCount; ++k) packed[k].pack(kKeyText[k]);
  return packed;
}();

}  // namespace

struct HandDecoder::Impl {
  dom::parser parser;
  std::unique_ptr<char[]> buffer;  // the blob and SIMDJSON_PADDING bytes after it
  size_t capacity = 0;
  HandBuilder b;
  std::vector<Card> cards;        // one player's shown cards
  std::vector<Name> shown_names;  // players of the shown-cards map so far
  std::string_view where;         // the top-level key being read, for messages

  // Names met lately, by their packed text: a hand repeats a few names many times, and the
  // same players come back hand after hand.
  struct CachedName {
    ShortText text;
    Name name;
  };
  static constexpr size_t kNameSlots = 1024;
  std::unique_ptr<CachedName[]> names = std::make_unique<CachedName[]>(kNameSlots);

  Hand decode(std::string_view blob);

  // ---- checked reads: each throws HandDecodeError, naming the key being read, when the value
  // has another type ----

  void check(error_code e) {
    if (e != simdjson::SUCCESS) [[unlikely]]
      fail(where, simdjson::error_message(e));
  }
  std::string_view text(dom::element v) {
    std::string_view s;
    check(v.get_string().get(s));
    return s;
  }
  // The Name of `s`, from the cache when it was met lately.
  Name name_of(std::string_view s) {
    ShortText t;
    if (!t.pack(s)) return Name::intern(s);
    CachedName& slot = names[t.hash() & (kNameSlots - 1)];
    if (slot.text == t) return slot.name;  // an empty slot never matches: packed sizes are >= 1
    slot = {t, Name::intern(s)};
    return slot.name;
  }
  Name name(dom::element v) { return name_of(text(v)); }
  int64_t int64(dom::element v) {
    int64_t n;
    check(v.get_int64().get(n));
    return n;
  }
  int32_t int32(dom::element v) {
    const int64_t n = int64(v);
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      fail(where, "number out of range");
    return static_cast<int32_t>(n);
  }
  bool boolean(dom::element v) {
    bool x;
    check(v.get_bool().get(x));
    return x;
  }
  dom::array array(dom::element v) {
    dom::array a;
    check(v.get_array().get(a));
    return a;
  }
  dom::object object(dom::element v) {
    dom::object o;
    check(v.get_object().get(o));
    return o;
  }
  Street street(dom::element v) {
    const std::string_view t = text(v);
    std::optional<Street> s = kStreets.find(t);
    if (!s) s = street_from_text(t);
    if (!s) fail(where, "unknown street \"" + std::string(t) + "\"");
    return *s;
  }
  ActionType action_type(dom::element v) {
    const std::string_view t = text(v);
    std::optional<ActionType> type = kActionTypes.find(t);
    if (!type) type = action_type_from_text(t);
    if (!type) fail(where, "unknown action type \"" + std::string(t) + "\"");
    return *type;
  }

  // ---- values: each fills its part of the builder, replacing what an earlier blob left ----

  void read_cards(dom::element v, std::vector<Card>& out) {
    out.clear();
    for (dom::element x : array(v)) out.push_back(card_from_text(text(x)));
  }

  void read_names(dom::element v, std::vector<Name>& out) {
    out.clear();
    for (dom::element x : array(v)) HandBuilder::add_member(out, name(x));
  }

  void read_amounts(dom::element v, std::vector<PlayerAmount>& out) {
    out.clear();
    for (dom::key_value_pair f : object(v)) {
      const Name player = name_of(f.key);
      const int64_t cents = int64(f.value);
      for (const PlayerAmount& e : out)
        if (e.player == player) fail(where, "player \"" + std::string(f.key) + "\" twice");
      out.push_back({player, cents});
    }
  }

  // [seat_no, player, stack_cents] arrays; later elements are ignored.
  void read_seats(dom::element v) {
    b.seats.clear();
    for (dom::element row : array(v)) {
      const dom::array r = array(row);
      if (r.size() < 3) fail(where, "a seat has fewer than 3 elements");
      auto it = r.begin();
      Seat s;
      s.seat_no = int32(*it);
      s.player = name(*++it);
      s.stack_cents = int64(*++it);
      b.seats.push_back(s);
    }
  }

  // [street, player, type, amount_cents, to_cents, all_in] arrays; later elements are ignored.
  void read_actions(dom::element v) {
    b.actions.clear();
    for (dom::element row : array(v)) {
      const dom::array r = array(row);
      if (r.size() < 6) fail(where, "an action has fewer than 6 elements");
      auto it = r.begin();
      Action a;
      a.street = street(*it);
      a.player = name(*++it);
      a.type = action_type(*++it);
      a.amount_cents = int64(*++it);
      a.to_cents = int64(*++it);
      a.all_in = boolean(*++it);
      b.actions.push_back(a);
    }
  }

  void read_streets(dom::element v) {
    b.streets_dealt = StreetSet();
    for (dom::element x : array(v)) b.streets_dealt.insert(street(x));
  }

  void read_shown(dom::element v) {
    shown_names.clear();
    for (dom::key_value_pair f : object(v)) {
      const Name player = name_of(f.key);
      if (contains(shown_names, player)) fail(where, "player \"" + std::string(f.key) + "\" twice");
      shown_names.push_back(player);
      read_cards(f.value, cards);
      b.set_shown_cards(player, cards);
    }
  }

  void read_field(Key k, dom::element v) {
    switch (k) {
      case kHandId:
        b.hand_id.assign(text(v));
        break;
      case kVariant:
        b.variant = name(v);
        break;
      case kSbCents:
        b.sb_cents = int64(v);
        break;
      case kBbCents:
        b.bb_cents = int64(v);
        break;
      case kCurrency:
        b.currency = name(v);
        break;
      case kDatetimeEt:
        b.datetime_et.assign(text(v));
        break;
      case kTable:
        b.table = name(v);
        break;
      case kMaxSeats:
        b.max_seats = int32(v);
        break;
      case kButtonSeat:
        b.button_seat = int32(v);
        break;
      case kSeats:
        read_seats(v);
        break;
      case kHero:
        b.hero = name(v);
        break;
      case kHeroCards:
        read_cards(v, b.hero_cards);
        break;
      case kPosts:
        read_amounts(v, b.posts);
        break;
      case kAntes:
        read_amounts(v, b.antes);
        break;
      case kActions:
        read_actions(v);
        break;
      case kBoard:
        read_cards(v, b.board);
        break;
      case kBoard2:
        read_cards(v, b.board2);
        break;
      case kRunTwice:
        b.run_twice = boolean(v);
        break;
      case kStreetsDealt:
        read_streets(v);
        break;
      case kShowdownPlayers:
        read_names(v, b.showdown_players);
        break;
      case kShownCards:
        read_shown(v);
        break;
      case kAllInPlayers:
        read_names(v, b.all_in_players);
        break;
      case kCollectedCents:
        read_amounts(v, b.collected_cents);
        break;
      case kReturnedCents:
        read_amounts(v, b.returned_cents);
        break;
      case kTotalPotCents:
        b.total_pot_cents = int64(v);
        break;
      case kRakeCents:
        b.rake_cents = int64(v);
        break;
      case kKeyCount:
        break;
    }
  }
};

Hand HandDecoder::Impl::decode(std::string_view blob) {
  // The parser reads up to SIMDJSON_PADDING bytes past the end of the text, which a blob
  // straight from the database does not have.
  const size_t need = blob.size() + simdjson::SIMDJSON_PADDING;
  if (need > capacity) {
    buffer = std::make_unique_for_overwrite<char[]>(need);
    capacity = need;
  }
  if (!blob.empty()) std::memcpy(buffer.get(), blob.data(), blob.size());
  std::memset(buffer.get() + blob.size(), 0, simdjson::SIMDJSON_PADDING);

  where = {};
  b.clear();
  dom::element root;
  check(parser.parse(buffer.get(), blob.size(), false).get(root));
  dom::object top;
  check(root.get_object().get(top));

  uint32_t seen = 0;
  int next = 0;  // the key expected next in the writer's order
  for (dom::key_value_pair f : top) {
    Key k;
    ShortText packed;
    if (next < kKeyCount && packed.pack(f.key) && packed == kKeyPacked[next]) {
      k = static_cast<Key>(next);
    } else {
      k = key_of(f.key);
      if (k == kKeyCount) continue;  // unknown: ignored
    }
    where = kKeyText[k];
    if (seen & bit(k)) fail(where, "key given twice");
    seen |= bit(k);
    read_field(k, f.value);
    next = k + 1;
  }
  where = {};
  if (const uint32_t missing = kRequired & ~seen; missing != 0)
    fail(kKeyText[__builtin_ctz(missing)], "missing");
  return b.build();
}

HandDecoder::HandDecoder() : impl_(std::make_unique<Impl>()) {}
HandDecoder::~HandDecoder() = default;

Hand HandDecoder::decode(std::string_view blob) { return impl_->decode(blob); }

Hand decode_hand(std::string_view blob) {
  thread_local HandDecoder decoder;
  return decoder.decode(blob);
}

}  // namespace feltwise

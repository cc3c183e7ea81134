// The writer of the stored hand encoding (store/hand_codec.h): a hand-written JSON writer that
// appends straight into the output string, with the escapes Python's json.dumps(ensure_ascii=True)
// writes, so that blobs written by either are the same text.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

#include "base/utf8.h"
#include "store/hand_codec.h"

namespace feltwise {
namespace {

// What each byte turns into inside a JSON string: 0 copies it, 1 needs \u00XX (controls and
// DEL, as Python escapes everything outside " " to "~"), 2 starts a multi-byte character, any
// other value is the letter of its short escape.
constexpr std::array<char, 256> kEscape = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 1;
  t[0x7F] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 2;
  t['"'] = '"';
  t['\\'] = '\\';
  t['\n'] = 'n';
  t['\r'] = 'r';
  t['\t'] = 't';
  t['\b'] = 'b';
  t['\f'] = 'f';
  return t;
}();

constexpr char kHex[] = "0123456789abcdef";

// Appends to a std::string through a raw cursor: `reserve` makes room for n more bytes, every
// put writes without a check, `finish` cuts the string to what was written.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {
    const size_t start = out_.size();
    out_.resize(start + 2048);
    p_ = out_.data() + start;
    end_ = out_.data() + out_.size();
  }

  void reserve(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) [[unlikely]]
      grow(n);
  }

  void finish() { out_.resize(static_cast<size_t>(p_ - out_.data())); }

  // Literal text without escapes (keys and punctuation).
  template <size_t N>
  void lit(const char (&text)[N]) {
    reserve(N - 1);
    std::memcpy(p_, text, N - 1);
    p_ += N - 1;
  }
  void ch(char c) {
    reserve(1);
    *p_++ = c;
  }
  void raw(std::string_view text) {
    reserve(text.size());
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
  }

  void integer(int64_t v) {
    reserve(20);
    p_ = std::to_chars(p_, p_ + 20, v).ptr;
  }

  void boolean(bool v) {
    if (v)
      lit("true");
    else
      lit("false");
  }

  // `text` as a quoted JSON string in pure ASCII; bytes that are not well-formed UTF-8 are
  // written as U+FFFD, each ill-formed sequence once.
  void string(std::string_view text) {
    // At most 6 output bytes per input byte (a control character), and a 4-byte character
    // takes 12, so 6 per byte covers every case.
    reserve(text.size() * 6 + 2);
    char* const mark = p_;
    *p_++ = '"';
    if (!escape_into(text)) {
      p_ = mark;
      const std::string repaired = utf8::repaired(text);
      reserve(repaired.size() * 6 + 2);
      *p_++ = '"';
      escape_into(repaired);
    }
    *p_++ = '"';
  }

 private:
  [[gnu::noinline]] void grow(size_t n) {
    const size_t used = static_cast<size_t>(p_ - out_.data());
    out_.resize(std::max(out_.size() * 2, used + n));
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  // Whether any of the 8 bytes in `w` needs an escape: below 0x20, '"', '\\', or 0x7F and
  // above. (Carries between bytes only ever add a hit next to a real one.)
  static bool needs_escape(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t quote = w ^ (kOnes * '"');
    const uint64_t slash = w ^ (kOnes * '\\');
    const uint64_t low = (w - kOnes * 0x20) & ~w;
    const uint64_t q = (quote - kOnes) & ~quote;
    const uint64_t b = (slash - kOnes) & ~slash;
    const uint64_t high = (w + kOnes) | w;
    return ((low | q | b | high) & kHigh) != 0;
  }

  void u_escape(uint32_t unit) {
    p_[0] = '\\';
    p_[1] = 'u';
    p_[2] = kHex[(unit >> 12) & 0xF];
    p_[3] = kHex[(unit >> 8) & 0xF];
    p_[4] = kHex[(unit >> 4) & 0xF];
    p_[5] = kHex[unit & 0xF];
    p_ += 6;
  }

  // Writes the escaped characters of `text` (room reserved by the caller); false, with part of
  // the text written, when `text` is not well-formed UTF-8.
  bool escape_into(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Short plain texts (most names) in two overlapping loads and stores.
    if (n >= 8 && n <= 16) {
      uint64_t a, b;
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + n - 8, 8);
      if (!needs_escape(a) && !needs_escape(b)) {
        std::memcpy(p_, &a, 8);
        std::memcpy(p_ + n - 8, &b, 8);
        p_ += n;
        return true;
      }
    } else if (n >= 4 && n < 8) {
      uint32_t a, b;
      std::memcpy(&a, s, 4);
      std::memcpy(&b, s + n - 4, 4);
      if (!needs_escape(a | static_cast<uint64_t>(b) << 32)) {
        std::memcpy(p_, &a, 4);
        std::memcpy(p_ + n - 4, &b, 4);
        p_ += n;
        return true;
      }
    }
    const auto* const e = s + n;
    while (s < e) {
      // Eight plain characters at a time.
      if (e - s >= 8) {
        uint64_t w;
        std::memcpy(&w, s, 8);
        if (!needs_escape(w)) {
          std::memcpy(p_, &w, 8);
          p_ += 8;
          s += 8;
          continue;
        }
      }
      const char kind = kEscape[*s];
      if (kind == 0) {
        *p_++ = static_cast<char>(*s++);
      } else if (kind == 1) {
        u_escape(*s++);
      } else if (kind != 2) {
        p_[0] = '\\';
        p_[1] = kind;
        p_ += 2;
        ++s;
      } else {
        const uint32_t cp = decode(s, e);
        if (cp == kBad) return false;
        if (cp < 0x10000) {
          u_escape(cp);
        } else {
          const uint32_t v = cp - 0x10000;
          u_escape(0xD800 + (v >> 10));
          u_escape(0xDC00 + (v & 0x3FF));
        }
      }
    }
    return true;
  }

  static constexpr uint32_t kBad = 0xFFFFFFFF;

  // The code point of the well-formed multi-byte sequence at `s` (advanced past it), or kBad.
  static uint32_t decode(const unsigned char*& s, const unsigned char* e) {
    const unsigned char b0 = *s;
    size_t n;
    uint32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      n = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      n = 3;
      cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      n = 4;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      return kBad;
    }
    if (static_cast<size_t>(e - s) < n) return kBad;
    if (s[1] < lo || s[1] > hi) return kBad;
    cp = (cp << 6) | (s[1] & 0x3F);
    for (size_t i = 2; i < n; ++i) {
      if ((s[i] & 0xC0) != 0x80) return kBad;
      cp = (cp << 6) | (s[i] & 0x3F);
    }
    s += n;
    return cp;
  }

  std::string& out_;
  char* p_ = nullptr;
  char* end_ = nullptr;
};

void write_cards(Writer& w, std::span<const Card> cards) {
  w.ch('[');
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i > 0) w.ch(',');
    w.string(cards[i].str());
  }
  w.ch(']');
}

void write_amounts(Writer& w, std::span<const PlayerAmount> map) {
  w.ch('{');
  for (size_t i = 0; i < map.size(); ++i) {
    if (i > 0) w.ch(',');
    w.string(map[i].player.str());
    w.ch(':');
    w.integer(map[i].cents);
  }
  w.ch('}');
}

// A set of names sorted by their bytes (which is code point order for UTF-8).
void write_sorted_names(Writer& w, std::span<const Name> set) {
  std::array<std::string_view, 16> small;
  std::vector<std::string_view> large;
  std::span<std::string_view> names;
  if (set.size() <= small.size()) {
    names = std::span<std::string_view>(small.data(), set.size());
  } else {
    large.resize(set.size());
    names = large;
  }
  for (size_t i = 0; i < set.size(); ++i) names[i] = set[i].str();
  std::sort(names.begin(), names.end());
  w.ch('[');
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) w.ch(',');
    w.string(names[i]);
  }
  w.ch(']');
}

}  // namespace

void encode_hand(const Hand& h, std::string& out) {
  Writer w(out);
  w.lit("{\"hand_id\":");
  w.string(h.hand_id());
  w.lit(",\"variant\":");
  w.string(h.variant().str());
  w.lit(",\"sb_cents\":");
  w.integer(h.sb_cents());
  w.lit(",\"bb_cents\":");
  w.integer(h.bb_cents());
  w.lit(",\"currency\":");
  w.string(h.currency().str());
  w.lit(",\"datetime_et\":");
  w.string(h.datetime_et());
  w.lit(",\"table\":");
  w.string(h.table().str());
  w.lit(",\"max_seats\":");
  w.integer(h.max_seats());
  w.lit(",\"button_seat\":");
  w.integer(h.button_seat());

  w.lit(",\"seats\":[");
  bool first = true;
  for (const Seat& s : h.seats()) {
    if (!first) w.ch(',');
    first = false;
    w.ch('[');
    w.integer(s.seat_no);
    w.ch(',');
    w.string(s.player.str());
    w.ch(',');
    w.integer(s.stack_cents);
    w.ch(']');
  }
  w.lit("],\"hero\":");
  w.string(h.hero().str());
  w.lit(",\"hero_cards\":");
  write_cards(w, h.hero_cards());
  w.lit(",\"posts\":");
  write_amounts(w, h.posts());
  w.lit(",\"antes\":");
  write_amounts(w, h.antes());

  w.lit(",\"actions\":[");
  first = true;
  for (const Action& a : h.actions()) {
    if (!first) w.ch(',');
    first = false;
    w.lit("[\"");
    w.raw(to_text(a.street));
    w.lit("\",");
    w.string(a.player.str());
    w.lit(",\"");
    w.raw(to_text(a.type));
    w.lit("\",");
    w.integer(a.amount_cents);
    w.ch(',');
    w.integer(a.to_cents);
    w.ch(',');
    w.boolean(a.all_in);
    w.ch(']');
  }
  w.lit("],\"board\":");
  write_cards(w, h.board());
  w.lit(",\"board2\":");
  write_cards(w, h.board2());
  w.lit(",\"run_twice\":");
  w.boolean(h.run_twice());

  w.lit(",\"streets_dealt\":[");
  first = true;
  for (Street s : kAllStreets) {
    if (!h.streets_dealt().contains(s)) continue;
    if (!first) w.ch(',');
    first = false;
    w.ch('"');
    w.raw(to_text(s));
    w.ch('"');
  }
  w.lit("],\"showdown_players\":");
  write_sorted_names(w, h.showdown_players());

  w.lit(",\"shown_cards\":{");
  first = true;
  for (const ShownCards& e : h.shown_cards()) {
    if (!first) w.ch(',');
    first = false;
    w.string(e.player.str());
    w.ch(':');
    write_cards(w, e.cards);
  }
  w.lit("},\"all_in_players\":");
  write_sorted_names(w, h.all_in_players());
  w.lit(",\"collected_cents\":");
  write_amounts(w, h.collected_cents());
  w.lit(",\"returned_cents\":");
  write_amounts(w, h.returned_cents());
  w.lit(",\"total_pot_cents\":");
  w.integer(h.total_pot_cents());
  w.lit(",\"rake_cents\":");
  w.integer(h.rake_cents());
  w.ch('}');
  w.finish();
}

std::string encode_hand(const Hand& hand) {
  std::string out;
  encode_hand(hand, out);
  return out;
}

}  // namespace feltwise

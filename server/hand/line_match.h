// line_match: the small hand-written matchers the hand-history parser builds its line forms
// from (no regular expressions on the hot path).
//
// Everything works on valid UTF-8 text and keeps no state. Thread-safe.
#pragma once

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "hand/model.h"

namespace feltwise::match {

// Whether `text` starts with `prefix`; an inline loop, cheaper than a library call for the
// short literals of the line forms.
inline bool has_prefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (text[i] != prefix[i]) return false;
  return true;
}
template <size_t N>
bool has_prefix(std::string_view text, const char (&prefix)[N]) {
  return has_prefix(text, std::string_view(prefix, N - 1));
}

// The position of the first line start at or after `from` + 1 (a byte after a line feed) that
// may begin a hand: its byte is 'P' or the first byte of a byte-order mark. text.size() when
// there is none.
inline size_t next_hand_start_candidate(std::string_view text, size_t from) {
  const char* d = text.data();
  const size_t n = text.size();
  size_t i = from;  // candidate line feed positions are i, i+1, …
  constexpr char kBomLead = static_cast<char>(0xEF);
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), p = _mm_set1_epi8('P'), bom = _mm_set1_epi8(kBomLead);
  while (i + 17 <= n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 1));
    const __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(b, p), _mm_cmpeq_epi8(b, bom));
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, lf), starts)));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask)) + 1;
    i += 16;
  }
#endif
  for (; i + 1 < n; ++i)
    if (d[i] == '\n' && (d[i + 1] == 'P' || d[i + 1] == kBomLead)) return i + 1;
  return n;
}

// A read position in one line; each matcher consumes what it matched and returns true, or
// leaves the position unchanged and returns false.
class Cursor {
 public:
  explicit Cursor(std::string_view line, size_t pos = 0) : s_(line), p_(pos) {}

  size_t pos() const { return p_; }
  bool at_end() const { return p_ >= s_.size(); }
  std::string_view rest() const { return s_.substr(p_); }

  bool eat(std::string_view literal) {
    if (has_prefix(s_.substr(p_), literal)) {
      p_ += literal.size();
      return true;
    }
    return false;
  }
  // A string literal: its length is known here, so no strlen.
  template <size_t N>
  bool eat(const char (&literal)[N]) {
    return eat(std::string_view(literal, N - 1));
  }
  bool eat(char c) {
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }

  // One or more decimal digits.
  bool digits(std::string_view& out) {
    size_t e = p_;
    while (e < s_.size() && is_digit(s_[e])) ++e;
    if (e == p_) return false;
    out = s_.substr(p_, e - p_);
    p_ = e;
    return true;
  }

  // Digits read as a number; a number too large for 32 bits does not match.
  bool int32(int32_t& out) {
    std::string_view d;
    const size_t start = p_;
    if (!digits(d)) return false;
    int64_t v = 0;
    for (char c : d) {
      v = v * 10 + (c - '0');
      if (v > INT32_MAX) {
        p_ = start;
        return false;
      }
    }
    out = static_cast<int32_t>(v);
    return true;
  }

  // An optional currency sign ("$", "€" or "£") and the longest non-empty run of digits and
  // points, with the thousands separators converters write ("1,920.50"): a comma belongs to the
  // run when three digits follow it. `run` is the run, which may still fail to be a number
  // (the caller converts it, separators and all).
  bool amount(std::string_view& run) {
    std::string_view sign;
    return signed_amount(sign, run);
  }
  // amount, also telling the sign: "$", "€", "£", or "" when there is none.
  bool signed_amount(std::string_view& sign, std::string_view& run) {
    size_t b = p_;
    if (b < s_.size() && !is_digit(s_[b]) && s_[b] != '.') b += sign_length(s_.substr(b));
    size_t e = b;
    while (e < s_.size()) {
      if (is_digit(s_[e]) || s_[e] == '.') {
        ++e;
      } else if (s_[e] == ',' && e > b && e + 3 < s_.size() && is_digit(s_[e + 1]) &&
                 is_digit(s_[e + 2]) && is_digit(s_[e + 3])) {
        e += 4;
      } else {
        break;
      }
    }
    if (e == b) return false;
    sign = s_.substr(p_, b - p_);
    run = s_.substr(b, e - b);
    p_ = e;
    return true;
  }

  // One or more ASCII letters, digits or underscores.
  bool word(std::string_view& out) {
    size_t e = p_;
    while (e < s_.size() && is_word(s_[e])) ++e;
    if (e == p_) return false;
    out = s_.substr(p_, e - p_);
    p_ = e;
    return true;
  }

  // "[" then the text up to the first "]" then "]"; `inside` is that text.
  bool cards(std::string_view& inside) {
    if (p_ >= s_.size() || s_[p_] != '[') return false;
    const size_t close = s_.find(']', p_ + 1);
    if (close == std::string_view::npos) return false;
    inside = s_.substr(p_ + 1, close - p_ - 1);
    p_ = close + 1;
    return true;
  }

  // One or more blanks followed by "and is all-in".
  bool all_in_suffix() {
    size_t e = p_;
    while (e < s_.size()) {
      const size_t w = utf8::space_length_fast(s_, e);
      if (w == 0) break;
      e += w;
    }
    if (e == p_ || !has_prefix(s_.substr(e), "and is all-in")) return false;
    p_ = e + 13;
    return true;
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  // Length of the currency sign `text` begins with ("$", "€" or "£" in UTF-8), else 0.
  static size_t sign_length(std::string_view text) {
    if (text[0] == '$') return 1;
    if (has_prefix(text, "\xE2\x82\xAC")) return 3;
    if (has_prefix(text, "\xC2\xA3")) return 2;
    return 0;
  }
  static bool is_word(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  std::string_view s_;
  size_t p_;
};

// Splits card text at whitespace and appends the interned codes to `out`.
inline void split_cards(std::string_view text, std::vector<Card>& out) {
  const auto is_space = [&](size_t k) { return utf8::space_length_fast(text, k); };
  size_t i = 0;
  while (i < text.size()) {
    const size_t w = is_space(i);
    if (w > 0) {
      i += w;
      continue;
    }
    size_t e = i + 1;
    while (e < text.size() && is_space(e) == 0) ++e;
    out.push_back(card_from_text(text.substr(i, e - i)));
    i = e;
  }
}

// Appends to `out` the position of every ": " in `line` after its first character.
inline void find_colons(std::string_view line, std::vector<size_t>& out) {
  const char* d = line.data();
  const size_t n = line.size();
  size_t i = 1;
#if defined(__SSE2__)
  // Sixteen bytes at a time: only blocks that hold a ':' are looked at byte by byte.
  const __m128i colon = _mm_set1_epi8(':');
  while (i + 17 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, colon)));
    while (mask != 0) {
      const size_t k = i + static_cast<size_t>(__builtin_ctz(mask));
      if (d[k + 1] == ' ') out.push_back(k);
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  for (; i + 1 < n; ++i)
    if (d[i] == ':' && d[i + 1] == ' ') out.push_back(i);
}

namespace detail {
// Bytes that may start a line break: LF VT FF CR, 28-30, and the lead bytes of U+0085 and
// U+2028/U+2029.
constexpr std::array<bool, 256> kMayBreak = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'\n', '\v', '\f', '\r', '\x1c', '\x1d', '\x1e'}) t[c] = true;
  t[0xC2] = t[0xE2] = true;
  return t;
}();
}  // namespace detail

// Calls `fn(line)` for every line of `text` that is not blank, in order, until it returns
// false. Lines end at LF, CR LF, CR and the other Unicode line separators.
template <typename Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  const size_t n = text.size();
  const char* data = text.data();
  size_t start = 0, i = 0;
  while (i < n) {
    // Skip whole blocks while no byte is a control character below 0x1F or non-ASCII (as
    // signed bytes, both compare below 0x1F).
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(0x1F);
    while (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, limit)));
      if (mask != 0) {
        i += static_cast<size_t>(__builtin_ctz(mask));
        break;
      }
      i += 16;
    }
#else
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, data + i, 8);
      constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
      if (((w - kOnes * 0x1F) & ~w & kHigh) != 0 || (w & kHigh) != 0) break;
      i += 8;
    }
#endif
    if (i >= n) break;
    if (!detail::kMayBreak[static_cast<unsigned char>(data[i])]) {
      ++i;
      continue;
    }
    const size_t br = utf8::line_break_length(text, i);
    if (br == 0) {
      ++i;
      continue;
    }
    const std::string_view line = text.substr(start, i - start);
    if (!line.empty() && (utf8::space_length_fast(line, 0) == 0 || !utf8::is_blank(line)))
      if (!fn(line)) return;
    i += br;
    start = i;
  }
  if (start < n) {
    const std::string_view line = text.substr(start);
    if (utf8::space_length_fast(line, 0) == 0 || !utf8::is_blank(line)) fn(line);
  }
}

}  // namespace feltwise::match

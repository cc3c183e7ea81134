/*
 * Validates and repairs UTF-8, and classifies whitespace and line breaks byte by byte.
 * sequence_length checks one sequence against the well-formed byte ranges, and skip_ascii jumps
 * over ASCII eight bytes at a time; is_valid and repair alternate the two. The counting, trimming
 * and truncating helpers assume valid text and find characters by their non-continuation bytes.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace feltwise::utf8 {
namespace {

// Length of the well-formed sequence at bytes[i], or 0 when ill-formed; in that case
// `bad_len` is set to the length of the maximal invalid subpart (at least 1).
size_t sequence_length(std::string_view s, size_t i, size_t& bad_len) {
  // Continuation bytes, C0, C1 and F5 to FF fail as leads with bad_len 1.
  const auto b = static_cast<unsigned char>(s[i]);
  bad_len = 1;
  if (b < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    // Narrowing the second byte's range bars overlongs (E0, F0), surrogates (ED) and values past
    // U+10FFFF (F4).
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // bad_len counts the lead and the continuation bytes accepted so far. E2 82 41 fails with
  // bad_len 2, so 41 is read next; a sequence cut off at the end fails the same way.
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      bad_len = k;
      return 0;
    }
    const auto c = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = (k == 1) ? lo : 0x80;
    const unsigned char h = (k == 1) ? hi : 0xBF;
    if (c < l || c > h) {
      bad_len = k;
      return 0;
    }
  }
  return need + 1;
}

// Index of the first byte >= 0x80 at or after `i`, or s.size().
size_t skip_ascii(std::string_view s, size_t i) {
  const char* p = s.data();
  const size_t n = s.size();
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Any high bit in the word stops the word loop; the byte loop below finds its exact position.
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool is_valid(std::string_view s) {
  size_t i = 0;
  while (true) {
    i = skip_ascii(s, i);
    if (i >= s.size()) return true;
    size_t bad;
    const size_t len = sequence_length(s, i, bad);
    if (len == 0) return false;
    i += len;
  }
}

namespace {

// `s` with every ill-formed sequence replaced by U+FFFD, or, when `currency_bytes` is set and
// the sequence is the single byte 0x80 or 0xA3, by the euro or pound sign that byte is in
// Windows-1252.
std::string repair(std::string_view s, bool currency_bytes) {
  std::string out;
  out.reserve(s.size() + 16);
  size_t i = 0;
  while (i < s.size()) {
    const size_t j = skip_ascii(s, i);
    out.append(s.data() + i, j - i);
    i = j;
    if (i >= s.size()) break;
    size_t bad;
    const size_t len = sequence_length(s, i, bad);
    if (len > 0) {
      out.append(s.data() + i, len);
      i += len;
      continue;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    // 0x80 and 0xA3 are never leads, so they always fail as a one-byte subpart.
    if (currency_bytes && bad == 1 && b == 0x80) {
      out.append("\xE2\x82\xAC");
    } else if (currency_bytes && bad == 1 && b == 0xA3) {
      out.append("\xC2\xA3");
    } else {
      out.append("\xEF\xBF\xBD");
    }
    // One U+FFFD replaces each maximal invalid subpart: E2 82 41 becomes U+FFFD then "A".
    i += bad;
  }
  return out;
}

}  // namespace

std::string repaired(std::string_view s) { return repair(s, false); }

std::string_view history_view(std::string_view bytes, std::string& storage) {
  // Valid input comes back as the caller's own view without a copy; otherwise the view points into
  // storage, which must outlive it.
  if (is_valid(bytes)) return bytes;
  storage = repair(bytes, true);
  return storage;
}

std::string_view valid_view(std::string_view bytes, std::string& storage) {
  if (is_valid(bytes)) return bytes;
  storage = repaired(bytes);
  return storage;
}

size_t count_code_points(std::string_view text) {
  // Counts bytes that are not continuations: "héllo" is 6 bytes and 5 code points.
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string_view first_code_points(std::string_view text, size_t n) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Stops at the lead byte of code point n+1; n = 0 gives an empty view, and text with fewer
      // code points is returned whole.
      if (seen == n) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

size_t space_length(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return (b == ' ' || (b >= 9 && b <= 13) || (b >= 28 && b <= 31)) ? 1 : 0;
  const auto at = [&](size_t k) -> unsigned {
    // Bytes past the end read as 0, so a truncated sequence never matches.
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
  };
  if (b == 0xC2) return (at(1) == 0x85 || at(1) == 0xA0) ? 2 : 0;
  if (b == 0xE1) return (at(1) == 0x9A && at(2) == 0x80) ? 3 : 0;  // U+1680
  if (b == 0xE2) {
    const unsigned c1 = at(1), c2 = at(2);
    // This accepts E2 80 followed by 80 to 8A, A8, A9 or AF, which are U+2000 to U+200A, U+2028,
    // U+2029 and U+202F.
    if (c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) && c2 >= 0x80)
      return 3;
    if (c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
    return 0;
  }
  if (b == 0xE3) return (at(1) == 0x80 && at(2) == 0x80) ? 3 : 0;  // U+3000
  return 0;
}

size_t line_break_length(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  switch (b) {
    case '\n':
    case '\v':
    case '\f':
    case 0x1C:
    case 0x1D:
    case 0x1E:
      return 1;
    case '\r':
      // CR LF is one break of length 2; a lone CR counts as 1.
      return (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    case 0xC2:
      return (i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) ? 2 : 0;
    case 0xE2:
      return (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
              (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
               static_cast<unsigned char>(s[i + 2]) == 0xA9))
                 ? 3
                 : 0;
    default:
      return 0;
  }
}

bool is_blank(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t w = space_length(text, i);
    if (w == 0) return false;
    i += w;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t w = space_length(text, start);
    if (w == 0) break;
    start += w;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back one character and test it.
    size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
    if (space_length(text, k) != end - k) break;
    end = k;
  }
  return text.substr(start, end - start);
}

size_t incomplete_char_length(std::string_view bytes) {
  const size_t n = bytes.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto lead = static_cast<unsigned char>(bytes[n - back]);
    if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: the lead lies further back
    const size_t need = (lead >= 0xC2 && lead <= 0xDF)   ? 2
                        : (lead >= 0xE0 && lead <= 0xEF) ? 3
                        : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                         : 0;
    // A complete character (need ≤ back) ends on a boundary and gives 0. A file ending E2 82 gives
    // back 2 with need 3, so 2 bytes wait for the next read.
    if (need <= back) return 0;
    if (back >= 2) {  // the second byte's range depends on the lead (no overlongs, surrogates)
      const auto second = static_cast<unsigned char>(bytes[n - back + 1]);
      const unsigned char lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
      if (second < lo || second > hi) return 0;
    }
    return back;
  }
  return 0;
}

std::string_view first_bytes(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace feltwise::utf8

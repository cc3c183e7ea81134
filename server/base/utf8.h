// utf8: decoding of outside bytes as UTF-8 text, and the character classes the parser needs.
//
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace feltwise::utf8 {

// Length of the trailing bytes of `bytes` that begin a multi-byte character without ending it
// and are well-formed so far (the rest may come with the next read of a growing file); 0 when
// the bytes end on a character boundary or in an ill-formed sequence.
size_t incomplete_char_length(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8.
bool is_valid(std::string_view bytes);

// `bytes` decoded as UTF-8 with every ill-formed sequence (each maximal invalid subpart)
// replaced by U+FFFD, then encoded again; equal to `bytes` when it is valid.
std::string repaired(std::string_view bytes);

// `bytes` itself when valid, else its repaired copy stored in `storage`.
std::string_view valid_view(std::string_view bytes, std::string& storage);

// `bytes` decoded as hand-history text: as valid_view, except that an ill-formed single byte
// 0x80 or 0xA3 (the euro and pound signs of Windows-1252, which older clients wrote) becomes
// "€" or "£" rather than U+FFFD. Every reader of hand-history bytes decodes through this.
std::string_view history_view(std::string_view bytes, std::string& storage);

// Number of code points of valid UTF-8 text.
size_t count_code_points(std::string_view text);

// The longest prefix of `text` holding at most `n` code points (never cuts a character).
std::string_view first_code_points(std::string_view text, size_t n);

// The longest prefix of `text` of at most `limit` bytes that does not cut a character in two.
std::string_view first_bytes(std::string_view text, size_t limit);

// Byte length of the whitespace character starting at text[i] (Unicode White_Space as
// Python's str.isspace sees it: ASCII blanks and controls 9-13 and 28-31, U+0085, U+00A0,
// U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000), or 0 when it is none.
size_t space_length(std::string_view text, size_t i);

// space_length with the printable-ASCII case decided inline (the parser's hot path).
inline size_t space_length_fast(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b > ' ' && b < 0x80) return 0;
  if (b == ' ') return 1;
  return space_length(text, i);
}

// Byte length of the line break starting at text[i] (LF, CR LF, CR, VT, FF, 28-30, U+0085,
// U+2028, U+2029), or 0 when there is none.
size_t line_break_length(std::string_view text, size_t i);

// Whether `text` holds only whitespace (or nothing).
bool is_blank(std::string_view text);

// `text` without leading and trailing whitespace.
std::string_view trim(std::string_view text);

}  // namespace feltwise::utf8

// key_file: the user's key file (~/.feltwise/.env) — the dotenv lines it is
// read in, and the size check that keeps an oversized file from being read at
// all.
//
// A line gives NAME its value when, after any indentation, it reads
// `NAME=value`, optionally preceded by `export ` and with blanks around the
// "=". The value is
//   - the text between a pair of double quotes (where \" and \\ stand for " and
//   \) or single
//     quotes (taken as written), whatever follows the closing quote;
//   - otherwise the text up to a " #" or tab-"#" comment, blanks around it
//   removed; a value
//     that begins with "#" is a comment, so the line gives nothing.
// Lines may end in CR LF; a byte-order mark before the first line is skipped;
// lines that begin with "#" are comments. The first line of the name with a
// non-empty value wins.
//
// Threading: parse_key_line and key_in_text are pure; read_key_file may be
// called from any thread (the once-per-change log of a refused file is
// guarded).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace feltwise {

// The largest key file that is read; a larger one is refused (logged once per
// change).
inline constexpr int64_t kMaxKeyFileBytes = 64 * 1024;

// One line of a key file split into its name and value: nothing for a blank
// line, a comment or a line without "=" after a name. `line` carries no line
// feed (a final CR is dropped).
struct KeyLine {
  std::string name;
  std::string value;
  bool operator==(const KeyLine&) const = default;
};
std::optional<KeyLine> parse_key_line(std::string_view line);

// The value of `name` in the text of a key file: the first of its lines with a
// non-empty value, else "".
std::string key_in_text(std::string_view text, std::string_view name);

// The value of `name` in the key file at `path`: "" when there is no such
// regular file or the file is larger than kMaxKeyFileBytes (refused unread,
// with one warning per change of the file). Throws std::system_error when the
// file exists but cannot be read.
std::string read_key_file(const std::filesystem::path& path, std::string_view name);

}  // namespace feltwise

// parser: PokerStars cash-game hand-history text to Hand records.
//
// The parser owns the text's grammar: hand boundaries, line forms and amounts. It is lenient:
// lines that fit no form are skipped, and a hand is rejected only when its header line does
// not match (a warning "unparseable hand header: …") or when one of its amounts is not a
// decimal number (a warning naming the hand id); every other hand of the text is kept.
// Text that is not valid UTF-8 is decoded with U+FFFD in place of each ill-formed sequence.
//
// Threading: all functions are pure apart from logging and may run concurrently.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hand/model.h"

namespace feltwise {

// Hands found in a text that may end in the middle of a hand, and the text to put in front of
// the next piece of the same file.
struct PartialParse {
  std::vector<Hand> hands;
  std::string tail;
};

// The two texts a hand's first line begins with.
inline constexpr std::string_view kHandStartPrefixes[] = {"PokerStars Hand #",
                                                          "PokerStars Zoom Hand #"};

// Tails of this many characters or more are never carried over.
inline constexpr size_t kMaxTailChars = 262144;

// Told, as a text is parsed, how many of its bytes have been parsed so far; called on the
// parsing thread.
using ParseProgress = std::function<void(size_t bytes_parsed)>;

// Reads the whole file as UTF-8 (ill-formed bytes become U+FFFD), parses it with parse_text
// (which tells `progress` the bytes of the file parsed so far) and logs "parsed N hands from
// NAME". Throws std::system_error with the OS error when the file cannot be read.
std::vector<Hand> parse_file(const std::filesystem::path& path, const ParseProgress& progress = {});

// The hands of every file in turn (each through parse_file), concatenated in order.
std::vector<Hand> parse_files(std::span<const std::filesystem::path> paths);

// The hands of `text`, in text order. `progress`, when given, is told after each hand block
// how many bytes of `text` come before the block's end (in proportion where ill-formed bytes
// were replaced), and text.size() last.
std::vector<Hand> parse_text(std::string_view text, const ParseProgress& progress = {});

// The hands of a text whose last hand may still be growing: every complete block, plus the
// last block when it already has its summary, and that last block as the tail when it begins
// with a hand start and is shorter than kMaxTailChars characters.
PartialParse parse_text_partial(std::string_view text);

// One Hand from the text of one hand, or nothing when the text is not a hand.
std::optional<Hand> parse_hand(std::string_view block);

// Cuts valid UTF-8 `text` into hand blocks the way parse_text does: leading U+FEFF removed,
// a cut in front of every line that begins with a hand start, blank blocks dropped. The text
// before the first hand start, when not blank, is a block of its own.
std::vector<std::string_view> split_hand_blocks(std::string_view text);

}  // namespace feltwise

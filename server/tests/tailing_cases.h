// tailing_cases: the files a reader tailing hand-history files must cope with, for the programs
// of the file cursor, the watcher and the HUD core. Changes of a file over generated hands: a
// longer file moved over it, a longer text written over it in place (as `cat bigger.txt >
// file` does), a hand put in front of its text, and its text rewritten with more hands after
// it. And a huge file without line breaks, under limits small enough for a few megabytes to
// stand for gigabytes.
//
// Test-only; needs the generator (GEN). The functions keep no state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "hand/parser.h"
#include "live/file_cursor.h"

namespace feltwise {

// One change of a file: its text before and after, and how the new text got there.
struct FileChange {
  const char* name;
  std::string before;
  std::string after;
  bool rename_over;  // a new file moved over the old one, else the old one rewritten in place
  bool restart;      // whether a reader must read the file again from its first byte
};

// The text of `options`' generated hands.
inline std::string generated_text(uint64_t seed, uint64_t hands, uint32_t tables) {
  gen::GenOptions options;
  options.seed = seed;
  options.hands = hands;
  options.tables = tables;
  return gen::generate_text(options);
}

// Where the hand `index` of `text` begins.
inline size_t hand_offset(const std::string& text, size_t index) {
  const std::vector<std::string_view> blocks = split_hand_blocks(text);
  EXPECT_LT(index, blocks.size());
  return static_cast<size_t>(blocks[index].data() - text.data());
}

inline std::vector<FileChange> file_changes() {
  const std::string two_tables = generated_text(31, 40, 2);
  const std::string longer = generated_text(32, 120, 3);
  const std::string grown = generated_text(33, 60, 2);
  return {
      {"replaced by rename with a longer file", two_tables, longer, true, true},
      {"rewritten in place with longer content", two_tables, longer, false, true},
      {"rewritten in place with a hand put in front", grown.substr(hand_offset(grown, 1)), grown,
       false, true},
      {"rewritten in place with the old text and more", grown.substr(0, hand_offset(grown, 30)),
       grown, false, false},
  };
}

// Puts change.after in place of `file` as `change` says; `scratch` is a free path on the same
// file system.
inline void apply_change(const FileChange& change, const std::filesystem::path& file,
                         const std::filesystem::path& scratch) {
  if (change.rename_over) {
    std::ofstream(scratch, std::ios::binary | std::ios::trunc) << change.after;
    std::filesystem::rename(scratch, file);
  } else {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << change.after;
  }
}

// Limits under which huge_line() stands for a file of gigabytes.
inline CursorLimits small_limits() {
  CursorLimits limits;
  limits.piece_bytes = 64 * 1024;
  limits.max_pending_bytes = 16 * 1024;
  limits.max_hand_bytes = 32 * 1024;
  return limits;
}

// What a huge line may begin with: nothing of a hand, or a hand start whose hand never ends.
inline constexpr const char* kHugeLineStarts[] = {"", "PokerStars Hand #77: "};

// About 3 MB without a line break after `start`, three-byte characters among the bytes; it ends
// on a character boundary.
inline std::string huge_line(std::string_view start) {
  std::string line(start);
  while (line.size() < 3 * 1024 * 1024) line += "0123456789abcdef\xE2\x82\xAC";
  return line;
}

}  // namespace feltwise

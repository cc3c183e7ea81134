// corpus_hands: the parsed hands of the real PokerStars histories beside the repository, for
// tests that check a property over found input.
//
// Test-only; keeps no state.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "hand/history_files.h"
#include "hand/parser.h"

namespace feltwise {

// The hands of every hand-history file under the corpus folder, files in path order; empty (and a
// failure of the calling test) when the folder is missing.
inline std::vector<Hand> corpus_hands() {
  const std::filesystem::path root(FELTWISE_CORPUS_DIR);
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    ADD_FAILURE() << "corpus not found under " << root;
    return {};
  }
  return parse_files(hand_history_files(root));
}

}  // namespace feltwise

// corpus_hands: the parsed hands of the real PokerStars histories beside the repository, for
// tests that check a property over found input.
//
// Test-only; keeps no state.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

// The corpus's PokerStars folder.
inline const std::filesystem::path kCorpusStars =
    std::filesystem::path(FELTWISE_CORPUS_DIR) / "pokerstars";

// Every ".txt" file under the corpus's PokerStars folder, in path order; empty when missing.
inline std::vector<std::filesystem::path> corpus_files() {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(kCorpusStars)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kCorpusStars))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The bytes of the file at `path`.
inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace feltwise

// history_files: the one rule for which files of a folder are hand histories.
#include "hand/history_files.h"

#include <algorithm>

namespace feltwise {

namespace fs = std::filesystem;

bool is_hand_history_file(const fs::directory_entry& entry) {
  if (!entry.path().filename().string().ends_with(".txt")) return false;
  std::error_code ec;
  return entry.is_regular_file(ec);
}

std::vector<fs::path> hand_history_files(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  std::vector<fs::path> found;
  const auto options = fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (is_hand_history_file(*it)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<fs::path> hand_history_files(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> found = hand_history_files(folder, ec);
  if (ec) throw fs::filesystem_error("cannot list hand-history files", folder, ec);
  return found;
}

}  // namespace feltwise

/*
 * Finds the user's data folder and keeps paths private to the user. expand_home reads HOME and
 * falls back to the password database. ensure_data_folder relies on an unexpanded leading "~" to
 * detect a missing home, creates the folder, then hands it to keep_private.
 */
#include "base/paths.h"

#include <fmt/format.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/log.h"

namespace feltwise {

namespace fs = std::filesystem;

fs::path expand_home(const fs::path& path) {
  const std::string text = path.string();
  // Only "~" or a path starting with "~/" is expanded; "~bob/x" and "a/~" come back unchanged.
  if (text.empty() || text[0] != '~' || (text.size() > 1 && text[1] != '/')) return path;
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
    home = env;
  } else {
    // No HOME: the account's home folder.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // Any lookup failure returns the path with its "~", which ensure_data_folder turns into an
    // error.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
      return path;
    }
    home = found->pw_dir;
  }
  // "~" and "~/" give the home folder itself; "~/.feltwise" gives home / ".feltwise".
  if (text.size() <= 2) return fs::path(home);
  return fs::path(home) / text.substr(2);
}

fs::path data_folder() { return expand_home("~/.feltwise"); }

fs::path ensure_data_folder() {
  const fs::path folder = data_folder();
  if (folder.string().starts_with("~"))
    throw std::runtime_error("no home folder for " + folder.string());
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder.parent_path(), ec);
    // EEXIST is accepted, so a folder made between the check and mkdir does not throw; the mode
    // given to mkdir is still subject to the umask.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot create " + folder.string() + ": " + std::strerror(errno));
  }
  keep_private(folder, 0700);
  return folder;
}

bool keep_private(const fs::path& path, unsigned mode) {
  struct stat st {};
  // lstat does not follow links, so a link or a missing path returns false untouched.
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  const unsigned old_mode = st.st_mode & 07777;
  // Mode 0700 gives 0700 & 077 = 0, so nothing changes; 0755 leaves 055 and is changed.
  if ((old_mode & 077) == 0) return false;
  if (::chmod(path.c_str(), mode) != 0) {
    get_logger("paths").warning(
        fmt::format("{} can be read by others (mode {:04o}) and cannot be "
                    "made private: {}",
                    path.string(), old_mode, std::strerror(errno)));
    return false;
  }
  get_logger("paths").warning(
      fmt::format("{} could be used by others (mode {:04o}); it is made "
                  "private to the user (mode {:04o})",
                  path.string(), old_mode, mode));
  return true;
}

bool is_folder(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace feltwise

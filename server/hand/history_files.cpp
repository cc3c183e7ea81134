// history_files: the one rule for which files of a folder are hand histories.
#include "hand/history_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace feltwise {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".txt";

// Whether a folder that cannot be opened for this error is passed over.
bool skipped_error(int err) { return err == EACCES || err == EPERM; }

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Walks the open folder `fd` (closed here) whose path text is `path`, visiting its hand-history
// files and walking its subfolders (links to folders are not entered). False after an error,
// which is in `ec`.
bool walk(int fd, std::string& path, bool with_times, std::error_code& ec,
          const std::function<void(const HistoryFileVisit&)>& visit) {
  if (with_times) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) visit(HistoryFileVisit{path, nanoseconds(st.st_mtim), true});
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ec.assign(errno, std::generic_category());
    ::close(fd);
    return false;
  }
  const size_t base = path.size();
  bool ok = true;
  while (ok) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) {
        ec.assign(errno, std::generic_category());
        ok = false;
      }
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    path.resize(base);
    if (base > 0 && path.back() != '/') path.push_back('/');
    path.append(name);
    if (type == DT_DIR) {
      constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
      const int sub = ::openat(::dirfd(dir), entry->d_name, kFlags);
      if (sub < 0) {
        if (skipped_error(errno)) continue;
        ec.assign(errno, std::generic_category());
        ok = false;
        break;
      }
      ok = walk(sub, path, with_times, ec, visit);
      continue;
    }
    if (!name.ends_with(kExtension)) continue;
    HistoryFileVisit file{path};
    // A regular file needs no status call unless its time is asked for; a link is followed.
    if (type != DT_REG || with_times) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      if (with_times) file.written_ns = nanoseconds(st.st_mtim);
    }
    visit(file);
  }
  path.resize(base);
  ::closedir(dir);
  return ok;
}

}  // namespace

bool is_hand_history_file(const fs::directory_entry& entry) {
  if (!entry.path().filename().string().ends_with(kExtension)) return false;
  std::error_code ec;
  return entry.is_regular_file(ec);
}

void visit_hand_history_files(const fs::path& folder, bool with_times, std::error_code& ec,
                              const std::function<void(const HistoryFileVisit&)>& visit) {
  ec.clear();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (!skipped_error(errno)) ec.assign(errno, std::generic_category());
    return;
  }
  std::string path = folder.string();
  walk(fd, path, with_times, ec, visit);
}

std::vector<fs::path> hand_history_files(const fs::path& folder, std::error_code& ec) {
  std::vector<fs::path> found;
  visit_hand_history_files(folder, false, ec,
                           [&](const HistoryFileVisit& file) { found.emplace_back(file.path); });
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

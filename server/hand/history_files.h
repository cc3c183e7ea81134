// history_files: which files of a folder are hand histories. One rule for every reader of a
// folder (an import, the folder watcher, the live HUD, the setup page's file counts, the
// command-line tools): a regular file (a link to one counts) whose name ends in ".txt", in the
// folder itself or at any depth below it. The client writes one subfolder per screen name.
//
// Threading: pure functions of the file system; thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

namespace feltwise {

// Whether `entry` is a hand-history file: a regular file, after links, named "*.txt". An entry
// whose type cannot be read is none.
bool is_hand_history_file(const std::filesystem::directory_entry& entry);

// The hand-history files in `folder` and in all its subfolders, sorted by path. Subfolders
// that cannot be entered for lack of permission are skipped. On any other error (`folder`
// missing, a subfolder removed while it is listed) `ec` is set and the files found until then
// are returned, sorted.
std::vector<std::filesystem::path> hand_history_files(const std::filesystem::path& folder,
                                                      std::error_code& ec);

// One hand-history file met by visit_hand_history_files: the text of its path (the folder's
// path text, each subfolder's name and its own, joined by "/"), and its last write time in
// nanoseconds since the epoch when times were asked for (else 0). With times, each folder walked
// (the folder itself and every subfolder) is visited too, before its files, with `folder` set:
// a folder's write time changes when a file is added to it, removed or renamed.
struct HistoryFileVisit {
  std::string_view path;
  int64_t written_ns = 0;
  bool folder = false;
};

// Calls `visit` for every hand-history file of `folder` and its subfolders, in no fixed order,
// under the same rule and errors as hand_history_files. With `with_times` each file's write
// time is read too, and a file whose time cannot be read (removed meanwhile) is passed over;
// the folders are visited as well (see HistoryFileVisit).
// Reads each folder once with its own handle, so a folder of many files costs one status call
// per file at most.
void visit_hand_history_files(const std::filesystem::path& folder, bool with_times,
                              std::error_code& ec,
                              const std::function<void(const HistoryFileVisit&)>& visit);

// The same, throwing std::filesystem::filesystem_error where the other sets `ec`.
std::vector<std::filesystem::path> hand_history_files(const std::filesystem::path& folder);

}  // namespace feltwise

// paths: where the user's data lives and how a path written with "~" is read.
//
// Every program of the project (the server, feltwise-cli) keeps its data in one folder,
// ~/.feltwise: the database, the key file and the AI error log. This module is the one place
// that names it.
//
// Threading: functions of the environment and the file system; thread-safe.
#pragma once

#include <filesystem>

namespace feltwise {

// `path` with a leading "~" (alone or before "/") replaced by the home folder ($HOME, else the
// account's); "~name" is left as it is, and so is "~" when no home folder can be found.
std::filesystem::path expand_home(const std::filesystem::path& path);

// The folder of the user's data, ~/.feltwise (from HOME, else the account's home folder).
// Starts with "~" when no home folder can be found.
std::filesystem::path data_folder();

// data_folder(), created private to the user (mode 0700) when missing; its parents are
// created as needed. An existing folder that group or others may use is made private
// (keep_private). Throws std::runtime_error naming the folder when it cannot be created or
// when no home folder can be found.
std::filesystem::path ensure_data_folder();

// Sets `path` (a folder or file itself, not a symbolic link) to `mode` when group or others
// have any permission on it, logging one warning with the old and new modes; returns whether
// it changed. Nothing happens to a missing path or a link; a failed change is logged.
bool keep_private(const std::filesystem::path& path, unsigned mode);

// Whether `path` names a folder (following links); false when it cannot be looked at.
bool is_folder(const std::filesystem::path& path);

}  // namespace feltwise

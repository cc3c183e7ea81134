// web_folder: where the app finds the built pages it serves: the folder FELTWISE_WEB_DIR
// names, else a `web` folder beside the executable (an installed app), else the development
// tree's web/dist (the executable in build/bin).
//
// Threading: reads the file system only; callable from any thread.
#pragma once

#include <filesystem>

namespace feltwise::desktop {

inline constexpr const char* kWebDirVariable = "FELTWISE_WEB_DIR";

// The pages' folder for the executable at `exe`, given FELTWISE_WEB_DIR's `value` (null when
// unset or empty). The development tree's folder is answered even when it does not exist.
std::filesystem::path web_folder(const std::filesystem::path& exe, const char* value);

}  // namespace feltwise::desktop

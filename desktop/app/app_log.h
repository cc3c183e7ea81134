// app_log: the app's own log lines, each tagged "[feltwise] " (boot_log.h): information to
// standard output, warnings and failures to standard error, both of which the boot log holds.
//
// Threading: callable from any thread (one write per line).
#pragma once

#include <string_view>

#include "core/boot_log.h"

namespace feltwise::desktop {

inline void log_info(std::string_view text) { write_line(LogLevel::kInfo, own_line(text)); }
inline void log_error(std::string_view text) { write_line(LogLevel::kError, own_line(text)); }

}  // namespace feltwise::desktop

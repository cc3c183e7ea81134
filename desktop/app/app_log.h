// app_log: the app's own log lines, each tagged "[feltwise] ": information to standard
// output, warnings and failures to standard error, flushed at once.
//
// Threading: callable from any thread (one write per line).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace feltwise::desktop {

inline void log_line(std::FILE* stream, std::string_view text) {
  const std::string line = "[feltwise] " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}
inline void log_info(std::string_view text) { log_line(stdout, text); }
inline void log_error(std::string_view text) { log_line(stderr, text); }

}  // namespace feltwise::desktop

/*
 * Formats a time point as UTC ISO-8601 text; floor drops fractions toward earlier time, also
 * before the epoch.
 */
#include "base/timestamps.h"

#include <ctime>

namespace feltwise {

std::string iso_utc(std::chrono::system_clock::time_point t) {
  const std::time_t secs =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return std::string(buf, n);
}

}  // namespace feltwise

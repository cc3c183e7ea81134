// timestamps: the one way the server writes a moment into the store or an answer.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <chrono>
#include <string>

namespace feltwise {

// `t` as ISO-8601 UTC text with whole seconds and offset: "2026-06-25T20:00:00+00:00".
std::string iso_utc(std::chrono::system_clock::time_point t = std::chrono::system_clock::now());

}  // namespace feltwise

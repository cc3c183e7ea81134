/*
 * Maps a StoreError to the HTTP status, detail text and fault flag an endpoint answers with.
 * write_on_the_side calls store_error_answer twice: once to decide whether to rethrow, once to
 * word its warning.
 */
#include "api/store_answer.h"

#include <string_view>

#include "base/log.h"

namespace feltwise::api {

namespace {

constexpr std::string_view kBusyDetail =
    "the database is busy: another program (a feltwise-cli import, or a second "
    "server) is "
    "writing to it; nothing was changed, try again in a moment";
constexpr std::string_view kFullDetail = "disk full";
constexpr std::string_view kReadOnlyDetail = "the database is read-only";

}  // namespace

// The checks run busy, then full, then read-only, so an error that reports more than one gets the
// first answer; only the fallback is a fault.
ErrorAnswer store_error_answer(const StoreError& error) {
  if (error.busy()) return {503, std::string(kBusyDetail), false};
  if (error.full()) return {507, std::string(kFullDetail), false};
  if (error.read_only()) return {503, std::string(kReadOnlyDetail), false};
  return {500, "Internal Server Error", true};
}

bool write_on_the_side(std::string_view what, const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const StoreError& e) {
    // A bare throw rethrows the same exception object, so a fault leaves here exactly as it
    // arrived.
    if (store_error_answer(e).fault) throw;
    get_logger("api").warning(std::string(what) + " was not written (" +
                              store_error_answer(e).detail + "): " + e.what());
    return false;
  }
}

}  // namespace feltwise::api

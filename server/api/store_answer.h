// store_answer: the HTTP answer to a database error that escaped an endpoint.
//
// A database another program holds past the busy timeout answers 503 (try
// again), a full disk 507 "disk full", a database that cannot be written 503
// "the database is read-only"; in all three nothing was changed and what was
// stored before stays. Any other database error is a fault of the server: 500
// "Internal Server Error".
//
// A read may write on the side (a cached AI text, the review flag, the hands
// the live HUD saw first); such a write goes through write_on_the_side, so that
// a database that cannot take it does not fail the read.
//
// Threading: pure, but for the warning write_on_the_side logs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/store.h"

namespace feltwise::api {

struct ErrorAnswer {
  int status = 500;
  std::string detail;
  bool fault = true;  // logged as an error (a fault of the server) rather than a warning
  bool operator==(const ErrorAnswer&) const = default;
};

// The status and detail that answer `error`.
ErrorAnswer store_error_answer(const StoreError& error);

// Runs `write`; when it fails with a database that is busy, full or read-only,
// logs a warning naming `what` and returns false (nothing was written); other
// errors propagate.
bool write_on_the_side(std::string_view what, const std::function<void()>& write);

}  // namespace feltwise::api

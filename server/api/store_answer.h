// store_answer: the HTTP answer to a database error that escaped an endpoint.
//
// A database another program holds past the busy timeout answers 503 (try again), a full disk
// 507 "disk full", a database that cannot be written 503 "the database is read-only"; in all
// three nothing was changed and what was stored before stays. Any other database error is a
// fault of the server: 500 "Internal Server Error".
//
// Threading: pure.
#pragma once

#include <string>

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

}  // namespace feltwise::api

// request_head: the server's connections and the request head exactly as the client sent it,
// for the checks that must not trust the HTTP library's reading of it.
//
// HeadKeepingServer serves like httplib::Server, but its connections wait for their requests
// in a ConnectionGate (connection_gate.h) instead of each holding a worker thread: a worker
// takes a connection only once a whole request (its head, and its body unless that is long)
// has arrived, answers that request and gives the connection back, with what of the answer the
// client has not taken yet. A body the worker reads itself must keep the gate's minimum rate,
// or reading it fails (body_stalled()). And it keeps the bytes of each request's head:
// cpp-httplib percent-decodes every header value, hands a value on only up to its first NUL,
// drops a header line with an empty value and keeps repeated headers, whose first one
// get_header_value answers. So "Host: 127.0.0.1:P%00.evil.com", a second Host or Origin and an
// empty Origin would all pass a check made on its view; read_origin_fields reads Host and
// Origin from the bytes instead.
//
// Threading: a HeadKeepingServer is used like httplib::Server. current_request_head() belongs
// to the calling worker thread: it names the head of the request that thread is answering.
#pragma once

#include <httplib.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "api/connection_gate.h"

namespace feltwise::api {

// An httplib::Server whose worker threads keep the raw head of the request they answer.
class HeadKeepingServer : public httplib::Server {
 public:
  // Serves through a gate with `limits` once listening.
  explicit HeadKeepingServer(const ConnectionGate::Limits& limits);

  // Closes the connection of the request the calling worker thread answers once its answer is
  // sent, draining it first: for a refusal that leaves the request's body unread.
  static void close_after_answer();

  // Whether the body of the request the calling worker thread answers came too slowly: less than
  // Limits::min_body_bytes in a Limits::body_window (or nothing within the read timeout), so that
  // reading it failed. Its answer is 408.
  static bool body_stalled();

  // Lets `backlog` connections wait to be accepted once bound (the library asks for 5, so a
  // burst of connections would wait seconds for the client's retries).
  bool set_backlog(int backlog);

 private:
  class GateQueue;

  // Hands the accepted socket `sock` to the gate (closes it when not serving).
  bool process_and_close_socket(socket_t sock) override;
  // Answers the request at the start of `connection`'s pending bytes, as the library does,
  // through a stream that keeps its head; the gate's Serve.
  ConnectionGate::After serve(ConnectionGate::Connection& connection);

  const ConnectionGate::Limits limits_;
  std::atomic<ConnectionGate*> gate_{nullptr};  // while listening
};

// The raw head (request line and header lines, up to the blank line) of the request the
// calling thread is answering for a HeadKeepingServer, or null outside one.
const std::string* current_request_head();

// The Host and Origin fields of a request head, as sent (surrounding blanks removed).
struct OriginFields {
  std::string host;
  std::optional<std::string> origin;  // absent when the head has no Origin line
};

// Reads Host and Origin from the raw `head`. Returns the reason the head is refused instead
// when it is malformed for these checks: no Host or more than one, more than one Origin, an
// empty Origin, a NUL or "%" in either (a browser sends neither byte there; percent escapes
// are what the library would decode), or a folded header line.
std::optional<std::string> read_origin_fields(std::string_view head, OriginFields* fields);

}  // namespace feltwise::api

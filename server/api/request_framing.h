// request_framing: where a request in a connection's bytes ends, read the way the connection gate
// (connection_gate.h) needs before any worker sees it: the head's end, whether the head is well
// formed, and how its body is delimited (Content-Length or chunked).
//
// A head is refused with one status and a reason, after which its connection is not read as HTTP
// again:
//   - 431 when it is longer than the head bound, or one of its header lines is
//   longer than the
//     HTTP library reads (kMaxHeadLineBytes);
//   - 414 when its request line is longer than kMaxHeadLineBytes;
//   - 400 when its request line is not "METHOD target HTTP/1.x", a header line
//   is not
//     "name: value" (folded lines included), a line does not end in CRLF, Content-Length is
//     repeated or not a number, or both Content-Length and Transfer-Encoding are sent;
//   - 501 when Transfer-Encoding is anything but a single "chunked".
//
// Threading: pure functions of their arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace feltwise::api {

// The longest request line or header line the HTTP library reads.
constexpr size_t kMaxHeadLineBytes = 8192;

// How a request is framed, read from its head.
struct Framing {
  enum class Body { kNone, kLength, kChunked };
  int refusal = 0;       // the status the head is refused with, or 0
  std::string_view why;  // and the reason, a constant text
  size_t head_size = 0;  // bytes of the head, its blank line included
  Body body = Body::kNone;
  uint64_t length = 0;            // the Content-Length, for Body::kLength
  bool expects_continue = false;  // "Expect: 100-continue": the client waits before its body
};

// Reads the framing of the request whose whole head begins `bytes` (its end found with head_end); a
// head longer than `max_head_bytes` is refused 431.
Framing read_framing(std::string_view bytes, size_t max_head_bytes);

// Where the head that begins `bytes` ends (the offset past its blank line), or npos while the blank
// line has not arrived. An empty line first ends an (empty) head at once.
size_t head_end(std::string_view bytes);

// Reads a chunked body: `body` is the bytes after the head so far, `*scanned` the offset of the
// first chunk not yet passed (0 at first; advanced past each whole chunk, so each byte is read
// once). Returns the body's whole size once its last chunk and trailers have arrived, npos while
// more must come, and sets `*malformed` (returning npos) when it is not chunked.
size_t chunked_body_size(std::string_view body, size_t* scanned, bool* malformed);

}  // namespace feltwise::api

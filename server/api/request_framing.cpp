/*
 * read_framing walks the head that head_end delimits, one line at a time, and refuses it at the
 * first fault with a status and a reason. Only after the blank line does it weigh the counts of
 * Content-Length and Transfer-Encoding headers against each other to choose how the body is
 * delimited. chunked_body_size then finds where a chunked body ends. It is called again as bytes
 * arrive, with *scanned carrying its progress between calls.
 */
#include "api/request_framing.h"

#include <charconv>
#include <string>

#include "api/http.h"

namespace feltwise::api {

namespace {

constexpr size_t npos = std::string_view::npos;

// RFC 9110's token characters: a method or a header name.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Control bytes, space, DEL, any byte above 126 and the separator set are refused; a single
    // such byte refuses the whole text.
    if (u <= 32 || u >= 127 || std::string_view("\"(),/:;<=>?@[\\]{}").find(c) != npos)
      return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether `line` is "METHOD target HTTP/1.d".
bool is_request_line(std::string_view line) {
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  // first == last means there is only one space, so no target lies between method and version.
  // Splitting at the first and last space leaves any extra space inside the target, where it is
  // refused below.
  if (first == npos || first == last) return false;
  const std::string_view target = line.substr(first + 1, last - first - 1);
  const std::string_view version = line.substr(last + 1);
  // For example "GET /a HTTP/1.1" passes, with method GET, target /a and an 8-byte version whose
  // index 7 is a digit. "HTTP/2.0" fails the prefix.
  return is_token(line.substr(0, first)) && !target.empty() &&
         target.find_first_of(" \t") == npos && version.size() == 8 &&
         version.starts_with("HTTP/1.") && version[7] >= '0' && version[7] <= '9';
}

// A whole-digits number within 63 bits.
bool read_number(std::string_view text, uint64_t* value) {
  // At most 18 decimal digits means a value below 10^18, under 2^63, so from_chars cannot
  // overflow. Leading zeros count toward the 18.
  if (text.empty() || text.size() > 18) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // A sign or any byte after the digits fails.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

size_t head_end(std::string_view bytes) {
  // A head that opens with CRLF is just that two-byte empty line, which read_framing then refuses
  // as a malformed request line.
  if (bytes.starts_with("\r\n")) return 2;
  const size_t blank = bytes.find("\r\n\r\n");
  return blank == npos ? npos : blank + 4;
}

Framing read_framing(std::string_view bytes, size_t max_head_bytes) {
  Framing framing;
  framing.head_size = head_end(bytes);
  const std::string_view head = bytes.substr(0, framing.head_size);
  const auto refuse = [&](int status, std::string_view why) {
    framing.refusal = status;
    framing.why = why;
    return framing;
  };
  // A head whose blank line has not been found (npos) is refused 431, the same as an oversized
  // one.
  if (framing.head_size == npos || framing.head_size > max_head_bytes)
    return refuse(431, "Request head is too large");
  size_t lengths = 0;
  size_t codings = 0;
  bool chunked = false;
  size_t start = 0;
  for (bool first = true;; first = false) {
    // The head ends in CRLF CRLF, so each line up to the blank one finds its '\n' here.
    const size_t end = head.find('\n', start);
    const std::string_view raw = head.substr(start, end - start);
    start = end + 1;
    // A bare LF, or the empty segment between two LFs in a row, is refused here.
    if (raw.empty() || raw.back() != '\r') return refuse(400, "Header lines must end in CRLF");
    const std::string_view line = raw.substr(0, raw.size() - 1);
    if (line.empty()) break;  // the blank line (an empty request line is refused below)
    if (line.size() > kMaxHeadLineBytes)
      return first ? refuse(414, "Request line is too long")
                   : refuse(431, "Header line is too long");
    if (first) {
      if (!is_request_line(line)) return refuse(400, "Malformed request line");
      continue;
    }
    // Checked before the colon search, so a leading space or tab is reported as folding rather
    // than as a bad name.
    if (line.front() == ' ' || line.front() == '\t')
      return refuse(400, "Folded header lines are not accepted");
    const size_t colon = line.find(':');
    if (colon == npos || !is_token(line.substr(0, colon)))
      return refuse(400, "Malformed header line");
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (iequals(name, "Content-Length")) {
      ++lengths;
      // A bad value is refused at once, before the repeat check after the loop.
      if (!read_number(value, &framing.length)) return refuse(400, "Invalid Content-Length");
    } else if (iequals(name, "Transfer-Encoding")) {
      ++codings;
      // The whole trimmed value must match, so "gzip, chunked" does not set chunked and is refused
      // 501 below.
      chunked = iequals(value, "chunked");
    } else if (iequals(name, "Expect")) {
      framing.expects_continue = iequals(value, "100-continue");
    }
  }
  // A head of only "\r\n" breaks out of the loop before is_request_line runs, so it is refused
  // here.
  if (framing.head_size == 2) return refuse(400, "Malformed request line");
  if (lengths > 1) return refuse(400, "Repeated Content-Length header");
  if (lengths && codings) return refuse(400, "Content-Length together with Transfer-Encoding");
  if (codings > 1 || (codings == 1 && !chunked))
    return refuse(501, "Transfer-Encoding other than chunked is not supported");
  // A Content-Length of 0, or none at all, leaves Body::kNone, so no body is read.
  if (chunked)
    framing.body = Framing::Body::kChunked;
  else if (framing.length > 0)
    framing.body = Framing::Body::kLength;
  return framing;
}

size_t chunked_body_size(std::string_view body, size_t* scanned, bool* malformed) {
  *malformed = false;
  while (true) {
    const size_t line_end = body.find("\r\n", *scanned);
    if (line_end == npos) {
      // A size line is a few hex digits and perhaps an extension; one this long is not.
      *malformed = body.size() - *scanned > kMaxHeadLineBytes;
      return npos;
    }
    std::string_view size_text = body.substr(*scanned, line_end - *scanned);
    // A chunk extension after ';' is dropped, then spaces and tabs around the hex digits.
    size_text = trimmed(size_text.substr(0, size_text.find(';')));
    uint64_t size = 0;
    const auto [end, error] =
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), size, 16);
    // At most 15 hex digits keeps size below 2^60, so data + size + 2 below cannot overflow a
    // 64-bit size_t.
    if (size_text.empty() || size_text.size() > 15 || error != std::errc() ||
        end != size_text.data() + size_text.size()) {
      *malformed = true;
      return npos;
    }
    const size_t data = line_end + 2;
    // *scanned is not advanced into the trailers, so each call rescans them from the zero-size
    // line.
    if (size == 0) {
      // The last chunk: trailer lines, then a blank line.
      size_t at = data;
      while (true) {
        const size_t next = body.find("\r\n", at);
        if (next == npos) return npos;
        // The empty line ends the trailers, and the offset past it is the body's size; "0\r\n\r\n"
        // gives 5.
        if (next == at) return next + 2;
        at = next + 2;
      }
    }
    // For "5\r\nhello\r\n", data is 3, so 10 bytes are needed. Until they arrive, *scanned stays
    // at this chunk's size line.
    if (body.size() < data + size + 2) return npos;
    // The data must be followed directly by CRLF; anything else means the declared size does not
    // match.
    if (body.substr(data + size, 2) != "\r\n") {
      *malformed = true;
      return npos;
    }
    *scanned = data + size + 2;
  }
}

}  // namespace feltwise::api

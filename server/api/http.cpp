/*
 * Routes and answers the server's HTTP requests over httplib. A Router keeps routes in the order
 * they are added, matches a request's raw path segment by segment against them, and hands the
 * first one that also fits the method a Call that gives decoded path values, typed query
 * parameters and a lazily parsed JSON body. Failures are thrown as HttpError (through not_found
 * and invalid) or StoreError and are turned by dispatch into a JSON object whose "detail" explains
 * them. A body is judged twice: check_body_head looks only at the headers, then dispatch reads a
 * JSON body and checks it again, while an upload is left for receive_files to read.
 */
#include "api/http.h"

#include <httplib.h>

#include <cctype>
#include <charconv>
#include <utility>

#include "api/store_answer.h"
#include "base/json_text.h"
#include "base/log.h"
#include "base/utf8.h"
#include "store/store.h"

namespace feltwise::api {

namespace {

const Logger& logger() { return get_logger("api"); }

// Gives -1 for a character that is not a hex digit, so percent_decode keeps a malformed escape as
// written.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The raw path of a request target: the text before "?" (and before "#", which clients should
// not send).
std::string_view raw_path(std::string_view target) {
  const size_t end = target.find_first_of("?#");
  return end == std::string_view::npos ? target : target.substr(0, end);
}

// The segments of `path` after its leading "/": "/a/b" gives {"a", "b"}, "/" gives {""}.
std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> out;
  // Dropping the leading slash and splitting leaves an empty segment for "/" and for a trailing
  // slash: "/a/" gives {"a", ""}, which fits no value segment because fits refuses empty values.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      out.push_back(path.substr(start));
      return out;
    }
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

// Whether a Content-Type header names JSON ("application/json", parameters allowed).
bool is_json_type(std::string_view type) {
  // With no ';' the find gives npos and substr keeps the whole header, so "application/json" and "
  // Application/JSON ; charset=utf-8" are both taken.
  const size_t semi = type.find(';');
  std::string_view media = type.substr(0, semi);
  while (!media.empty() && media.back() == ' ') media.remove_suffix(1);
  while (!media.empty() && media.front() == ' ') media.remove_prefix(1);
  return iequals(media, "application/json");
}

bool is_blank_body(std::string_view body) {
  return body.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Shifting by 20 rounds down to whole mebibytes: 5242880 bytes reads "5 MB".
std::string megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Throws 415, 413 or 422 when `request` carries a body that `use` does not take. Before the
// body is read (`body` null) only its head is judged: its type and its Content-Length.
void check_body(const httplib::Request& request, BodyUse use, const std::string* body) {
  // get_header_value gives its default 0 when the header is absent, so a chunked body is bounded
  // only by the size actually read.
  const uint64_t declared = request.get_header_value<uint64_t>("Content-Length");
  // An upload is judged here only by its declared length; its streamed bytes are counted in
  // receive_files.
  if (use == BodyUse::kUpload) {
    if (declared > kMaxUploadBytes)
      throw HttpError(413, "upload is larger than " + megabytes(kMaxUploadBytes));
    return;
  }
  // A body of another media type is refused, so that a form posted by another site (which
  // cannot send JSON without the browser asking this server first) changes nothing.
  const bool typed = request.has_header("Content-Type");
  // A request without a Content-Type is refused only when it carries a body, while a typed one
  // must be JSON even when empty.
  const bool sent = announces_body(request) || (body && !body->empty());
  if (typed ? !is_json_type(request.get_header_value("Content-Type")) : sent)
    throw HttpError(415, "request body must be JSON (Content-Type: application/json)");
  if (declared > kMaxJsonBodyBytes || (body && body->size() > kMaxJsonBodyBytes))
    throw HttpError(413, "request body is larger than " + megabytes(kMaxJsonBodyBytes));
  // Only a JSON-requiring route refuses a blank body; other routes read it as an empty object in
  // Call::body.
  if (body && use == BodyUse::kJson && is_blank_body(*body)) invalid("request body is required");
}

// The body of `request` as text, read through `reader`; empty when the request has none. 413
// once it passes kMaxJsonBodyBytes, leaving the rest unread (a chunked body announces no size).
std::string read_json_body(const httplib::Request& request, const httplib::ContentReader* reader) {
  std::string text;
  if (!reader || !announces_body(request)) return text;
  bool too_large = false;
  // The callback returns false to stop the reader, and the size test runs before appending, so
  // text never passes the limit; a stop for size also makes read false, which is why the 413 test
  // comes before the 400.
  const bool read = (*reader)([&](const char* data, size_t size) {
    too_large = text.size() + size > kMaxJsonBodyBytes;
    if (!too_large) text.append(data, size);
    return !too_large;
  });
  if (too_large)
    throw HttpError(413, "request body is larger than " + megabytes(kMaxJsonBodyBytes));
  if (!read) throw HttpError(400, "request body could not be read");
  return text;
}

std::string in_quotes(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

// Each byte is cast to unsigned char because std::tolower on a negative char is undefined.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool announces_body(const httplib::Request& request) {
  // A Transfer-Encoding header announces a body even with no Content-Length, as a chunked body has
  // none.
  return request.get_header_value<uint64_t>("Content-Length") > 0 ||
         request.has_header("Transfer-Encoding");
}

void not_found(std::string detail, nlohmann::ordered_json extra) {
  throw HttpError(404, std::move(detail), std::move(extra));
}
void invalid(std::string detail) { throw HttpError(422, std::move(detail)); }

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after '%': "a%2Fb" decodes to "a/b", while "%zz" and a
    // trailing "%4" are copied as they are; '+' is not turned into a space.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

void answer_error(httplib::Response& response, int status, std::string_view detail,
                  const nlohmann::ordered_json& extra) {
  // The extra fields are copied after "detail", so an extra key of that name replaces it; an extra
  // that is not an object adds nothing.
  nlohmann::ordered_json body;
  body["detail"] = std::string(detail);
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
  response.status = status;
  response.set_content(dump_json(body), "application/json");
}

// --- Call -----------------------------------------------------------------------------------

Call::Call(const httplib::Request& request, httplib::Response& response,
           std::vector<std::string> path_values, std::string body,
           const httplib::ContentReader* reader)
    : request_(request),
      response_(response),
      path_values_(std::move(path_values)),
      body_text_(std::move(body)),
      reader_(reader) {}

// at() throws std::out_of_range for an index past the route's values, which dispatch answers with
// 500.
const std::string& Call::path(size_t i) const { return path_values_.at(i); }

namespace {

// from_chars takes no '+', so one is stripped first; trailing text or a value past int64_t gives
// nothing: "+7" gives 7, "12x" and "99999999999999999999" give nothing.
std::optional<int64_t> parse_int(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

int64_t Call::path_int(size_t i, std::string_view name) const {
  const auto value = parse_int(path(i));
  if (!value)
    invalid("path parameter " + in_quotes(name) + " must be an integer, got " + in_quotes(path(i)));
  return *value;
}

std::optional<std::string> Call::query(std::string_view name) const {
  const auto it = request_.params.find(std::string(name));
  if (it == request_.params.end()) return std::nullopt;
  return it->second;
}

std::string Call::query_text(std::string_view name, std::string_view fallback) const {
  auto value = query(name);
  return value ? std::move(*value) : std::string(fallback);
}

std::string Call::required_query(std::string_view name) const {
  auto value = query(name);
  if (!value) invalid("query parameter " + in_quotes(name) + " is required");
  return std::move(*value);
}

int64_t Call::query_int(std::string_view name, int64_t fallback) const {
  const auto text = query(name);
  if (!text) return fallback;
  const auto value = parse_int(*text);
  if (!value)
    invalid("query parameter " + in_quotes(name) + " must be an integer, got " + in_quotes(*text));
  return *value;
}

// An absent offset is 0 and an absent limit stays empty, meaning no limit; a negative count is
// 422, so "offset=3&limit=0" gives offset 3 and limit 0.
Page Call::query_page() const {
  const auto count = [this](std::string_view name) -> std::optional<size_t> {
    if (!query(name)) return std::nullopt;
    const int64_t value = query_int(name, 0);
    if (value < 0)
      invalid("query parameter " + in_quotes(name) + " must be 0 or more, got " +
              std::to_string(value));
    return static_cast<size_t>(value);
  };
  Page page;
  page.offset = count("offset").value_or(0);
  page.limit = count("limit");
  return page;
}

bool Call::query_bool(std::string_view name, bool fallback) const {
  const auto text = query(name);
  if (!text) return fallback;
  // The words are compared without case, so "TRUE" and "Off" are taken; any other text reaches
  // invalid, which throws, so the end of the function is never reached.
  for (const char* yes : {"true", "1", "yes", "on"})
    if (iequals(*text, yes)) return true;
  for (const char* no : {"false", "0", "no", "off"})
    if (iequals(*text, no)) return false;
  invalid("query parameter " + in_quotes(name) + " must be true or false, got " + in_quotes(*text));
}

const nlohmann::ordered_json& Call::body() const {
  // The body is parsed at most once and kept in body_; later calls return the cached object.
  if (body_) return *body_;
  const std::string& text = body_text_;
  if (is_blank_body(text)) {
    body_ = nlohmann::ordered_json::object();
    return *body_;
  }
  // With exceptions off, bad JSON comes back as a discarded value instead of throwing.
  auto parsed = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) invalid("request body is not valid JSON");
  if (!parsed.is_object()) invalid("request body must be a JSON object");
  body_ = std::move(parsed);
  return *body_;
}

std::optional<std::string> Call::body_text(std::string_view name, size_t max_chars) const {
  const auto& object = body();
  const auto it = object.find(std::string(name));
  // A field set to null counts as absent, so an optional field may be sent as null.
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) invalid("body field " + in_quotes(name) + " must be text");
  std::string text = it->get<std::string>();
  // JSON text is valid UTF-8 once parsed, so its characters can be counted.
  if (const size_t chars = utf8::count_code_points(text); chars > max_chars) {
    invalid("body field " + in_quotes(name) + " is too long: at most " + std::to_string(max_chars) +
            " characters, got " + std::to_string(chars));
  }
  return text;
}

std::string Call::required_body_text(std::string_view name, size_t max_chars) const {
  auto value = body_text(name, max_chars);
  if (!value) invalid("body field " + in_quotes(name) + " is required");
  return std::move(*value);
}

void Call::receive_files(const FileReceiver& receiver) {
  if (!request_.is_multipart_form_data())
    invalid("request body must be a multipart form (Content-Type: multipart/form-data)");
  if (!reader_ || !announces_body(request_)) invalid("request body is required");
  // Clearing reader_ makes a second call find no reader and answer 422 "request body is required".
  const httplib::ContentReader* reader = std::exchange(reader_, nullptr);  // a body reads once
  uint64_t received = 0;
  bool too_large = false;
  bool stopped = false;
  // The first callback runs at each part's head and the second for its bytes; a receiver that
  // refuses data gives 500, a size past kMaxUploadBytes 413, and any other failed read 400.
  const bool read = (*reader)(
      [&](const httplib::MultipartFormData& part) {
        receiver.begin(part.name, part.filename);
        return true;
      },
      [&](const char* data, size_t size) {
        received += size;
        // The count runs across every part, so the limit bounds the whole form, not each file.
        too_large = received > kMaxUploadBytes;
        stopped = !too_large && !receiver.data(std::string_view(data, size));
        return !too_large && !stopped;
      });
  if (too_large) throw HttpError(413, "upload is larger than " + megabytes(kMaxUploadBytes));
  if (!read && !stopped) throw HttpError(400, "the upload could not be read as a multipart form");
  if (stopped) throw HttpError(500, "the upload was stopped while it was received");
}

void Call::json(const nlohmann::ordered_json& value, int status) {
  response_.status = status;
  response_.set_content(dump_json(value), "application/json");
}

namespace {
// Thrown into an export when the client has gone, to end it early.
struct ClientGone {};
}  // namespace

void Call::stream(std::string content_type, std::string filename,
                  std::function<void(const ChunkSink&)> produce) {
  if (!filename.empty())
    response_.set_header("Content-Disposition", "attachment; filename=" + filename);
  response_.status = 200;
  response_.set_chunked_content_provider(
      content_type,
      [produce = std::move(produce), path = request_.path](size_t, httplib::DataSink& sink) {
        try {
          produce([&sink](std::string_view piece) {
            // Empty pieces are skipped; a failed write means the client has gone, and ClientGone
            // unwinds produce so that returning false ends the answer.
            if (piece.empty()) return;
            if (!sink.write(piece.data(), piece.size())) throw ClientGone{};
          });
        } catch (const ClientGone&) {
          return false;
        } catch (...) {
          logger().error("streaming " + path + " failed: " + current_exception_text());
          return false;
        }
        sink.done();
        return true;
      });
}

void Call::stream_json_array(size_t count, std::function<nlohmann::ordered_json(size_t)> item) {
  stream("application/json", "", [count, item = std::move(item)](const ChunkSink& sink) {
    // Items are gathered and sent in pieces of at least 64 KiB, and a count of 0 sends "[]".
    constexpr size_t kChunkBytes = 64 * 1024;
    std::string buffer = "[";
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) buffer += ',';
      write_json(item(i), buffer);
      if (buffer.size() >= kChunkBytes) {
        sink(buffer);
        buffer.clear();
      }
    }
    buffer += ']';
    sink(buffer);
  });
}

// --- Router ---------------------------------------------------------------------------------

void Router::add(std::string method, std::string_view pattern, Handler handler, BodyUse body) {
  // A segment such as "{index}" is stored as "{}", dropping its name, so a handler reads its
  // values by position: path(0) is the first value segment.
  Route route{std::move(method), {}, std::move(handler), body};
  for (const std::string_view segment : split_segments(pattern)) {
    const bool value = segment.size() >= 2 && segment.front() == '{' && segment.back() == '}';
    route.segments.emplace_back(value ? "{}" : std::string(segment));
  }
  routes_.push_back(std::move(route));
}

namespace {

// Whether `segments` (raw, still percent-encoded) fit `pattern`; fills `values` when they do.
bool fits(const std::vector<std::string>& pattern, const std::vector<std::string_view>& segments,
          std::vector<std::string>* values) {
  // The segment counts must match, and a literal segment is compared after decoding, so "/a%62"
  // fits the pattern "/ab".
  if (pattern.size() != segments.size()) return false;
  std::vector<std::string> found;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == "{}") {
      if (segments[i].empty()) return false;
      found.push_back(percent_decode(segments[i]));
    } else if (percent_decode(segments[i]) != pattern[i]) {
      return false;
    }
  }
  if (values) *values = std::move(found);
  return true;
}

}  // namespace

// Any method counts here, so a known path can be told from an unknown one.
bool Router::has_path(std::string_view raw) const {
  const auto segments = split_segments(raw_path(raw));
  for (const Route& route : routes_)
    if (fits(route.segments, segments, nullptr)) return true;
  return false;
}

// The first added route fitting both path and method wins.
const Router::Route* Router::route_of(const httplib::Request& request) const {
  const auto segments = split_segments(raw_path(request.target));
  for (const Route& route : routes_)
    if (route.method == request.method && fits(route.segments, segments, nullptr)) return &route;
  return nullptr;
}

void Router::check_body_head(const httplib::Request& request) const {
  if (const Route* route = route_of(request)) check_body(request, route->body, nullptr);
}

void Router::dispatch(const httplib::Request& request, httplib::Response& response,
                      const httplib::ContentReader* reader) const {
  const auto segments = split_segments(raw_path(request.target));
  bool path_known = false;
  for (const Route& route : routes_) {
    std::vector<std::string> values;
    if (!fits(route.segments, segments, &values)) continue;
    path_known = true;
    if (route.method != request.method) continue;
    // A failed handler's answer starts anew (dropping a download it had begun) but keeps the
    // headers every answer carries, set before the handler ran (cross-origin, security).
    const httplib::Headers shared_headers = response.headers;
    // A failed handler's partial answer, including a chunked provider it had set, is replaced by a
    // fresh response that keeps only the shared headers.
    const auto start_anew = [&] {
      response = httplib::Response{};
      response.headers = shared_headers;
    };
    try {
      // A path value is text: bytes that are not UTF-8 would be stored under that name and
      // echoed into answers that would then not be JSON.
      for (const std::string& value : values)
        if (!utf8::is_valid(value)) invalid("path values must be UTF-8 text");
      const bool upload = route.body == BodyUse::kUpload;
      // An upload's body is left unread for receive_files; a JSON body is read first so check_body
      // can judge its real size and whether it is blank.
      std::string body = upload ? std::string() : read_json_body(request, reader);
      if (!upload) check_body(request, route.body, &body);
      Call call(request, response, std::move(values), std::move(body), upload ? reader : nullptr);
      route.handler(call);
    } catch (const HttpError& e) {
      start_anew();
      answer_error(response, e.status(), e.detail(), e.extra());
    } catch (const StoreError& e) {
      start_anew();
      // Busy, full or read-only: nothing was changed, and the answer says why.
      const ErrorAnswer answer = store_error_answer(e);
      // A fault is logged as an error, an expected condition such as a busy store only as a
      // warning.
      if (answer.fault) {
        logger().error(request.method + " " + request.path + " failed: " + e.what());
      } else {
        logger().warning(request.method + " " + request.path + ": " + e.what());
      }
      answer_error(response, answer.status, answer.detail);
    } catch (...) {
      logger().error(request.method + " " + request.path + " failed: " + current_exception_text());
      start_anew();
      answer_error(response, 500, "Internal Server Error");
    }
    // Only the first route that fits both path and method runs; later routes are not tried even
    // after a failure.
    return;
  }
  // A path that fits some route under another method answers 405 rather than 404.
  if (path_known) {
    answer_error(response, 405, "Method Not Allowed");
  } else {
    answer_error(response, 404, "Not Found");
  }
}

}  // namespace feltwise::api

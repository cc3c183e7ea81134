// http: the request conventions every endpoint shares — typed path, query and body values,
// JSON answers, streamed downloads, and errors as an HTTP status with {"detail": text} — and
// the route table that sends each request to the first route whose method and path match.
//
// A route's path is a pattern of "/"-separated segments; a segment "{name}" matches any one
// non-empty segment, whose percent-decoded text becomes a path value ("%2F" in a player's name
// stays inside his segment). A request whose path matches no route answers 404 "Not Found";
// one whose path matches only routes of other methods answers 405 "Method Not Allowed".
// A value that cannot be read as its type, a missing required value, a path value that is not
// UTF-8 or a body that is not a JSON object answers 422 with a detail naming the value. A
// database error answers as store_answer.h says (503 busy or read-only, 507 disk full). Any
// other exception that escapes a handler answers 500 "Internal Server Error" and is logged;
// the server goes on serving.
//
// Threading: a Router is filled once before serving and then only read, from every worker
// thread at once. A Call belongs to the worker thread of its request.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace feltwise::api {

// An answer other than success: the client receives `status` with {"detail": detail}, followed
// by the members of `extra` (an object; null adds none) for clients that act on the error.
class HttpError : public std::runtime_error {
 public:
  HttpError(int status, std::string detail, nlohmann::ordered_json extra = nullptr)
      : std::runtime_error(detail),
        status_(status),
        detail_(std::move(detail)),
        extra_(std::move(extra)) {}
  int status() const { return status_; }
  const std::string& detail() const { return detail_; }
  const nlohmann::ordered_json& extra() const { return extra_; }

 private:
  int status_;
  std::string detail_;
  nlohmann::ordered_json extra_;
};

// Throws HttpError 404 with `detail` (and the members of `extra` after it).
[[noreturn]] void not_found(std::string detail, nlohmann::ordered_json extra = nullptr);
// Throws HttpError 422 with `detail`.
[[noreturn]] void invalid(std::string detail);

// A slice of a list, as the query's "offset" (items skipped, default 0) and "limit" (most items
// kept, default all) ask for it.
struct Page {
  size_t offset = 0;
  std::optional<size_t> limit;

  // Keeps only the slice of `items`: none when `offset` is at or past the end.
  template <class T>
  void apply(std::vector<T>& items) const {
    const size_t begin = std::min(offset, items.size());
    const size_t end = limit ? begin + std::min(*limit, items.size() - begin) : items.size();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(end), items.end());
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(begin));
  }
};

// Receives the pieces of a streamed answer in order. It throws when the client has gone (closed
// the connection, or stopped reading past the write time-out), which ends that answer alone: a
// producer lets the exception pass and never calls the sink from a destructor.
using ChunkSink = std::function<void(std::string_view)>;

// The longest text a body field may hold unless its endpoint sets another bound (a question,
// a note, a prompt); a name or a folder has a shorter one.
inline constexpr size_t kMaxBodyTextChars = 20000;
// The bounds of the short fields a user can store.
inline constexpr size_t kMaxNameChars = 100;     // a screen name
inline constexpr size_t kMaxTagChars = 50;       // a player's tag
inline constexpr size_t kMaxFolderChars = 4096;  // a folder path (PATH_MAX)

// Receives the parts of an uploaded multipart form as they arrive, in order, without the
// form ever being held whole.
struct FileReceiver {
  // A part begins: its form field name and its file name as sent (either may be empty).
  std::function<void(const std::string& field, const std::string& filename)> begin;
  // The next bytes of the current part. Returning false stops the upload: the rest of the
  // body is left unread and the request fails.
  std::function<bool(std::string_view bytes)> data;
};

// One request being answered: its typed inputs and the ways to answer it.
class Call {
 public:
  // `body` is the request's JSON body text, read by the router; `reader`, for an upload
  // route, streams the body (null when the request has none).
  Call(const httplib::Request& request, httplib::Response& response,
       std::vector<std::string> path_values, std::string body = {},
       const httplib::ContentReader* reader = nullptr);

  // The i-th "{…}" value of the route's pattern, percent-decoded.
  const std::string& path(size_t i) const;
  // The i-th path value as an integer; 422 naming `name` when it is not one.
  int64_t path_int(size_t i, std::string_view name) const;

  // The query value of `name` (the first when repeated), or nothing when absent.
  std::optional<std::string> query(std::string_view name) const;
  // The query text of `name`, or `fallback` when absent.
  std::string query_text(std::string_view name, std::string_view fallback = "") const;
  // The required query text of `name`; 422 when absent.
  std::string required_query(std::string_view name) const;
  // The query integer of `name` (optional sign and digits, within 64 bits), or `fallback` when
  // absent; 422 naming the parameter when it is not an integer.
  int64_t query_int(std::string_view name, int64_t fallback) const;
  // The page of a list the query's optional "offset" and "limit" ask for (the whole list
  // without them); 422 naming the parameter when either is not a non-negative integer.
  Page query_page() const;
  // The query yes/no of `name` ("true"/"false", "1"/"0", "yes"/"no", "on"/"off", any case), or
  // `fallback` when absent; 422 when it is none of these.
  bool query_bool(std::string_view name, bool fallback) const;

  // The request body as a JSON object; an empty body is the empty object. 422 when the body is
  // not JSON or not an object. Parsed once; its media type and size the router has checked.
  const nlohmann::ordered_json& body() const;
  // The text field `name` of the body, or nothing when absent or null; 422 when it is not text
  // or longer than `max_chars` characters.
  std::optional<std::string> body_text(std::string_view name,
                                       size_t max_chars = kMaxBodyTextChars) const;
  // The required text field `name` of the body; 422 when absent, null, not text or too long.
  std::string required_body_text(std::string_view name, size_t max_chars = kMaxBodyTextChars) const;

  // Streams the parts of an upload route's multipart body to `receiver`, once. 422 when the
  // body is not a multipart form; 400 when it cannot be read as one (or the client stopped
  // sending); 413 when it is larger than kMaxUploadBytes.
  void receive_files(const FileReceiver& receiver);

  const httplib::Request& request() const { return request_; }
  httplib::Response& response() { return response_; }

  // Answers `value` as JSON with `status`.
  void json(const nlohmann::ordered_json& value, int status = 200);
  // Answers `items` as a JSON array, streamed a few tens of kilobytes at a time: each item is
  // turned into JSON by its to_json only when its turn comes, so a list of a million records
  // never exists as one JSON value or one text.
  template <class T>
  void json_list(std::shared_ptr<const std::vector<T>> items) {
    const size_t count = items->size();
    stream_json_array(count, [items = std::move(items)](size_t i) { return to_json((*items)[i]); });
  }
  template <class T>
  void json_list(std::vector<T> items) {
    json_list(std::make_shared<const std::vector<T>>(std::move(items)));
  }
  // Answers a JSON array of `count` items streamed in chunks; `item(i)` gives the i-th item and
  // must own whatever it reads.
  void stream_json_array(size_t count, std::function<nlohmann::ordered_json(size_t)> item);

  // Answers a download of `content_type` streamed in chunks: `produce` runs after the handler
  // returns, on the same worker thread, and writes the pieces to its sink. `filename`, when not
  // empty, is sent as the attachment's name. Whatever `produce` uses must be owned by it.
  void stream(std::string content_type, std::string filename,
              std::function<void(const ChunkSink&)> produce);

 private:
  const httplib::Request& request_;
  httplib::Response& response_;
  std::vector<std::string> path_values_;
  std::string body_text_;
  const httplib::ContentReader* reader_;
  mutable std::optional<nlohmann::ordered_json> body_;
};

using Handler = std::function<void(Call&)>;

// What a route takes as its request body. A body sent to any other than an upload route must
// be JSON (Content-Type application/json, parameters allowed; 415 otherwise) of at most
// kMaxJsonBodyBytes (413), so that a form another site posts is never read as settings.
enum class BodyUse {
  kOptionalJson,  // nothing, or a JSON object
  kJson,          // a JSON object; a missing or blank body answers 422
  kUpload,        // a multipart form of files
};

// Largest JSON request body.
constexpr size_t kMaxJsonBodyBytes = size_t{1} << 20;
// Largest upload: a few years of hand histories. Uploads stream to files, never to memory.
constexpr uint64_t kMaxUploadBytes = uint64_t{8} << 30;

class Router {
 public:
  // Adds a route for `method` ("GET", "POST", "PUT", "DELETE") and `pattern` taking a body as
  // `body` says; a request goes to the first added route that matches.
  void add(std::string method, std::string_view pattern, Handler handler,
           BodyUse body = BodyUse::kOptionalJson);
  // Throws HttpError 415 or 413 when the head of `request` (its body not read yet) announces
  // a body that its route does not take; nothing when no route matches.
  void check_body_head(const httplib::Request& request) const;
  // Answers `request` through the first matching route, or with 404/405, following the
  // error conventions above; `reader` reads its body (null for a method without one): whole,
  // as JSON text, before the handler runs, or streamed by an upload route's handler. Never
  // throws.
  void dispatch(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader* reader) const;
  // Whether some route matches `path` (any method).
  bool has_path(std::string_view raw_path) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;  // "{}" marks a value segment
    Handler handler;
    BodyUse body;
  };
  // The first route of the request's method and path, or null.
  const Route* route_of(const httplib::Request& request) const;
  std::vector<Route> routes_;
};

// Writes {"detail": detail} with `status` into `response`, followed by the members of `extra`
// when it is an object.
void answer_error(httplib::Response& response, int status, std::string_view detail,
                  const nlohmann::ordered_json& extra = nullptr);

// Whether the head of `request` announces a body: a Content-Length above 0 or a transfer
// coding. A request with neither has none.
bool announces_body(const httplib::Request& request);

// Whether `a` and `b` are equal ignoring ASCII case.
bool iequals(std::string_view a, std::string_view b);

// The percent-decoded text of `text` ("+" stays "+"); malformed escapes stay as written.
std::string percent_decode(std::string_view text);

}  // namespace feltwise::api

#include "api/server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>

#include "api/handlers.h"
#include "api/http.h"
#include "api/request_head.h"
#include "api/security_headers.h"
#include "base/log.h"

namespace feltwise::api {

namespace {

// How connections are held between requests (connection_gate.h). A worker answers one request
// at a time, so 64 of them serve the pages, the overlay and bursts of parallel requests; a
// connection holds none while it idles or sends its head or a JSON body. Pages poll twice a
// second, so a connection idle for 5 s is one they have let go.
ConnectionGate::Limits connection_limits() {
  ConnectionGate::Limits limits;
  limits.head_deadline = std::chrono::seconds(10);
  limits.idle_keep_alive = std::chrono::seconds(5);
  limits.max_connections = 512;
  limits.workers = 64;
  limits.max_head_bytes = 64 * 1024;
  limits.body_deadline = std::chrono::seconds(10);
  limits.max_gate_body_bytes = kMaxJsonBodyBytes;
  limits.min_body_bytes = 64 * 1024;
  limits.body_window = std::chrono::seconds(10);
  return limits;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool changes_state(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// Whether the browser marks `req` as made by a page of another site: a Sec-Fetch-Site (any
// of them, when repeated) other than "same-origin" or "none" (a request the user made
// himself). Clients that send no such header (the command-line tool, scripts) are not pages.
bool fetched_by_other_site(const httplib::Request& req) {
  const auto [first, last] = req.headers.equal_range("Sec-Fetch-Site");
  return std::any_of(first, last, [](const auto& header) {
    const std::string site = lower(header.second);
    return site != "same-origin" && site != "none";
  });
}

std::string_view media_type(const std::filesystem::path& file) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  const std::string ext = lower(file.extension().string());
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

// The file of `relative` (a "/"-separated, percent-decoded path) inside `root`, or nothing when
// it would leave `root` or names no regular file.
std::optional<std::filesystem::path> file_below(const std::filesystem::path& root,
                                                std::string_view relative) {
  std::filesystem::path path = root;
  size_t start = 0;
  while (start <= relative.size()) {
    const size_t slash = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, slash - start);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
      return std::nullopt;
    path /= std::string(part);
    start = slash + 1;
  }
  std::error_code ec;
  const auto real = std::filesystem::canonical(path, ec);
  const auto real_root = std::filesystem::canonical(root, ec);
  if (ec || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
  const auto [end, _] = std::mismatch(real_root.begin(), real_root.end(), real.begin(), real.end());
  if (end != real_root.end()) return std::nullopt;
  return real;
}

// Puts `headers` on `res`, each in place of any it had of that name.
void set_headers(httplib::Response& res, const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    res.headers.erase(name);
    res.set_header(name, value);
  }
}

// The headers of every answer the server does not mark otherwise (API answers, errors,
// refusals, and those the library makes itself).
httplib::Headers default_headers() {
  httplib::Headers headers;
  for (auto& [name, value] : answer_headers(AnswerKind::kOther, "")) headers.emplace(name, value);
  return headers;
}

}  // namespace

struct HttpServer::Impl {
  App& app;
  Router router;
  HeadKeepingServer server{connection_limits()};
  std::vector<std::string> hosts;
  std::vector<std::string> origins;
  std::string page_policy;  // the pages' Content-Security-Policy

  explicit Impl(App& a) : app(a) {
    const std::string port = std::to_string(app.config().port);
    hosts = {"127.0.0.1:" + port, "localhost:" + port};
    origins = allowed_origins(app.config().port);
    page_policy = page_security_policy(server_origins(app.config().port));
    register_routes(app, router);
  }

  bool host_allowed(std::string_view host) const {
    return std::find(hosts.begin(), hosts.end(), lower(host)) != hosts.end();
  }

  bool origin_allowed(std::string_view origin) const {
    return std::find(origins.begin(), origins.end(), lower(origin)) != origins.end();
  }

  bool serve_static(const httplib::Request& req, httplib::Response& res) const {
    if (req.method != "GET" && req.method != "HEAD") return false;
    const std::filesystem::path& web = app.config().web_dir;
    std::error_code ec;
    if (web.empty() || !std::filesystem::is_directory(web, ec)) return false;
    const std::string_view target = req.target;
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (path == "/") return send_file(res, web / "index.html", AnswerKind::kPage);
    constexpr std::string_view kAssets = "/assets/";
    if (path.substr(0, kAssets.size()) == kAssets) {
      const auto file = file_below(web / "assets", percent_decode(path.substr(kAssets.size())));
      if (!file) return false;
      const bool hashed = has_content_hash(file->filename().string());
      return send_file(res, *file, hashed ? AnswerKind::kHashedAsset : AnswerKind::kAsset);
    }
    // A top-level page ("/splash.html"): one segment, even decoded, naming an .html file.
    if (path.empty() || path.front() != '/') return false;
    const std::string page = percent_decode(path.substr(1));
    if (!page.ends_with(".html") || page.find('/') != std::string::npos) return false;
    const auto file = file_below(web, page);
    return file && send_file(res, *file, AnswerKind::kPage);
  }

  // Answers the content of `file` with the headers of an answer of `kind`; false when it
  // cannot be read.
  bool send_file(httplib::Response& res, const std::filesystem::path& file, AnswerKind kind) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    res.status = 200;
    res.set_content(content.str(), std::string(media_type(file)));
    set_headers(res, answer_headers(kind, page_policy));
    return true;
  }

  // Whether a browser marks `req` as made by another site's page: an Origin (as sent, in
  // `fields`) other than the allowed ones, or a Sec-Fetch-Site saying so. The desktop shell's
  // pages are always of another site than the server's address, so their Sec-Fetch-Site is
  // not held against them.
  bool foreign(const httplib::Request& req, const OriginFields& fields) const {
    if (fields.origin && lower(*fields.origin) == kAppOrigin) return false;
    return (fields.origin && !origin_allowed(*fields.origin)) || fetched_by_other_site(req);
  }

  // The checks a request's head alone decides: its Host and Origin lines, and, when
  // `before_body`, whether its route takes the body it announces. Returns the head's Host and
  // Origin, or nothing after answering the refusal into `res` (closing the connection when
  // `before_body` and the request has a body, which is left unread).
  std::optional<OriginFields> admit_head(const httplib::Request& req, httplib::Response& res,
                                         bool before_body) const {
    try {
      // Host and Origin are read from the head as sent, not from the library's decoded view
      // (see request_head.h). A head malformed there answers 400, like a wrong Host: it is a
      // broken request, which no browser sends, rather than a page of another site.
      const std::string* head = current_request_head();
      OriginFields fields;
      if (!head) throw HttpError(400, "Invalid request head");
      if (const auto refused = read_origin_fields(*head, &fields)) throw HttpError(400, *refused);
      if (!host_allowed(fields.host)) throw HttpError(400, "Invalid host header");
      // Another site's change is refused before anything else is judged of it, its body first.
      if (before_body && changes_state(req.method) && foreign(req, fields))
        throw HttpError(403, "Origin not allowed");
      if (before_body) router.check_body_head(req);
      return fields;
    } catch (const HttpError& e) {
      answer_error(res, e.status(), e.detail());
      // A body left unread would be taken for the next request of the connection.
      if (before_body && announces_body(req)) HeadKeepingServer::close_after_answer();
      return std::nullopt;
    }
  }

  // Answers `req`, whose body, if its method has one, `reader` reads.
  void handle(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader* reader) {
    // A body the answer leaves unread (refused, or of a request no route takes) would be read
    // as the next request of the connection, which is therefore closed after the answer.
    bool body_read = false;
    const httplib::ContentReader tracked(
        [&](httplib::ContentReceiver receiver) {
          return body_read = (*reader)(std::move(receiver));
        },
        [&](httplib::MultipartContentHeader header, httplib::ContentReceiver receiver) {
          return body_read = (*reader)(std::move(header), std::move(receiver));
        });
    answer(req, res, reader ? &tracked : nullptr);
    if (HeadKeepingServer::body_stalled()) answer_error(res, 408, "request body came too slowly");
    if (announces_body(req) && !body_read) HeadKeepingServer::close_after_answer();
  }

  void answer(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader* reader) {
    const std::optional<OriginFields> fields = admit_head(req, res, false);
    if (!fields) return;
    const bool has_origin = fields->origin.has_value();
    const std::string origin = fields->origin.value_or("");
    const bool origin_ok = has_origin && origin_allowed(origin);
    if (origin_ok) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Allow-Credentials", "true");
      res.set_header("Vary", "Origin");
    }
    if (req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method")) {
      if (!origin_ok) return answer_error(res, 400, "Disallowed CORS origin");
      res.set_header("Access-Control-Allow-Methods",
                     "DELETE, GET, HEAD, OPTIONS, PATCH, POST, PUT");
      const std::string asked = req.get_header_value("Access-Control-Request-Headers");
      if (!asked.empty()) res.set_header("Access-Control-Allow-Headers", asked);
      res.set_header("Access-Control-Max-Age", "600");
      res.status = 200;
      res.set_content("OK", "text/plain; charset=utf-8");
      return;
    }
    // (Another site's changes were refused on the head.)
    const bool other_site = foreign(req, *fields);
    if (serve_static(req, res)) return;
    // Every API request is refused to another site's page, reads too: some reads call an AI
    // provider and spend the user's key, and the page needs no answer to make that happen.
    if (other_site) return answer_error(res, 403, "Origin not allowed");
    router.dispatch(req, res, reader);
  }
};

HttpServer::HttpServer(App& app) : impl_(std::make_unique<Impl>(app)) {
  httplib::Server& s = impl_->server;
  // Every answer starts with the headers of a non-page answer; static files replace them.
  s.set_default_headers(default_headers());
  // Bodies are read by the handlers (http.h), each within its route's bound.
  s.set_payload_max_length(kMaxUploadBytes);
  // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a second
  // server share the port instead of failing to start.
  s.set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // A request refused on its head alone is answered before its body is read.
  s.set_pre_routing_handler(
      [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        return impl->admit_head(req, res, true) ? httplib::Server::HandlerResponse::Unhandled
                                                : httplib::Server::HandlerResponse::Handled;
      });
  const auto handle = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->handle(req, res, nullptr);
  };
  // Methods with a body take it through a reader, so that the library never holds it whole.
  const auto handle_body = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& reader) {
    impl->handle(req, res, &reader);
  };
  s.Get(".*", handle);
  s.Post(".*", handle_body);
  s.Put(".*", handle_body);
  s.Patch(".*", handle_body);
  s.Delete(".*", handle_body);
  s.Options(".*", handle);
  s.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        std::string what = "unknown error";
        try {
          if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        get_logger("api").error(req.method + " " + req.path + " failed: " + what);
        answer_error(res, 500, "Internal Server Error");
      });
}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::bind() {
  HeadKeepingServer& server = impl_->server;
  return server.bind_to_port("127.0.0.1", impl_->app.config().port) &&
         server.set_backlog(static_cast<int>(connection_limits().max_connections));
}

bool HttpServer::listen() { return impl_->server.listen_after_bind(); }

void HttpServer::stop() {
  if (impl_->server.is_running()) impl_->server.stop();
}

}  // namespace feltwise::api

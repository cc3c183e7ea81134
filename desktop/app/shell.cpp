#include "app/shell.h"

#include <libsoup/soup.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "api/security_headers.h"
#include "app/app_log.h"

namespace feltwise::desktop {

namespace {

constexpr const char* kHandlerName = "feltwise";
constexpr std::string_view kHost = "app";

std::string media_type(const std::filesystem::path& file) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},    {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},      {".json", "application/json"}, {".map", "application/json"},
      {".svg", "image/svg+xml"}, {".png", "image/png"},         {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},  {".woff", "font/woff"},        {".txt", "text/plain"},
  };
  // extension() takes only the last suffix and the match is case sensitive: "app.min.js" gives
  // ".js", while "logo.PNG" falls to application/octet-stream.
  const std::string ext = file.extension().string();
  for (const auto& [suffix, type] : kTypes) {
    if (ext == suffix) return std::string(type);
  }
  return "application/octet-stream";
}

// The file of `web_dir` that the scheme's `path` ("/index.html", decoded) names, or nothing
// when it names none or leads out of the folder.
std::optional<std::filesystem::path> file_for(const std::filesystem::path& web_dir,
                                              std::string_view path) {
  std::string relative(path.empty() || path == "/" ? "/index.html" : path);
  // A decoded path may carry a NUL byte, which no file name can hold, so such a path names no
  // file.
  if (relative.find('\0') != std::string::npos) return std::nullopt;
  std::error_code ec;
  // The folder must exist and is resolved through its symlinks, so the prefix test below compares
  // real paths.
  const std::filesystem::path root = std::filesystem::canonical(web_dir, ec);
  if (ec) return std::nullopt;
  const std::filesystem::path file =
      std::filesystem::weakly_canonical(root / std::filesystem::path(relative).relative_path(), ec);
  if (ec) return std::nullopt;
  // The file must begin with every component of root. Example: root /opt/web and "/../etc/x" give
  // /opt/etc/x, which differs at "etc", so end stops before root's end and the request fails.
  const auto [end, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (end != root.end() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

void fail_request(WebKitURISchemeRequest* request, const std::string& why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

Shell::Shell(ShellOptions options, CommandHandler commands)
    : options_(std::move(options)), commands_(std::move(commands)) {
  policy_ = api::page_security_policy(api::server_origins(options_.server_port), api::kAppOrigin);

  context_ = webkit_web_context_new();
  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &Shell::serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // The scheme's pages count as secure origins, and its resources may take part in CORS requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  // The pages read their language from the system's; the C locale names none they know.
  std::string_view locale = g_get_language_names()[0];
  // Drops the codeset and modifier: "C.UTF-8" becomes "C" and gets en-US, while "de_DE.UTF-8@euro"
  // becomes "de_DE" and is left to WebKit's default.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") {
    const char* const english[] = {"en-US", nullptr};
    webkit_web_context_set_preferred_languages(context_, english);
  }

  content_ = webkit_user_content_manager_new();
  // Dumping the URL as JSON quotes and escapes it into a valid string literal. Injecting it at
  // document start in every frame sets it before any page script runs.
  const std::string script =
      "window.feltwiseServer = " + nlohmann::json(options_.server_url).dump() + ";";
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, user_script);
  webkit_user_script_unref(user_script);
  g_signal_connect(content_, "script-message-with-reply-received::feltwise",
                   G_CALLBACK(&Shell::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kHandlerName,
                                                                         nullptr);
}

Shell::~Shell() {
  // Disconnecting first keeps a late message from calling into a destroyed Shell.
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(content_);
  g_object_unref(context_);
}

WebKitWebView* Shell::new_view(bool transparent) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                            "user-content-manager", content_, nullptr));
  if (transparent) {
    const GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  return view;
}

void Shell::open_windows() {
  const auto page = [](std::string_view name) {
    return std::string(kScheme) + "://" + std::string(kHost) + "/" + std::string(name);
  };
  WebKitWebView* splash_view = new_view(true);
  windows_.splash = make_splash_window(splash_view);
  // Clearing the pointer on destroy keeps on_server_ready from destroying the splash a second
  // time.
  g_signal_connect(windows_.splash, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<Shell*>(self)->windows_.splash = nullptr;
                   }),
                   this);
  webkit_web_view_load_uri(splash_view, page("splash.html").c_str());

  windows_.main_view = new_view(false);
  windows_.main = make_main_window(windows_.main_view);
  g_signal_connect(windows_.main, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<Shell*>(self);
                     // The pointers are cleared before on_main_closed runs, so that callback and
                     // anything after it see no main window.
                     shell->windows_.main = nullptr;
                     shell->windows_.main_view = nullptr;
                     if (shell->on_main_closed) shell->on_main_closed();
                   }),
                   this);
  webkit_web_view_load_uri(windows_.main_view, page("index.html").c_str());

  windows_.overlay_view = new_view(true);
  windows_.overlay = make_overlay_window(windows_.overlay_view);
  // Realized here so the overlay already has an X window when OverlayPlatform reads its id.
  gtk_widget_realize(GTK_WIDGET(windows_.overlay));
  g_signal_connect(windows_.overlay, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                     log_info("overlay mapped");
                     return FALSE;
                   }),
                   nullptr);
  webkit_web_view_load_uri(windows_.overlay_view, page("hud-overlay.html").c_str());

  // Only the splash is shown: the main window waits for on_server_ready, and the overlay stays
  // hidden.
  gtk_widget_show(GTK_WIDGET(windows_.splash));
}

void Shell::on_server_ready() {
  if (ready_) return;
  ready_ = true;
  if (windows_.main) gtk_window_present(windows_.main);
  if (windows_.splash) gtk_widget_destroy(GTK_WIDGET(windows_.splash));
}

void Shell::serve(WebKitURISchemeRequest* request, gpointer self) {
  const Shell& shell = *static_cast<Shell*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return fail_request(request, "not a page of the app");
  const char* host = g_uri_get_host(parsed);
  // Only the host "app" is served; any other host, or none, fails as no such page.
  const bool own_host = host && std::string_view(host) == kHost;
  const std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  const auto file = own_host ? file_for(shell.options_.web_dir, path) : std::nullopt;
  if (!file) return fail_request(request, std::string("no such page: ") + uri);
  std::ifstream in(*file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // istreambuf_iterator leaves the stream's state alone, so this catches a file that failed to
  // open: failbit set and eofbit clear.
  if (!in.good() && !in.eof()) return fail_request(request, std::string("unreadable: ") + uri);

  const gsize size = content.size();
  // The GBytes owns a copy of the content and the stream holds its own reference, so both local
  // references can be dropped at once.
  GBytes* bytes = g_bytes_new_take(g_memdup2(content.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, media_type(*file).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace the response's own, its content type too.
  soup_message_headers_append(headers, "Content-Type", media_type(*file).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", shell.policy_.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

gboolean Shell::on_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Shell*>(self)->answer(message, reply);
  // TRUE tells WebKit that the message is handled and that answer gives the reply.
  return TRUE;
}

void Shell::answer(JSCValue* message, WebKitScriptMessageReply* reply) {
  nlohmann::json posted;
  if (char* text = jsc_value_to_json(message, 0)) {
    // Parsing without exceptions yields a discarded value on bad JSON, which then fails the object
    // test below.
    posted = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
  }
  if (!posted.is_object() || !posted.contains("cmd") || !posted["cmd"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "a command is posted as {cmd, args}");
    return;
  }
  const std::string name = posted["cmd"].get<std::string>();
  // A missing args becomes an empty object: {"cmd":"x"} calls the handler with ("x", {}).
  const nlohmann::json args = posted.value("args", nlohmann::json::object());
  const CommandResult result = commands_(name, args);
  if (!result.ok()) {
    webkit_script_message_reply_return_error_message(reply, result.error().c_str());
    return;
  }
  JSCValue* value =
      jsc_value_new_string(jsc_value_get_context(message), result.value().dump().c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

}  // namespace feltwise::desktop

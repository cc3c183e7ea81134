/*
 * Sends one chat request to an AI provider and returns its trimmed answer text. The provider, one
 * of three, is chosen from the model name's prefix. Its key comes from the environment or the key
 * file, and the models and base addresses are read from the environment once. answer_of builds the
 * turn list, shapes a JSON body in that provider's format and posts it through a libcurl handle
 * kept per thread. It then pulls the text out of the reply, or reports the cause through
 * AiFailure. Every failure goes to the logger and to a timestamped line in ai-errors.log, with the
 * key masked out first. chat is the entry point: it wraps answer_of and turns an empty answer with
 * no recorded cause into a bad-response failure.
 */
#include "ai/llm.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unordered_set>

#include "ai/key_file.h"
#include "base/json_text.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/utf8.h"

namespace feltwise {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Prepended to the request's system text by answer_of when the request is student-facing. It ends
// in a blank line so that text starts a paragraph of its own.
const std::string_view kVoiceText =
    "VOICE (applies to all your output): you are talking to someone who may be a COMPLETE "
    "BEGINNER. Use plain English. Avoid poker acronyms; if you must use one, spell it out and "
    "explain it in everyday words the first time \xE2\x80\x94 e.g. 'VPIP (how often you put money "
    "in before the flop)'. Use full seat names (Big Blind, Small Blind, Button, Cutoff, "
    "Middle/Early Position), not abbreviations. Translate every number into what it means and "
    "what to do about it. Be warm and encouraging, like a friendly coach beside them \xE2\x80\x94 "
    "never a wall of jargon and stats.\n\n";

namespace {

const Logger& logger() { return get_logger("llm"); }

// Appended to a provider's base address. A configured base has its trailing slashes stripped by
// checked_base_url, so the join does not double the slash.
constexpr std::string_view kAnthropicPath = "/v1/messages";
constexpr std::string_view kZaiPath = "/api/paas/v4/chat/completions";
constexpr std::string_view kXaiPath = "/v1/chat/completions";
// answer_of raises any kZai timeout to at least this.
constexpr std::chrono::milliseconds kZaiMinTimeout = std::chrono::seconds(60);
// The connection phase gets at most this, and never more than the whole timeout: a 5 s timeout
// connects within 5 s, a 30 s one within 10 s.
constexpr std::chrono::milliseconds kMaxConnectTimeout = std::chrono::seconds(10);
// For "glm-5" models answer_of raises a smaller max_tokens to this, e.g. 800 becomes 1500.
constexpr int kGlmReasoningFloor = 1500;
// 8 << 20 is 8,388,608 bytes. collect stops the transfer once the body would pass it.
constexpr size_t kMaxAnswerBytes = size_t{8} << 20;  // a larger answer is refused
constexpr size_t kMaxErrorMessageBytes = 300;        // of a provider's error text in the log

// How much of a provider's error text is masked before it is cut to kMaxErrorMessageBytes:
// masking the whole of an 8 MB answer is not needed to show its first 300 bytes.
constexpr size_t kMaskedPrefixBytes = 64 * 1024;

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_space(char c) {
  // A fixed set, so trimming does not depend on the locale.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// `text` cut to at most `limit` bytes without splitting a UTF-8 sequence, on one line.
std::string one_line(std::string_view text, size_t limit) {
  std::string out(utf8::first_bytes(text, limit));
  for (char& c : out) {
    // Line breaks become spaces so each error stays one line in the logger and in ai-errors.log.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

// ----- settings -----

// The value of `name` when it is set and not empty.
std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so VAR= falls back to the default.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Sets `model` from the variable `name` when it has a value; returns whether it had.
bool model_from_env(const char* name, std::string& model) {
  std::optional<std::string> value = env_value(name);
  if (value) model = std::move(*value);
  // The result becomes the *_chosen flag that model_for uses to decide whether the model may be
  // replaced.
  return value.has_value();
}

bool is_loopback_host(std::string_view host) {
  // Both the bare and the bracketed form of ::1 are accepted. Only "localhost" is compared
  // case-insensitively.
  return host == "127.0.0.1" || host == "::1" || host == "[::1]" || lower(host) == "localhost";
}

}  // namespace

std::optional<std::string> checked_base_url(std::string_view text) {
  struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
  };
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (url == nullptr) return std::nullopt;
  // curl needs a NUL-terminated string, which a string_view need not be.
  const std::string owned(text);
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // A part curl cannot give becomes nullopt, which for user, password, query and fragment is
  // exactly the accepted case. curl's copy is released with curl_free.
  auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK || value == nullptr) {
      return std::nullopt;
    }
    std::string out(value);
    curl_free(value);
    return out;
  };
  const auto scheme = part(CURLUPART_SCHEME);
  const auto host = part(CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_QUERY) ||
      part(CURLUPART_FRAGMENT)) {
    return std::nullopt;
  }
  const std::string s = lower(*scheme);
  if (s != "https" && !(s == "http" && is_loopback_host(*host))) return std::nullopt;
  std::string base = owned;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

namespace {

// The base address from `variable` when it is set and valid, else `fallback` (a warning names
// the variable, never its value, which may carry anything).
std::string base_url_from_env(const char* variable, const std::string& fallback) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return fallback;
  if (auto valid = checked_base_url(value)) return *valid;
  logger().warning(std::string(variable) +
                   " is not an https address (or http on a loopback host); using " + fallback);
  return fallback;
}

// ----- HTTP -----

void init_curl_once() {
  static std::once_flag once;
  // curl_global_init must run once, before any easy handle, and is not itself thread-safe, hence
  // call_once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The calling thread's reusable handle, so connections to a provider are kept alive.
CURL* thread_handle() {
  struct Handle {
    CURL* curl = nullptr;
    ~Handle() {
      if (curl != nullptr) curl_easy_cleanup(curl);
    }
  };
  thread_local Handle handle;
  // A failed curl_easy_init leaves the handle null, so the next call tries again. A reused handle
  // is reset so no option of the previous request carries over, while its open connections stay
  // cached.
  if (handle.curl == nullptr) {
    init_curl_once();
    handle.curl = curl_easy_init();
  } else {
    curl_easy_reset(handle.curl);
  }
  return handle.curl;
}

// status and body mean something only when code is CURLE_OK; too_large marks a transfer that
// collect cut off.
struct Response {
  CURLcode code = CURLE_OK;
  std::string error;  // curl's own message for `code`
  long status = 0;
  std::string body;
  bool too_large = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<Response*>(user);
  const size_t n = size * count;
  // Returning less than n makes curl abort with a write error. too_large is what tells that abort
  // apart from other failures. For example, 8,388,000 bytes held plus a 1,000-byte chunk is
  // refused.
  if (response->body.size() + n > kMaxAnswerBytes) {
    response->too_large = true;
    return 0;
  }
  response->body.append(data, n);
  return n;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    // A failed append leaves the earlier list in place.
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
  }
};

// POSTs `body` to `url` with `headers` within `timeout`. curl's error text names the failure
// and at most the host and port; it never holds request headers.
Response post(const std::string& url, const HeaderList& headers, const std::string& body,
              std::chrono::milliseconds timeout) {
  Response response;
  CURL* curl = thread_handle();
  if (curl == nullptr) {
    response.code = CURLE_FAILED_INIT;
    response.error = "cannot start the HTTP client";
    return response;
  }
  char error[CURL_ERROR_SIZE] = {};
  // curl reads a zero timeout as no limit at all, so a zero or negative timeout becomes 1 ms
  // instead.
  const long total_ms = std::max<long>(1, static_cast<long>(timeout.count()));
  const long connect_ms = std::min<long>(total_ms, static_cast<long>(kMaxConnectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Only http and https URLs are fetched.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Loopback addresses bypass any proxy set in the environment.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  // Needed in a threaded program so curl does not use signals for its timeouts.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // curl does not copy the body, so `body` must outlive curl_easy_perform, which it does as a
  // parameter.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  response.code = curl_easy_perform(curl);
  if (response.code != CURLE_OK) {
    // The error buffer can stay empty, so curl_easy_strerror supplies the text then.
    response.error = error[0] != '\0' ? std::string(error) : curl_easy_strerror(response.code);
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  }
  // The buffer dies with this frame; the handle must not keep pointing at it.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  return response;
}

bool is_timeout(CURLcode code) { return code == CURLE_OPERATION_TIMEDOUT; }

// The provider's own error text in an error body ({"error":{"message":…}}, {"error":…} or
// {"message":…}), or "".
std::string provider_error_message(const std::string& body) {
  // A parse failure gives a discarded value, which is not an object, so it yields "". The error
  // field is checked first, as a string and then through its "message"; only then is a top-level
  // "message" used.
  const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return "";
  if (const auto it = json.find("error"); it != json.end()) {
    if (it->is_string()) return it->get<std::string>();
    if (it->is_object()) {
      if (const auto m = it->find("message"); m != it->end() && m->is_string()) {
        return m->get<std::string>();
      }
    }
  }
  if (const auto m = json.find("message"); m != json.end() && m->is_string()) {
    return m->get<std::string>();
  }
  return "";
}

std::string count_text(const nlohmann::json& usage, const char* name) {
  if (!usage.is_object()) return "?";
  const auto it = usage.find(name);
  if (it == usage.end() || !it->is_number()) return "?";
  // dump writes the number as JSON, e.g. 1234; an absent or non-numeric count shows as "?".
  return it->dump();
}

// ----- the request of each provider -----

struct Call {
  Provider provider;
  std::string_view log_name;
  std::string url;
  std::string body;
  HeaderList headers;
  std::chrono::milliseconds timeout;
};

ordered_json turn_json(std::string_view role, std::string_view content) {
  // ordered_json keeps "role" ahead of "content" in the serialized body.
  ordered_json turn = ordered_json::object();
  turn["role"] = std::string(role);
  turn["content"] = std::string(content);
  return turn;
}

}  // namespace

Provider provider_of(std::string_view model) {
  // The prefix test ignores case, so "Claude-x" is kAnthropic and "GLM-5" is kZai. Any other name,
  // including "", goes to kXai.
  const std::string name = lower(model);
  if (name.starts_with("claude")) return Provider::kAnthropic;
  if (name.starts_with("glm")) return Provider::kZai;
  return Provider::kXai;
}

std::string_view key_variable(Provider provider) {
  switch (provider) {
    case Provider::kAnthropic:
      return "ANTHROPIC_API_KEY";
    case Provider::kZai:
      return "ZAI_API_KEY";
    case Provider::kXai:
      return "XAI_API_KEY";
  }
  // Reached only for a value outside the enumerators; such a value is treated as kXai.
  return "XAI_API_KEY";
}

std::string_view provider_name(Provider provider) {
  switch (provider) {
    case Provider::kAnthropic:
      return "Anthropic";
    case Provider::kZai:
      return "Z.AI";
    case Provider::kXai:
      return "xAI";
  }
  return "xAI";
}

const LlmSettings& llm_settings() {
  // Built on the first call with thread-safe static initialisation. Environment changes after that
  // are not seen. The coach model has no chosen flag because model_for never replaces it.
  static const LlmSettings settings = [] {
    LlmSettings s;
    s.summary_model_chosen = model_from_env("FELTWISE_SUMMARY_MODEL", s.summary_model);
    model_from_env("FELTWISE_COACH_MODEL", s.coach_model);
    s.chat_model_chosen = model_from_env("FELTWISE_CHAT_MODEL", s.chat_model);
    s.anthropic_base_url = base_url_from_env("FELTWISE_ANTHROPIC_BASE_URL", s.anthropic_base_url);
    s.zai_base_url = base_url_from_env("FELTWISE_ZAI_BASE_URL", s.zai_base_url);
    s.xai_base_url = base_url_from_env("FELTWISE_XAI_BASE_URL", s.xai_base_url);
    return s;
  }();
  return settings;
}

const std::string& coach_model() { return llm_settings().coach_model; }
const std::string& chat_model() { return llm_settings().chat_model; }

fs::path ai_error_log_path() { return data_folder() / "ai-errors.log"; }

namespace {

// api_key may read the key file, so this can throw std::system_error.
bool has_key(std::string_view model) { return !api_key(key_variable(provider_of(model))).empty(); }

}  // namespace

// Only kPlayerRead and kPlayerChat have models of their own; every other text uses the coach
// model. The own model is kept when it was chosen through the environment, when its provider has a
// key, or when the coach model has no key either. Example: an unchosen summary model without a
// key, and a coach model with one, gives the coach model.
std::string model_for(AiText text) {
  const LlmSettings& s = llm_settings();
  const bool read = text == AiText::kPlayerRead;
  if (!read && text != AiText::kPlayerChat) return s.coach_model;
  const std::string& own = read ? s.summary_model : s.chat_model;
  const bool chosen = read ? s.summary_model_chosen : s.chat_model_chosen;
  if (chosen || has_key(own) || !has_key(s.coach_model)) return own;
  // Slot 0 is the player read and slot 1 the player chat. exchange lets only the first caller of
  // each kind log, even across threads.
  static std::atomic<bool> logged[2];
  if (!logged[read ? 0 : 1].exchange(true)) {
    logger().warning("no " + std::string(key_variable(provider_of(own))) + " for the " +
                     (read ? "summary model " : "chat model ") + own + "; the " +
                     (read ? "player read" : "player chat") + " uses the coach model " +
                     s.coach_model + " instead");
  }
  return s.coach_model;
}

// The environment wins over the key file. The file is read again on each call, so a key added to
// it is picked up without a restart.
std::string api_key(std::string_view variable) {
  const std::string name(variable);
  if (const char* value = std::getenv(name.c_str()); value != nullptr && *value != '\0') {
    return value;
  }
  return read_key_file(data_folder() / ".env", variable);
}

// Example with a run of 4 and the secret "abcdef": the windows are abcd, bcde and cdef, and
// "zzbcdexx" becomes "zz***xx". A window starting exactly at masked_end joins the current stretch.
// Fragments of the secret shorter than the run are not masked, and an empty secret leaves the text
// unchanged.
std::string mask_secret(std::string_view text, std::string_view secret) {
  const size_t run = std::min(secret.size(), kMinMaskedRun);
  if (run == 0 || text.size() < run) return std::string(text);
  // Every window of `run` bytes of the secret; a window of the text found among them starts a
  // masked stretch, and overlapping or touching stretches join.
  std::unordered_set<std::string_view> windows;
  for (size_t i = 0; i + run <= secret.size(); ++i) windows.insert(secret.substr(i, run));
  std::string out;
  size_t copied = 0;      // text before this is in `out`
  size_t masked_end = 0;  // end of the stretch being masked, 0 when none
  for (size_t i = 0; i + run <= text.size(); ++i) {
    if (!windows.contains(text.substr(i, run))) continue;
    if (masked_end == 0 || i > masked_end) {
      out.append(text.substr(copied, i - copied));
      out += "***";
    }
    masked_end = i + run;
    copied = masked_end;
  }
  out.append(text.substr(copied));
  return out;
}

void log_ai_error(std::string_view provider_log_name, std::string_view kind,
                  std::string_view detail) {
  std::string message = std::string(provider_log_name) + ": " + std::string(kind);
  // The detail is cut to 1,200 bytes.
  if (!detail.empty()) message += " \xE2\x80\x94 " + one_line(detail, 4 * kMaxErrorMessageBytes);
  logger().warning("AI error: " + message);

  char stamp[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Without a timestamp only the file line is skipped; the logger already has the message.
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0) {
    logger().warning("AI error log: cannot read the local time");
    return;
  }
  const std::string line = std::string(stamp) + "  " + message + "\n";

  static std::mutex mu;  // one append at a time, so lines never interleave
  std::lock_guard lock(mu);
  const fs::path path = ai_error_log_path();
  std::error_code ec;
  // A failure here is ignored; the open below then fails and is logged.
  fs::create_directories(path.parent_path(), ec);
  // 0600 applies only when the file is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    logger().warning("AI error log " + path.string() +
                     " cannot be opened: " + std::generic_category().message(errno));
    return;
  }
  ssize_t written = -1;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // A write that stores fewer bytes than the line, or none, is logged as a failure.
  if (written != static_cast<ssize_t>(line.size())) {
    logger().warning("AI error log " + path.string() + " cannot be written" +
                     (written < 0 ? ": " + std::generic_category().message(errno) : ""));
  }
  ::close(fd);
}

namespace {

// The answer of `request`, or "" with the cause in `why` (which an empty answer may leave at
// kNone); see chat.
std::string answer_of(const ChatRequest& request, AiFailure& why) {
  using Kind = AiFailure::Kind;
  // 1-2. The system text and the turns.
  const std::string system =
      request.student_facing ? std::string(kVoiceText) + request.system : request.system;
  // The system turn comes first. Only user and assistant history turns with content are kept, so
  // "system" turns and empty answers in the history are dropped. The current message is always
  // last.
  std::vector<Turn> turns;
  turns.push_back({"system", system});
  for (const Turn& turn : request.history) {
    if ((turn.role == "user" || turn.role == "assistant") && !turn.content.empty()) {
      turns.push_back({turn.role, turn.content});
    }
  }
  turns.push_back({"user", request.message});

  // 3-4. The provider and its key.
  const Provider provider = provider_of(request.model);
  // This is outside the try below, so an unreadable key file makes chat throw.
  const std::string key = api_key(key_variable(provider));  // may throw: unreadable key file
  if (key.empty()) {
    switch (provider) {
      case Provider::kAnthropic:
        logger().warning("no ANTHROPIC_API_KEY — skipping Claude call");
        break;
      case Provider::kZai:
        logger().warning("no ZAI_API_KEY — skipping GLM call");
        break;
      case Provider::kXai:
        logger().warning("no XAI_API_KEY — skipping AI call");
        break;
    }
    why.kind = Kind::kNoKey;
    return "";
  }

  // kZai and kXai share one log name.
  const std::string_view log_name = provider == Provider::kAnthropic ? "anthropic" : "direct_llm";
  try {
    // 5-6. The request.
    const LlmSettings& settings = llm_settings();
    int max_tokens = request.max_tokens;
    std::chrono::milliseconds timeout = request.timeout;
    HeaderList headers;
    ordered_json body = ordered_json::object();
    std::string url;
    if (provider == Provider::kAnthropic) {
      url = settings.anthropic_base_url + std::string(kAnthropicPath);
      headers.add("x-api-key: " + key);
      headers.add("anthropic-version: 2023-06-01");
      std::string system_text;
      ordered_json messages = ordered_json::array();
      for (const Turn& turn : turns) {
        if (turn.role == "system") {
          system_text = turn.content;  // the last system turn wins
        } else {
          messages.push_back(turn_json(turn.role, turn.content));
        }
      }
      body["model"] = request.model;
      body["max_tokens"] = max_tokens;
      body["temperature"] = request.temperature;
      // Anthropic takes the system text as a field of its own, not as a turn.
      body["system"] = system_text;
      body["messages"] = std::move(messages);
    } else {
      if (provider == Provider::kZai) {
        url = settings.zai_base_url + std::string(kZaiPath);
        // This prefix test is case-sensitive, unlike provider_of.
        if (request.model.starts_with("glm-5") && max_tokens < kGlmReasoningFloor) {
          logger().info("GLM max_tokens raised " + std::to_string(max_tokens) + " \xE2\x86\x92 " +
                        std::to_string(kGlmReasoningFloor) + " (reasoning model floor)");
          max_tokens = kGlmReasoningFloor;
        }
        timeout = std::max(timeout, kZaiMinTimeout);
      } else {
        url = settings.xai_base_url + std::string(kXaiPath);
      }
      headers.add("Authorization: Bearer " + key);
      ordered_json messages = ordered_json::array();
      for (const Turn& turn : turns) messages.push_back(turn_json(turn.role, turn.content));
      body["model"] = request.model;
      body["messages"] = std::move(messages);
      body["max_tokens"] = max_tokens;
      body["temperature"] = request.temperature;
    }
    headers.add("Content-Type: application/json");
    headers.add("Expect:");  // no 100-continue round trip for larger bodies

    // 7. Send and read the answer.
    const Response response = post(url, headers, dump_json(body), timeout);
    // Every logged detail has the key masked first. The cause is recorded in why, and the caller
    // gets "".
    auto fail = [&](Kind kind, std::string_view log_kind, const std::string& detail) {
      why.kind = kind;
      log_ai_error(log_name, log_kind, mask_secret(detail, key));
      return std::string();
    };
    if (response.code != CURLE_OK) {
      // An oversized answer surfaces as a curl error because collect stopped the transfer.
      if (response.too_large) {
        return fail(Kind::kBadResponse, "bad_response", "answer larger than 8 MB");
      }
      if (is_timeout(response.code)) return fail(Kind::kTimeout, "timeout", response.error);
      return fail(Kind::kConnectionError, "connection_error", response.error);
    }
    if (response.status < 200 || response.status >= 300) {
      // Masked before it is cut: a key cut in two would otherwise show all but its last bytes.
      const std::string full = provider_error_message(response.body);
      // The first 64 KiB are masked, then cut to 300 bytes on one line.
      const std::string message =
          one_line(mask_secret(std::string_view(full).substr(0, kMaskedPrefixBytes), key),
                   kMaxErrorMessageBytes);
      // http_status is set only for a non-2xx reply.
      why.http_status = response.status;
      return fail(
          Kind::kHttpError, "http_error",
          "HTTP " + std::to_string(response.status) + (message.empty() ? "" : ": " + message));
    }
    const auto answer = nlohmann::json::parse(response.body, nullptr, /*allow_exceptions=*/false);
    if (answer.is_discarded()) {
      return fail(Kind::kBadResponse, "bad_response", "answer is not JSON");
    }

    // A reply without "usage" logs "?" for each count.
    const nlohmann::json usage =
        answer.is_object() ? answer.value("usage", nlohmann::json()) : nlohmann::json();
    if (provider == Provider::kAnthropic) {
      logger().info("LLM " + request.model + " tokens: input=" + count_text(usage, "input_tokens") +
                    " output=" + count_text(usage, "output_tokens"));
      // Only the first content block's "text" is used. When it is missing, "" comes back with no
      // cause set, and chat records kBadResponse.
      const auto content = answer.is_object() ? answer.find("content") : answer.end();
      if (!answer.is_object() || content == answer.end() || !content->is_array() ||
          content->empty()) {
        log_ai_error("anthropic", "empty_content", "no text in response");
        return "";
      }
      const auto& first = content->front();
      if (!first.is_object()) return "";
      const auto text = first.find("text");
      if (text == first.end() || !text->is_string()) return "";
      return std::string(trim(text->get_ref<const std::string&>()));
    }
    logger().info("LLM " + request.model + " tokens: prompt=" + count_text(usage, "prompt_tokens") +
                  " completion=" + count_text(usage, "completion_tokens") +
                  " total=" + count_text(usage, "total_tokens"));
    // Expects choices[0].message.content as a string; anything else is a bad response.
    const nlohmann::json* content = nullptr;
    if (answer.is_object()) {
      const auto choices = answer.find("choices");
      if (choices != answer.end() && choices->is_array() && !choices->empty() &&
          choices->front().is_object()) {
        const auto message = choices->front().find("message");
        if (message != choices->front().end() && message->is_object()) {
          const auto found = message->find("content");
          if (found != message->end() && found->is_string()) content = &*found;
        }
      }
    }
    if (content == nullptr)
      return fail(Kind::kBadResponse, "bad_response",
                  "no choices[0].message.content in the answer");
    return std::string(trim(content->get_ref<const std::string&>()));
  } catch (const std::exception& e) {
    why.kind = Kind::kError;
    log_ai_error(log_name, "error", mask_secret(e.what(), key));
    return "";
  }
}

}  // namespace

// An empty answer always counts as a failure: without a cause from answer_of it becomes
// kBadResponse, so a reply that trims to nothing fails too. The model is recorded only on failure,
// and a null `why` drops the cause.
std::string chat(const ChatRequest& request, AiFailure* why) {
  AiFailure failure;
  std::string text = answer_of(request, failure);
  if (text.empty() && !failure.failed()) failure.kind = AiFailure::Kind::kBadResponse;
  if (failure.failed()) failure.model = request.model;
  if (why != nullptr) *why = std::move(failure);
  return text;
}

}  // namespace feltwise

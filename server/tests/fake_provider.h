// fake_provider: a scripted stand-in for the language-model services, for tests of the AI
// gateway and of the texts built on it.
//
// A real HTTP server on 127.0.0.1 (a free port chosen by the system) serving the three
// providers' paths:
//   POST /v1/messages                    (Anthropic form)
//   POST /api/paas/v4/chat/completions   (Z.AI form)
//   POST /v1/chat/completions            (xAI form)
// Every request (any path) is recorded with its path, headers, raw body and parsed body. The
// reply comes from the queue of scripted replies when it is not empty, else from the handler
// set with `set_handler`, else it is a well-formed answer of the path's format with the text
// kDefaultText. Unknown paths answer 404. A reply may be delayed (to provoke client
// time-outs); a delay ends early when the script is reset or the server stops.
//
// The gateway reads its base addresses once per process, so a test program uses a single
// server: `shared_fake_provider()` starts it on first use and points FELTWISE_ANTHROPIC_BASE_URL,
// FELTWISE_ZAI_BASE_URL and FELTWISE_XAI_BASE_URL at it. Call it before the gateway's settings
// are first read (e.g. from a static initialiser or a gtest Environment) and `reset()` it at the
// start of each test. `set_listening(false)` closes the port (connection refused) while keeping
// the address, so the gateway's fixed base address still points here afterwards.
//
// Threading: every member may be called from any thread; the server's own threads run the
// scripted handler.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace feltwise::fake {

inline constexpr std::string_view kAnthropicPath = "/v1/messages";
inline constexpr std::string_view kZaiPath = "/api/paas/v4/chat/completions";
inline constexpr std::string_view kXaiPath = "/v1/chat/completions";
// The answer text of the default reply.
inline constexpr std::string_view kDefaultText = "fake answer";

// One request the server received.
struct FakeRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;                                          // the raw body text
  nlohmann::ordered_json json;  // the parsed body in its key order; null when not JSON

  // The value of header `name` (case ignored), or nullopt.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < key.size() && same; ++i) {
        same = std::tolower(static_cast<unsigned char>(key[i])) ==
               std::tolower(static_cast<unsigned char>(name[i]));
      }
      if (same) return value;
    }
    return std::nullopt;
  }
};

// One scripted reply.
struct FakeReply {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};  // waited before answering
  std::string content_type = "application/json";
};

// A well-formed Anthropic answer whose content[0].text is `text`; usage counts below zero are
// left out of `usage`.
inline std::string anthropic_answer(std::string_view text, int input_tokens = 12,
                                    int output_tokens = 34) {
  nlohmann::ordered_json usage = nlohmann::ordered_json::object();
  if (input_tokens >= 0) usage["input_tokens"] = input_tokens;
  if (output_tokens >= 0) usage["output_tokens"] = output_tokens;
  nlohmann::ordered_json answer = {
      {"id", "msg_fake"},
      {"type", "message"},
      {"role", "assistant"},
      {"model", "claude-fake"},
      {"content", nlohmann::ordered_json::array({{{"type", "text"}, {"text", std::string(text)}}})},
      {"stop_reason", "end_turn"},
      {"usage", usage}};
  return answer.dump();
}

// A well-formed Z.AI / xAI answer whose choices[0].message.content is `text`; usage counts
// below zero are left out of `usage`.
inline std::string chat_completion_answer(std::string_view text, int prompt_tokens = 12,
                                          int completion_tokens = 34, int total_tokens = 46) {
  nlohmann::ordered_json usage = nlohmann::ordered_json::object();
  if (prompt_tokens >= 0) usage["prompt_tokens"] = prompt_tokens;
  if (completion_tokens >= 0) usage["completion_tokens"] = completion_tokens;
  if (total_tokens >= 0) usage["total_tokens"] = total_tokens;
  nlohmann::ordered_json answer = {
      {"id", "chatcmpl-fake"},
      {"object", "chat.completion"},
      {"model", "fake"},
      {"choices", nlohmann::ordered_json::array(
                      {{{"index", 0},
                        {"message", {{"role", "assistant"}, {"content", std::string(text)}}},
                        {"finish_reason", "stop"}}})},
      {"usage", usage}};
  return answer.dump();
}

// An Anthropic error body: {"type":"error","error":{"type":…,"message":…}}.
inline std::string anthropic_error(std::string_view type, std::string_view message) {
  nlohmann::ordered_json body = {
      {"type", "error"},
      {"error", {{"type", std::string(type)}, {"message", std::string(message)}}}};
  return body.dump();
}

// A Z.AI / xAI error body: {"error":{"message":…,"type":…}}.
inline std::string chat_completion_error(std::string_view message,
                                         std::string_view type = "invalid_request_error") {
  nlohmann::ordered_json body = {
      {"error", {{"message", std::string(message)}, {"type", std::string(type)}}}};
  return body.dump();
}

// The well-formed answer with `text` in the format of the provider behind `path` (Anthropic's
// for kAnthropicPath, else the chat-completion form).
inline std::string answer_for_path(std::string_view path, std::string_view text) {
  return path == kAnthropicPath ? anthropic_answer(text) : chat_completion_answer(text);
}

class FakeProvider {
 public:
  using Handler = std::function<FakeReply(const FakeRequest&)>;

  // Binds a free loopback port and starts serving; throws std::runtime_error when it cannot.
  FakeProvider() { start(0); }
  ~FakeProvider() { stop(); }
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT".
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Forgets the recorded requests, the queued replies and the handler, ends pending delays and
  // opens the port again if it was closed.
  void reset() {
    {
      std::lock_guard lock(mu_);
      requests_.clear();
      queue_.clear();
      handler_ = nullptr;
      ++generation_;
    }
    changed_.notify_all();
    set_listening(true);
  }

  // Queues `reply` for the next request that finds the queue non-empty.
  void push(FakeReply reply) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(reply));
  }
  // Decides the reply of every request that finds the queue empty.
  void set_handler(Handler handler) {
    std::lock_guard lock(mu_);
    handler_ = std::move(handler);
  }

  // Every request received since the last reset, in arrival order.
  std::vector<FakeRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  size_t request_count() const {
    std::lock_guard lock(mu_);
    return requests_.size();
  }
  // The last request received; fails (throws std::logic_error) when there is none.
  FakeRequest last_request() const {
    std::lock_guard lock(mu_);
    if (requests_.empty()) throw std::logic_error("fake provider received no request");
    return requests_.back();
  }
  // Waits until at least `count` requests have arrived or `deadline` passed; true when they did.
  bool wait_for_requests(size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, deadline, [&] { return requests_.size() >= count; });
  }

  // Closes (false) or reopens (true) the port; a closed port refuses connections.
  void set_listening(bool on) {
    std::lock_guard lock(life_mu_);
    if (on == (server_ != nullptr)) return;
    if (on) {
      start_locked(port_);
    } else {
      stop_locked();
    }
  }

 private:
  void start(int port) {
    std::lock_guard lock(life_mu_);
    start_locked(port);
  }
  void stop() {
    std::lock_guard lock(life_mu_);
    stop_locked();
  }

  void start_locked(int port) {
    auto server = std::make_unique<httplib::Server>();
    // One request per connection, so stopping never waits on an idle kept-alive connection.
    server->set_keep_alive_max_count(1);
    server->Post(".*",
                 [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    server->Get(".*",
                [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    if (port == 0) {
      port = server->bind_to_any_port("127.0.0.1");
      if (port <= 0) throw std::runtime_error("fake provider: no free loopback port");
    } else if (!server->bind_to_port("127.0.0.1", port)) {
      throw std::runtime_error("fake provider: cannot bind port " + std::to_string(port));
    }
    port_ = port;
    {
      std::lock_guard lock(mu_);
      stopping_ = false;
    }
    httplib::Server* raw = server.get();
    thread_ = std::thread([raw] { raw->listen_after_bind(); });
    // The socket already accepts connections (the kernel queues them); wait for the loop anyway
    // so stop() never races the start.
    for (int i = 0; i < 5000 && !raw->is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_ = std::move(server);
  }

  void stop_locked() {
    if (server_ == nullptr) return;
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    FakeRequest got;
    got.method = req.method;
    got.path = req.path;
    for (const auto& [key, value] : req.headers) got.headers.emplace_back(key, value);
    got.body = req.body;
    got.json = nlohmann::ordered_json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (got.json.is_discarded()) got.json = nullptr;

    const bool known = got.path == kAnthropicPath || got.path == kZaiPath || got.path == kXaiPath;
    FakeReply reply;
    uint64_t generation = 0;
    {
      std::unique_lock lock(mu_);
      requests_.push_back(got);
      generation = generation_;
      if (!queue_.empty()) {
        reply = std::move(queue_.front());
        queue_.pop_front();
      } else if (handler_) {
        Handler handler = handler_;
        lock.unlock();
        reply = handler(got);
      } else if (known) {
        reply.body = answer_for_path(got.path, kDefaultText);
      } else {
        reply.status = 404;
        reply.body = R"({"error":{"message":"no such path"}})";
      }
    }
    changed_.notify_all();
    if (reply.delay.count() > 0) {
      std::unique_lock lock(mu_);
      changed_.wait_for(lock, reply.delay, [&] { return stopping_ || generation_ != generation; });
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type.c_str());
  }

  mutable std::mutex mu_;  // guards the script, the records and the flags below
  mutable std::condition_variable changed_;
  std::vector<FakeRequest> requests_;
  std::deque<FakeReply> queue_;
  Handler handler_;
  uint64_t generation_ = 0;
  bool stopping_ = false;

  std::mutex life_mu_;  // guards starting and stopping
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// The test program's one fake provider, started on first use with the gateway's three base
// addresses pointed at it (overwriting any value in the environment).
inline FakeProvider& shared_fake_provider() {
  static FakeProvider provider;
  static const bool pointed = [] {
    const std::string url = provider.base_url();
    ::setenv("FELTWISE_ANTHROPIC_BASE_URL", url.c_str(), 1);
    ::setenv("FELTWISE_ZAI_BASE_URL", url.c_str(), 1);
    ::setenv("FELTWISE_XAI_BASE_URL", url.c_str(), 1);
    return true;
  }();
  (void)pointed;
  return provider;
}

// A test program's environment for AI texts: a fresh HOME without a key file (removed at the
// end), no key or model variables, and the shared fake provider started, once, before any test
// reads the gateway's settings. Register it with
// `::testing::AddGlobalTestEnvironment(new fake::AiTestEnvironment("name"))` (gtest owns it).
class AiTestEnvironment : public ::testing::Environment {
 public:
  explicit AiTestEnvironment(std::string name) : name_(std::move(name)) {}
  void SetUp() override {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / ("feltwise-" + name_ + "-XXXXXX")).string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
    for (const char* variable :
         {"ZAI_API_KEY", "ANTHROPIC_API_KEY", "XAI_API_KEY", "FELTWISE_SUMMARY_MODEL",
          "FELTWISE_COACH_MODEL", "FELTWISE_CHAT_MODEL"})
      ::unsetenv(variable);
    shared_fake_provider();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

 private:
  std::string name_;
  std::filesystem::path home_;
};

// The base of a test of AI texts: each test starts and ends with the shared fake provider reset
// and without a key file; `write_key_file` gives it one.
class AiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake().reset();
    std::error_code ignored;
    std::filesystem::remove_all(key_dir(), ignored);
  }
  void TearDown() override { fake().reset(); }

  static FakeProvider& fake() { return shared_fake_provider(); }
  // The user's data folder under the test program's HOME, where the key file lives.
  static std::filesystem::path key_dir() {
    return std::filesystem::path(std::getenv("HOME")) / ".feltwise";
  }
  // Writes the key file with `text`.
  static void write_key_file(std::string_view text) {
    std::filesystem::create_directories(key_dir());
    std::ofstream(key_dir() / ".env", std::ios::binary) << text;
  }
  // The whole AI error log, "" when there is none.
  static std::string error_log() {
    std::ifstream in(key_dir() / "ai-errors.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

}  // namespace feltwise::fake

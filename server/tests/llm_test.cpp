// Tests of the AI gateway against the fake provider server on loopback, with a private HOME
// per test for the key file and the AI error log.
#include "ai/llm.h"
#include "ai/key_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "fake_provider.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using fake::FakeReply;
using fake::FakeRequest;
using namespace std::chrono_literals;

fake::FakeProvider& provider() { return fake::shared_fake_provider(); }

// Before any test reads the settings: the one fake server, INFO logging, and the xAI base
// address given with a trailing "/" (the gateway trims it).
const bool kPrepared = [] {
  const std::string url = provider().base_url();
  ::setenv("FELTWISE_XAI_BASE_URL", (url + "/").c_str(), 1);
  ::setenv("FELTWISE_LOG_LEVEL", "INFO", 1);
  return true;
}();

constexpr const char* kKeyVariables[] = {"ANTHROPIC_API_KEY", "ZAI_API_KEY", "XAI_API_KEY"};

// The AI error log line: local date and time, two spaces, then the message.
const std::regex kErrorLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  [a-z_]+: [a-z_]+( — .+)?)");

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LlmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kPrepared);
    provider().reset();
    std::string pattern = (fs::temp_directory_path() / "llm-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
    for (const char* name : kKeyVariables) ::unsetenv(name);
  }
  void TearDown() override {
    provider().reset();
    for (const char* name : kKeyVariables) ::unsetenv(name);
    std::error_code ec;
    fs::permissions(home_ / ".feltwise" / ".env", fs::perms::owner_all, ec);
    fs::remove_all(home_, ec);
  }

  static void set_keys() {
    ::setenv("ANTHROPIC_API_KEY", "test-anthropic-key", 1);
    ::setenv("ZAI_API_KEY", "test-zai-key", 1);
    ::setenv("XAI_API_KEY", "test-xai-key", 1);
  }
  void write_key_file(const std::string& text) {
    fs::create_directories(home_ / ".feltwise");
    std::ofstream(home_ / ".feltwise" / ".env", std::ios::binary) << text;
  }
  std::string error_log() const { return read_file(home_ / ".feltwise" / "ai-errors.log"); }
  std::string last_error_line() const {
    const auto lines = lines_of(error_log());
    return lines.empty() ? "" : lines.back();
  }

  static ChatRequest request(std::string model) {
    ChatRequest r;
    r.model = std::move(model);
    r.system = "Be brief.";
    r.message = "Hi";
    return r;
  }

  fs::path home_;
};

TEST_F(LlmTest, RoutesByModelNameIgnoringCase) {
  set_keys();
  struct Case {
    std::string model;
    Provider provider;
    std::string_view path;
    std::string key_header;
  };
  const Case cases[] = {
      {"Claude-Haiku", Provider::kAnthropic, fake::kAnthropicPath, "test-anthropic-key"},
      {"claude-haiku-4-5", Provider::kAnthropic, fake::kAnthropicPath, "test-anthropic-key"},
      {"GLM-4", Provider::kZai, fake::kZaiPath, "Bearer test-zai-key"},
      {"glm-5.2", Provider::kZai, fake::kZaiPath, "Bearer test-zai-key"},
      {"grok-4", Provider::kXai, fake::kXaiPath, "Bearer test-xai-key"},
      {"foo", Provider::kXai, fake::kXaiPath, "Bearer test-xai-key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    provider().reset();
    EXPECT_EQ(provider_of(c.model), c.provider);
    AiFailure why{AiFailure::Kind::kError, "stale"};
    EXPECT_EQ(chat(request(c.model), &why), fake::kDefaultText);
    EXPECT_EQ(why, AiFailure()) << "an answer has no cause to give";
    ASSERT_EQ(provider().request_count(), 1u);
    const FakeRequest got = provider().last_request();
    EXPECT_EQ(got.path, c.path);
    const bool anthropic = c.provider == Provider::kAnthropic;
    EXPECT_EQ(got.header(anthropic ? "x-api-key" : "Authorization"), c.key_header);
  }
  EXPECT_EQ(key_variable(Provider::kAnthropic), "ANTHROPIC_API_KEY");
  EXPECT_EQ(key_variable(Provider::kZai), "ZAI_API_KEY");
  EXPECT_EQ(key_variable(Provider::kXai), "XAI_API_KEY");
}

TEST_F(LlmTest, SettingsComeFromTheEnvironmentWithTrailingSlashTrimmed) {
  const LlmSettings& s = llm_settings();
  EXPECT_EQ(s.anthropic_base_url, provider().base_url());
  EXPECT_EQ(s.zai_base_url, provider().base_url());
  EXPECT_EQ(s.xai_base_url, provider().base_url());
  EXPECT_EQ(&coach_model(), &s.coach_model);
  EXPECT_EQ(&chat_model(), &s.chat_model);
}

TEST_F(LlmTest, BaseAddressCheck) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"https://api.example.com", "https://api.example.com"},
      {"https://api.example.com/", "https://api.example.com"},
      {"https://proxy.example.com:8443/llm//", "https://proxy.example.com:8443/llm"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://localhost:9/", "http://localhost:9"},
      {"http://[::1]:9", "http://[::1]:9"},
      {"http://example.com", std::nullopt},
      {"http://127.0.0.1.example.com", std::nullopt},
      {"http://localhost@example.com", std::nullopt},
      {"https://user:secret@api.example.com", std::nullopt},
      {"https://api.example.com/?q=1", std::nullopt},
      {"ftp://127.0.0.1", std::nullopt},
      {"api.example.com", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(checked_base_url(text), want) << text;
}

TEST_F(LlmTest, AnthropicRequestCarriesSystemSeparatelyAndFiltersHistory) {
  set_keys();
  ChatRequest r = request("claude-haiku-4-5");
  r.student_facing = false;
  r.max_tokens = 321;
  r.temperature = 0.7;
  r.history = {{"user", "u1"}, {"system", "old system"}, {"assistant", "a1"}, {"tool", "t1"},
               {"user", ""},   {"assistant", "a2"}};
  EXPECT_EQ(chat(r), fake::kDefaultText);
  const FakeRequest got = provider().last_request();
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(
      got.body,
      R"({"model":"claude-haiku-4-5","max_tokens":321,"temperature":0.7,"system":"Be brief.",)"
      R"("messages":[{"role":"user","content":"u1"},{"role":"assistant","content":"a1"},)"
      R"({"role":"assistant","content":"a2"},{"role":"user","content":"Hi"}]})");
  EXPECT_EQ(got.header("x-api-key"), "test-anthropic-key");
  EXPECT_EQ(got.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(got.header("Content-Type"), "application/json");
  EXPECT_EQ(got.header("Authorization"), std::nullopt);
}

TEST_F(LlmTest, ChatCompletionRequestsCarryAllTurnsSystemFirst) {
  set_keys();
  for (const std::string model : {"GLM-4", "grok-4"}) {
    SCOPED_TRACE(model);
    provider().reset();
    ChatRequest r = request(model);
    r.student_facing = false;
    r.max_tokens = 321;
    r.temperature = 1.0;
    r.history = {{"assistant", "a1"}, {"system", "old"}, {"User", "wrong case"}, {"user", "u1"}};
    EXPECT_EQ(chat(r), fake::kDefaultText);
    const FakeRequest got = provider().last_request();
    EXPECT_EQ(got.body,
              R"({"model":")" + model +
                  R"(","messages":[{"role":"system","content":"Be brief."},)"
                  R"({"role":"assistant","content":"a1"},{"role":"user","content":"u1"},)"
                  R"({"role":"user","content":"Hi"}],"max_tokens":321,"temperature":1.0})");
    EXPECT_EQ(got.header("Authorization"),
              "Bearer test-" + std::string(model == "GLM-4" ? "zai" : "xai") + "-key");
    EXPECT_EQ(got.header("Content-Type"), "application/json");
    EXPECT_EQ(got.header("x-api-key"), std::nullopt);
    EXPECT_EQ(got.header("anthropic-version"), std::nullopt);
  }
}

TEST_F(LlmTest, StudentFacingPutsTheVoiceInFrontOfTheSystemPrompt) {
  set_keys();
  ASSERT_TRUE(kVoiceText.starts_with("VOICE (applies to all your output): "));
  ASSERT_TRUE(kVoiceText.ends_with("never a wall of jargon and stats.\n\n"));
  const std::string voiced = std::string(kVoiceText) + "Be brief.";

  EXPECT_EQ(chat(request("claude-haiku-4-5")), fake::kDefaultText);
  EXPECT_EQ(provider().last_request().json["system"], voiced);
  EXPECT_EQ(chat(request("grok-4")), fake::kDefaultText);
  EXPECT_EQ(provider().last_request().json["messages"][0]["content"], voiced);

  ChatRequest plain = request("grok-4");
  plain.student_facing = false;
  EXPECT_EQ(chat(plain), fake::kDefaultText);
  EXPECT_EQ(provider().last_request().json["messages"][0]["content"], "Be brief.");
}

TEST_F(LlmTest, Glm5BudgetFloorIsLoggedAndOnlyForLowerCaseGlm5) {
  set_keys();
  struct Case {
    std::string model;
    int asked;
    int sent;
  };
  const Case cases[] = {
      {"glm-5.2", 80, 1500},   {"glm-5", 1499, 1500}, {"glm-5.2", 1500, 1500},
      {"glm-5.2", 3000, 3000}, {"GLM-4", 80, 80},     {"glm-4.6", 80, 80},
      {"GLM-5.2", 80, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model + " " + std::to_string(c.asked));
    provider().reset();
    LogCapture log;
    ChatRequest r = request(c.model);
    r.max_tokens = c.asked;
    EXPECT_EQ(chat(r), fake::kDefaultText);
    EXPECT_EQ(provider().last_request().json["max_tokens"], c.sent);
    const std::string line =
        "GLM max_tokens raised " + std::to_string(c.asked) + " → 1500 (reasoning model floor)";
    EXPECT_EQ(log.text().find(line) != std::string::npos, c.sent != c.asked) << log.text();
  }
}

TEST_F(LlmTest, ZaiWaitsAtLeastSixtySecondsWhileOthersKeepTheirTimeout) {
  set_keys();
  // Z.AI: a 1 s request time-out still waits for an answer that takes 2 s.
  provider().push({200, fake::chat_completion_answer("slow but fine"), 2s});
  ChatRequest zai = request("glm-5.2");
  zai.max_tokens = 80;
  zai.timeout = 1s;
  EXPECT_EQ(chat(zai), "slow but fine");
  EXPECT_EQ(error_log(), "");

  // xAI: the same time-out gives up on an answer that never comes in time.
  provider().push({200, fake::chat_completion_answer("too late"), 60s});
  ChatRequest xai = request("grok-4");
  xai.timeout = 1s;
  EXPECT_EQ(chat(xai), "");
  const std::string line = last_error_line();
  EXPECT_TRUE(std::regex_match(line, kErrorLine)) << line;
  EXPECT_TRUE(std::regex_search(
      line, std::regex(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  direct_llm: timeout — )")))
      << line;
}

TEST_F(LlmTest, LogsTokenUsageAndTrimsTheAnswer) {
  set_keys();
  LogCapture log;
  provider().push({200, fake::anthropic_answer("  Fold more.\n", 7, -1)});
  EXPECT_EQ(chat(request("claude-haiku-4-5")), "Fold more.");
  provider().push({200, fake::chat_completion_answer("\n Raise. ", 10, 20, -1)});
  EXPECT_EQ(chat(request("grok-4")), "Raise.");
  provider().push({200, R"({"choices":[{"message":{"content":"ok"}}]})"});
  EXPECT_EQ(chat(request("GLM-4")), "ok");
  const std::string text = log.text();
  EXPECT_NE(text.find("LLM claude-haiku-4-5 tokens: input=7 output=?\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("LLM grok-4 tokens: prompt=10 completion=20 total=?\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("LLM GLM-4 tokens: prompt=? completion=? total=?\n"), std::string::npos)
      << text;
  EXPECT_EQ(error_log(), "");
}

TEST_F(LlmTest, FailuresGiveEmptyAnswersTheirCauseAndOneErrorLine) {
  set_keys();
  using Kind = AiFailure::Kind;
  struct Case {
    std::string name;
    std::string model;
    FakeReply reply;
    std::string message;  // the error line after the time stamp; "" for none
    Kind kind;            // the cause the caller is given
    long status = 0;
  };
  const Case cases[] = {
      {"401",
       "claude-haiku-4-5",
       {401, fake::anthropic_error("authentication_error", "invalid x-api-key")},
       "anthropic: http_error — HTTP 401: invalid x-api-key",
       Kind::kHttpError,
       401},
      {"429",
       "glm-5.2",
       {429, fake::chat_completion_error("rate limit\nreached")},
       "direct_llm: http_error — HTTP 429: rate limit reached",
       Kind::kHttpError,
       429},
      {"500 without JSON",
       "grok-4",
       {500, "<html>oops</html>", 0ms, "text/html"},
       "direct_llm: http_error — HTTP 500",
       Kind::kHttpError,
       500},
      {"not JSON",
       "grok-4",
       {200, "not json"},
       "direct_llm: bad_response — answer is not JSON",
       Kind::kBadResponse},
      {"no choices",
       "GLM-4",
       {200, R"({"choices":[]})"},
       "direct_llm: bad_response — no choices[0].message.content in the answer",
       Kind::kBadResponse},
      {"null content",
       "grok-4",
       {200, R"({"choices":[{"message":{"content":null}}]})"},
       "direct_llm: bad_response — no choices[0].message.content in the answer",
       Kind::kBadResponse},
      {"Anthropic not JSON",
       "claude-haiku-4-5",
       {200, "{"},
       "anthropic: bad_response — answer is not JSON",
       Kind::kBadResponse},
      {"content missing",
       "claude-haiku-4-5",
       {200, R"({"id":"m"})"},
       "anthropic: empty_content — no text in response",
       Kind::kBadResponse},
      {"content empty",
       "claude-haiku-4-5",
       {200, R"({"content":[]})"},
       "anthropic: empty_content — no text in response",
       Kind::kBadResponse},
      {"content not a list",
       "claude-haiku-4-5",
       {200, R"({"content":"hello"})"},
       "anthropic: empty_content — no text in response",
       Kind::kBadResponse},
      {"first element without text",
       "claude-haiku-4-5",
       {200, R"({"content":[{"type":"tool_use"},{"type":"text","text":"later"}]})"},
       "",
       Kind::kBadResponse},
      {"only white space",
       "grok-4",
       {200, fake::chat_completion_answer(" \n ")},
       "",
       Kind::kBadResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    provider().reset();
    const size_t lines_before = lines_of(error_log()).size();
    LogCapture log;
    provider().push(c.reply);
    std::string answer = "unset";
    AiFailure why;
    EXPECT_NO_THROW(answer = chat(request(c.model), &why));
    EXPECT_EQ(answer, "");
    EXPECT_EQ(why, (AiFailure{c.kind, c.model, c.status}));
    const auto lines = lines_of(error_log());
    if (c.message.empty()) {
      EXPECT_EQ(lines.size(), lines_before);
      EXPECT_EQ(log.text().find("AI error"), std::string::npos);
      continue;
    }
    ASSERT_EQ(lines.size(), lines_before + 1);
    EXPECT_TRUE(std::regex_match(lines.back(), kErrorLine)) << lines.back();
    EXPECT_EQ(lines.back().substr(21), c.message);
    EXPECT_NE(log.text().find("AI error: " + c.message + "\n"), std::string::npos) << log.text();
  }
}

TEST_F(LlmTest, ConnectionRefusedIsAConnectionError) {
  set_keys();
  provider().set_listening(false);
  AiFailure why;
  EXPECT_EQ(chat(request("grok-4"), &why), "");
  EXPECT_EQ(why, (AiFailure{AiFailure::Kind::kConnectionError, "grok-4"}));
  const std::string line = last_error_line();
  EXPECT_TRUE(std::regex_match(line, kErrorLine)) << line;
  EXPECT_NE(line.find("  direct_llm: connection_error — "), std::string::npos) << line;
}

TEST_F(LlmTest, MissingKeyWarnsWithoutRequestOrErrorLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"claude-haiku-4-5", "no ANTHROPIC_API_KEY — skipping Claude call"},
      {"glm-5.2", "no ZAI_API_KEY — skipping GLM call"},
      {"grok-4", "no XAI_API_KEY — skipping AI call"},
  };
  write_key_file("# keys\nZAI_API_KEY=\nXAI_API_KEY=#fill in\nANTHROPIC_API_KEY=''\n");
  ::setenv("XAI_API_KEY", "", 1);
  for (const auto& [model, warning] : cases) {
    SCOPED_TRACE(model);
    LogCapture log;
    AiFailure why;
    EXPECT_EQ(chat(request(model), &why), "");
    EXPECT_EQ(why, (AiFailure{AiFailure::Kind::kNoKey, model}));
    EXPECT_NE(log.text().find("WARNING feltwise.llm — " + warning + "\n"), std::string::npos)
        << log.text();
  }
  EXPECT_EQ(provider().request_count(), 0u);
  EXPECT_FALSE(fs::exists(ai_error_log_path()));
}

TEST_F(LlmTest, KeyLookup) {
  struct Case {
    std::string name;
    std::optional<std::string> env;   // ZAI_API_KEY in the environment
    std::optional<std::string> file;  // the key file, when present
    std::string want;
  };
  const Case cases[] = {
      {"environment wins", "env-key", "ZAI_API_KEY=file-key\n", "env-key"},
      {"empty environment falls through", "", "ZAI_API_KEY=file-key\n", "file-key"},
      {"no file", std::nullopt, std::nullopt, ""},
      {"double quotes", std::nullopt, "ZAI_API_KEY=\"quoted\"\n", "quoted"},
      {"single quotes", std::nullopt, "ZAI_API_KEY='quoted'\n", "quoted"},
      {"white space then quotes", std::nullopt, "ZAI_API_KEY=  \" spaced\"  \r\n", " spaced"},
      {"empty value passed over", std::nullopt, "ZAI_API_KEY=\nZAI_API_KEY=second\n", "second"},
      {"quotes only passed over", std::nullopt, "ZAI_API_KEY=\"\"\nZAI_API_KEY=second", "second"},
      {"comment value passed over", std::nullopt, "ZAI_API_KEY=#todo\nZAI_API_KEY=real\n", "real"},
      {"first valid wins", std::nullopt, "ZAI_API_KEY=one\nZAI_API_KEY=two\n", "one"},
      {"commented line", std::nullopt, "#ZAI_API_KEY=x\n  # ZAI_API_KEY=y\n", ""},
      {"indented line", std::nullopt, "  ZAI_API_KEY=x\n", "x"},
      {"tab-indented line", std::nullopt, "\tZAI_API_KEY=y\n", "y"},
      {"blanks around =", std::nullopt, "ZAI_API_KEY = k\n", "k"},
      {"export", std::nullopt, "export ZAI_API_KEY=k\n", "k"},
      {"export, indented, blanks", std::nullopt, "  export  ZAI_API_KEY\t=\t'k'\n", "k"},
      {"exported is a name", std::nullopt, "exportZAI_API_KEY=k\n", ""},
      {"quoted, then a comment", std::nullopt, "ZAI_API_KEY=\"k\" # my key\n", "k"},
      {"single-quoted, then a comment", std::nullopt, "ZAI_API_KEY='k'  # my key\n", "k"},
      {"unquoted, then a comment", std::nullopt, "ZAI_API_KEY=k # my key\n", "k"},
      {"unquoted, tab and comment", std::nullopt, "ZAI_API_KEY=k\t# my key\n", "k"},
      {"trailing tab", std::nullopt, "ZAI_API_KEY=k\t\r\n", "k"},
      {"# inside a value", std::nullopt, "ZAI_API_KEY=k#1\n", "k#1"},
      {"# inside quotes", std::nullopt, "ZAI_API_KEY=\"k #1\"\n", "k #1"},
      {"escaped quote", std::nullopt, "ZAI_API_KEY=\"a\\\"b\\\\c\"\n", "a\"b\\c"},
      {"single quotes keep backslashes", std::nullopt, "ZAI_API_KEY='a\\\"b'\n", "a\\\"b"},
      {"unclosed quote", std::nullopt, "ZAI_API_KEY=\"k\n", "k"},
      {"empty quotes then comment", std::nullopt, "ZAI_API_KEY=\"\" # none\nZAI_API_KEY=b", "b"},
      {"blank value then comment", std::nullopt, "ZAI_API_KEY= # none\nZAI_API_KEY=b\n", "b"},
      {"CRLF lines", std::nullopt, "# keys\r\nZAI_API_KEY=k\r\n", "k"},
      {"byte-order mark", std::nullopt, "\xEF\xBB\xBFZAI_API_KEY=k\n", "k"},
      {"no = after the name", std::nullopt, "ZAI_API_KEY k\nZAI_API_KEY\n", ""},
      {"longer name", std::nullopt, "ZAI_API_KEY_OLD=x\nXZAI_API_KEY=y\n", ""},
      {"value keeps later =", std::nullopt, "ZAI_API_KEY=a=b\n", "a=b"},
      {"other names skipped", std::nullopt, "XAI_API_KEY=x\nZAI_API_KEY=z", "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unsetenv("ZAI_API_KEY");
    if (c.env) ::setenv("ZAI_API_KEY", c.env->c_str(), 1);
    std::error_code ec;
    fs::remove(home_ / ".feltwise" / ".env", ec);
    if (c.file) write_key_file(*c.file);
    EXPECT_EQ(api_key("ZAI_API_KEY"), c.want);
  }

  // A folder named like the key file is no key file.
  ::unsetenv("ZAI_API_KEY");
  fs::remove(home_ / ".feltwise" / ".env");
  fs::create_directories(home_ / ".feltwise" / ".env");
  EXPECT_EQ(api_key("ZAI_API_KEY"), "");
}

TEST_F(LlmTest, OversizedKeyFileIsRefusedWithOneWarningPerChange) {
  const std::string warning = "the key file " + (home_ / ".feltwise" / ".env").string();
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1))
      ++n;
    return n;
  };
  const std::string key_line = "ZAI_API_KEY=k\n";
  // At the limit the file is read; one byte past it, it is refused, whatever it holds.
  write_key_file(key_line + std::string(kMaxKeyFileBytes - key_line.size(), '#'));
  EXPECT_EQ(api_key("ZAI_API_KEY"), "k");
  write_key_file(key_line + std::string(kMaxKeyFileBytes - key_line.size() + 1, '#'));
  {
    LogCapture log;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(api_key("ZAI_API_KEY"), "");
    EXPECT_EQ(count(log.text()), 1u) << log.text();
  }
  {
    LogCapture log;  // the same file again: no second warning
    EXPECT_EQ(api_key("ZAI_API_KEY"), "");
    EXPECT_EQ(count(log.text()), 0u) << log.text();
  }
  write_key_file(key_line + std::string(kMaxKeyFileBytes, '#'));  // changed: warned anew
  {
    LogCapture log;
    EXPECT_EQ(api_key("ZAI_API_KEY"), "");
    EXPECT_EQ(api_key("ZAI_API_KEY"), "");
    EXPECT_EQ(count(log.text()), 1u) << log.text();
  }
}

TEST_F(LlmTest, ChatUsesTheKeyFileOnEveryCall) {
  write_key_file("ANTHROPIC_API_KEY=\"from-file\"\n");
  EXPECT_EQ(chat(request("claude-haiku-4-5")), fake::kDefaultText);
  EXPECT_EQ(provider().last_request().header("x-api-key"), "from-file");
  write_key_file("ANTHROPIC_API_KEY=changed\n");
  EXPECT_EQ(chat(request("claude-haiku-4-5")), fake::kDefaultText);
  EXPECT_EQ(provider().last_request().header("x-api-key"), "changed");
}

TEST_F(LlmTest, UnreadableKeyFileThrows) {
  write_key_file("ZAI_API_KEY=x\n");
  const fs::path file = home_ / ".feltwise" / ".env";
  fs::permissions(file, fs::perms::none);
  if (std::ifstream(file).good()) {
    // Permissions do not bind this user (root): a file whose reading fails does.
    fs::remove(file);
    fs::create_symlink("/proc/self/mem", file);
  }
  EXPECT_THROW(api_key("ZAI_API_KEY"), std::system_error);
  EXPECT_THROW(chat(request("glm-5.2")), std::system_error);
  EXPECT_EQ(provider().request_count(), 0u);
}

TEST_F(LlmTest, KeyNeverAppearsInLogsOrErrorLog) {
  const std::string anthropic_key = "sk-ant-SECRET-7f3a9c";
  const std::string zai_key = "zai-SECRET-51b2e8";
  const std::string xai_key = "xai-SECRET-0d4c6e";
  ::setenv("ANTHROPIC_API_KEY", anthropic_key.c_str(), 1);
  ::setenv("ZAI_API_KEY", zai_key.c_str(), 1);
  ::setenv("XAI_API_KEY", xai_key.c_str(), 1);
  LogCapture log;
  for (const std::string model : {"claude-haiku-4-5", "glm-4", "grok-4"}) {
    SCOPED_TRACE(model);
    const std::string key = model.starts_with("claude") ? anthropic_key
                            : model.starts_with("glm")  ? zai_key
                                                        : xai_key;
    const FakeReply replies[] = {
        {401, fake::anthropic_error("authentication_error", "invalid x-api-key")},
        {401, fake::chat_completion_error("Incorrect API key provided: " + key)},
        {500, fake::chat_completion_error("internal error")},
        {200, "not json at all"},
    };
    for (const FakeReply& reply : replies) {
      provider().reset();
      provider().push(reply);
      EXPECT_EQ(chat(request(model)), "");
    }
    if (!model.starts_with("glm")) {  // Z.AI waits at least a minute
      provider().reset();
      provider().push({200, fake::chat_completion_answer("late"), 60s});
      ChatRequest slow = request(model);
      slow.timeout = 500ms;
      EXPECT_EQ(chat(slow), "");
    }
    provider().set_listening(false);
    EXPECT_EQ(chat(request(model)), "");
    provider().reset();
  }
  const std::string server_log = log.text();
  const std::string errors = error_log();
  EXPECT_EQ(lines_of(errors).size(), 3u * 5u + 2u);
  for (const std::string& key : {anthropic_key, zai_key, xai_key}) {
    EXPECT_EQ(server_log.find(key), std::string::npos) << server_log;
    EXPECT_EQ(errors.find(key), std::string::npos) << errors;
  }
  EXPECT_EQ(server_log.find("SECRET"), std::string::npos);
  EXPECT_NE(errors.find("Incorrect API key provided: ***"), std::string::npos) << errors;
  for (const std::string& line : lines_of(errors)) {
    EXPECT_TRUE(std::regex_match(line, kErrorLine)) << line;
  }
}

// The key anywhere in a long message, whole or as a run of 16 or more of its characters, never
// survives masking; shorter runs are left alone.
TEST(MaskSecret, MasksTheKeyOrAnyLongRunOfItAtEveryPosition) {
  const std::string key = "sk-ant-api03-Qx7LmN2pR8sT4vW6yZ1aB3cD5eF7gH9jK0lM2nP4qR6sT8uV0wXy";
  std::string filler;
  while (filler.size() < 400) filler += "(o) ";  // characters the key has none of
  struct Piece {
    const char* what;
    std::string text;
    bool masked;
  };
  const Piece pieces[] = {
      {"the whole key", key, true},
      {"its first 16 characters", key.substr(0, 16), true},
      {"its last 16 characters", key.substr(key.size() - 16), true},
      {"55 of its characters", key.substr(0, 55), true},
      {"an echo sk-...last 20", "sk-..." + key.substr(key.size() - 20), true},
      {"15 of its characters", key.substr(10, 15), false},
  };
  for (const Piece& piece : pieces) {
    SCOPED_TRACE(piece.what);
    for (size_t at = 0; at <= filler.size(); at += 7) {
      const std::string text = filler.substr(0, at) + piece.text + filler.substr(at);
      const std::string out = mask_secret(text, key);
      if (piece.masked) {
        for (size_t i = 0; i + kMinMaskedRun <= key.size(); ++i)
          ASSERT_EQ(out.find(key.substr(i, kMinMaskedRun)), std::string::npos) << at << ": " << out;
        ASSERT_NE(out.find("***"), std::string::npos);
        ASSERT_EQ(out.find(filler.substr(0, at)), 0u) << "the text before is kept";
      } else {
        ASSERT_EQ(out, text);
      }
    }
  }
  EXPECT_EQ(mask_secret("key abc and abc", "abc"), "key *** and ***") << "a short key, whole";
  EXPECT_EQ(mask_secret("nothing to hide", ""), "nothing to hide");
}

// A provider's error text is masked before it is cut to its 300 bytes: a key that ends past
// the cut used to leave all but its last bytes in the logs.
TEST_F(LlmTest, AKeyAtTheCutOfALongErrorTextIsMasked) {
  const std::string key = "zai-SECRET-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";
  ::setenv("ZAI_API_KEY", key.c_str(), 1);
  LogCapture log;
  for (const size_t before : {0ul, 250ul, 270ul, 290ul, 299ul}) {
    SCOPED_TRACE(before);
    provider().reset();
    provider().push({401, fake::chat_completion_error(std::string(before, 'x') + key)});
    EXPECT_EQ(chat(request("glm-4")), "");
  }
  const std::string errors = error_log();
  const std::string server_log = log.text();
  for (size_t i = 0; i + kMinMaskedRun <= key.size(); ++i) {
    EXPECT_EQ(errors.find(key.substr(i, kMinMaskedRun)), std::string::npos) << errors;
    EXPECT_EQ(server_log.find(key.substr(i, kMinMaskedRun)), std::string::npos) << server_log;
  }
}

TEST_F(LlmTest, DataFolderFollowsHome) {
  EXPECT_EQ(data_folder(), home_ / ".feltwise");
  EXPECT_EQ(ai_error_log_path(), home_ / ".feltwise" / "ai-errors.log");
  ::setenv("HOME", "/some/where", 1);
  EXPECT_EQ(data_folder(), fs::path("/some/where/.feltwise"));
  ::setenv("HOME", home_.c_str(), 1);
}

TEST_F(LlmTest, ErrorLogLineFormat) {
  LogCapture log;
  log_ai_error("direct_llm", "timeout", "");
  log_ai_error("anthropic", "http_error", "HTTP 500: two\nlines");
  const auto lines = lines_of(error_log());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}  direct_llm: timeout)")))
      << lines[0];
  EXPECT_EQ(lines[1].substr(19), "  anthropic: http_error — HTTP 500: two lines");
  EXPECT_TRUE(error_log().ends_with("\n"));
  EXPECT_NE(log.text().find("WARNING feltwise.llm — AI error: direct_llm: timeout\n"),
            std::string::npos);
}

TEST_F(LlmTest, ErrorLogAppendsFromManyThreadsWithoutInterleaving) {
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        log_ai_error("direct_llm", "http_error",
                     "thread " + std::to_string(t) + " line " + std::to_string(i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const auto lines = lines_of(error_log());
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  for (const std::string& line : lines) {
    EXPECT_TRUE(
        std::regex_match(line, std::regex(R"(.{19}  direct_llm: http_error — thread \d line \d+)")))
        << line;
  }
}

TEST_F(LlmTest, UnwritableErrorLogIsReportedInTheServerLogOnly) {
  fs::create_directories(ai_error_log_path());  // a folder where the file should be
  LogCapture log;
  EXPECT_NO_THROW(log_ai_error("direct_llm", "timeout", "slow"));
  const std::string text = log.text();
  EXPECT_NE(text.find("AI error: direct_llm: timeout — slow"), std::string::npos) << text;
  EXPECT_NE(text.find("cannot be opened"), std::string::npos) << text;
}

TEST_F(LlmTest, ConcurrentCallsEachGetTheirAnswer) {
  set_keys();
  provider().set_handler([](const FakeRequest& req) {
    return FakeReply{200, fake::chat_completion_answer(
                              "echo " + req.json["messages"].back()["content"].get<std::string>())};
  });
  constexpr int kThreads = 3;
  std::vector<std::string> answers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &answers] {
      for (int i = 0; i < 5; ++i) {
        ChatRequest r = request("grok-4");
        r.message = "m" + std::to_string(t);
        answers[t] += chat(r) + ";";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    const std::string one = "echo m" + std::to_string(t) + ";";
    EXPECT_EQ(answers[t], one + one + one + one + one);
  }
  EXPECT_EQ(provider().request_count(), static_cast<size_t>(kThreads * 5));
}

}  // namespace
}  // namespace feltwise

// llm: the one gateway through which every AI text is produced.
//
// `chat` sends a system prompt, an optional history and a user message to a language-model
// service and returns the answer text. The service follows from the model name: Anthropic for
// names starting with "claude", Z.AI for "glm", xAI for any other (lower-cased). Keys are looked
// up on every call: a non-empty environment variable, else the user's key file
// ~/.feltwise/.env. Every failure is an empty answer: a missing key is a warning in the server
// log; any other failure (connection, time-out, HTTP status, unusable body) also appends one
// line to the AI error log ~/.feltwise/ai-errors.log. Nothing is retried.
//
// Keys never leave the request headers: they appear in no log line, no error text and no
// answer. TLS certificates are verified. The providers' base addresses default to their public
// API hosts and can be replaced (for tests, or a user's own compatible server) through
// FELTWISE_ANTHROPIC_BASE_URL, FELTWISE_ZAI_BASE_URL and FELTWISE_XAI_BASE_URL: scheme, host,
// port and an optional path prefix, to which the provider's own path is appended; plain http is
// accepted only for loopback hosts (127.0.0.1, ::1, localhost).
//
// The error log's failure kinds: "connection_error", "timeout", "http_error" (detail "HTTP
// <status>" and the provider's own error message when the body has one), "bad_response" (not
// JSON, or no answer field) and Anthropic's "empty_content". A provider message that echoes the
// key is logged with the key masked.
//
// Threading: `chat` keeps no shared state but the error log's lock (each thread reuses its own
// connection handle) and may run on any number of threads at once. The settings are read once, on first use, and never change.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace feltwise {

// One turn of a conversation: role "system", "user" or "assistant", and its text.
struct Turn {
  std::string role;
  std::string content;
  friend bool operator==(const Turn&, const Turn&) = default;
};

enum class Provider { kAnthropic, kZai, kXai };

// The provider of `model`: "claude…" Anthropic, "glm…" Z.AI, anything else xAI (case ignored).
Provider provider_of(std::string_view model);
// The provider's key variable: "ANTHROPIC_API_KEY", "ZAI_API_KEY" or "XAI_API_KEY".
std::string_view key_variable(Provider provider);

// The settings read once from the environment (never from the key file).
struct LlmSettings {
  std::string summary_model = "glm-5.2";                         // FELTWISE_SUMMARY_MODEL
  std::string coach_model = "glm-5.2";                           // FELTWISE_COACH_MODEL
  std::string chat_model = "claude-haiku-4-5";                   // FELTWISE_CHAT_MODEL
  std::string anthropic_base_url = "https://api.anthropic.com";  // FELTWISE_ANTHROPIC_BASE_URL
  std::string zai_base_url = "https://api.z.ai";                 // FELTWISE_ZAI_BASE_URL
  std::string xai_base_url = "https://api.x.ai";                 // FELTWISE_XAI_BASE_URL
};

// `text` without its trailing "/" when it can serve as a provider's base address (https, or
// http on a loopback host; no user, password, query or fragment), else nullopt. A base address
// from the environment that fails this check is replaced by the default, with a warning.
std::optional<std::string> checked_base_url(std::string_view text);

// The process's settings, read from the environment on first use.
const LlmSettings& llm_settings();
// The model for coach answers, reports, debriefs, narration, notes and hand search.
const std::string& coach_model();
// The model for the follow-up chat about one player.
const std::string& chat_model();

// The key of `variable` (e.g. "ZAI_API_KEY"): a non-empty environment value, else the first
// line of data_folder()/.env that starts with "NAME=" and whose value (trimmed, then quote
// characters stripped from both ends) is not empty and does not begin with "#"; else "".
// Throws std::system_error when the key file exists but cannot be read.
std::string api_key(std::string_view variable);

// The text put in front of every student-facing system prompt (ends with two line feeds).
extern const std::string_view kVoiceText;

// What one chat call asks for.
struct ChatRequest {
  std::string system;   // the caller's system prompt
  std::string message;  // the user's message
  std::string model;
  int max_tokens = 200;
  double temperature = 0.4;
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
  bool student_facing = true;  // put kVoiceText in front of `system`
  std::vector<Turn> history;   // earlier turns; only non-empty user/assistant turns are sent
};

// The answer text (trimmed), or "" on any failure (see the header comment). Blocks up to the
// request's time-out (at least 60 seconds for Z.AI). Throws only std::system_error, when the
// key file exists but cannot be read.
std::string chat(const ChatRequest& request);

// Appends one line to the AI error log ("YYYY-MM-DD HH:MM:SS  name: kind — detail", local
// time; " — detail" only when `detail` is not empty) under a lock, and logs the same message
// at warning level as "AI error: …". A log that cannot be written is reported in the server
// log only.
void log_ai_error(std::string_view provider_log_name, std::string_view kind,
                  std::string_view detail);

// The path of the AI error log.
std::filesystem::path ai_error_log_path();

}  // namespace feltwise

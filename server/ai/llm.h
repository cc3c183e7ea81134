// llm: the one gateway through which every AI text is produced.
//
// `chat` sends a system prompt, an optional history and a user message to a language-model
// service and returns the answer text. The service follows from the model name: Anthropic for
// names starting with "claude", Z.AI for "glm", xAI for any other (lower-cased). Keys are looked
// up on every call: a non-empty environment variable, else the user's key file
// ~/.feltwise/.env. Every failure is an empty answer, and the caller may ask why (AiFailure):
// a missing key is a warning in the server log; any other failure (connection, time-out, HTTP
// status, unusable body) also appends one line to the AI error log ~/.feltwise/ai-errors.log.
// Nothing is retried.
//
// The read and the chat about one player have models of their own; when the user did not
// choose one and its provider has no key while the coach model's provider has one, the coach
// model is used instead (model_for), decided on every call and logged once per text and run.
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
// connection handle) and may run on any number of threads at once; so may model_for (its
// once-only log lines are guarded). The settings are read once, on first use, and never
// change.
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
// The provider's name as the user knows it: "Anthropic", "Z.AI" or "xAI".
std::string_view provider_name(Provider provider);

// The settings read once from the environment (never from the key file).
struct LlmSettings {
  std::string summary_model = "glm-5.2";        // FELTWISE_SUMMARY_MODEL
  std::string coach_model = "glm-5.2";          // FELTWISE_COACH_MODEL
  std::string chat_model = "claude-haiku-4-5";  // FELTWISE_CHAT_MODEL
  // Whether the user chose the summary or the chat model (its variable is set, not empty).
  bool summary_model_chosen = false;
  bool chat_model_chosen = false;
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
// The model configured for the follow-up chat about one player.
const std::string& chat_model();

// The AI texts of the server, each known by what it is for.
enum class AiText {
  kPlayerRead,      // the short read of one player (the summary model)
  kPlayerChat,      // the follow-up chat about one player (the chat model)
  kCoachAnswer,     // the coach's answer to a question (the coach model, as all below)
  kLeakReport,      // the ranked leak list
  kSessionDebrief,  // the debrief of one session
  kProgressReview,  // the narration of the progress trend
  kTiltNote,        // the note on a tilt pattern
  kStudyNote,       // the note on a hand of the study queue
  kHandSearch,      // the criteria of a plain-English hand search
};

// The model `text` is written by now. The read and the chat use their own model, except that
// when the user did not choose it (FELTWISE_SUMMARY_MODEL, FELTWISE_CHAT_MODEL unset or empty),
// its provider has no key and the coach model's provider has one, they use the coach model;
// the first such switch of each of the two texts in a run is logged (warning). Every other
// text uses the coach model. Reads the keys on every call; throws std::system_error when the
// key file exists but cannot be read.
std::string model_for(AiText text);

// The key of `variable` (e.g. "ZAI_API_KEY"): a non-empty environment value, else its value
// in the key file data_folder()/.env, read as dotenv lines (ai/key_file.h); else "". Throws
// std::system_error when the key file exists but cannot be read.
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

// Why an AI text is missing (kind kNone when it is not).
struct AiFailure {
  enum class Kind {
    kNone,
    kNoKey,            // the model's provider has no key; nothing was sent
    kConnectionError,  // the provider could not be reached
    kTimeout,          // no answer within the time-out
    kHttpError,        // the provider answered an error status (`http_status`)
    kBadResponse,      // an answer without a usable text, or not in the form asked for
    kError,            // any other failure of the call
  };
  Kind kind = Kind::kNone;
  std::string model;     // the model asked, or that would have been asked
  long http_status = 0;  // for kHttpError

  bool failed() const { return kind != Kind::kNone; }
  friend bool operator==(const AiFailure&, const AiFailure&) = default;
};

// The answer text (trimmed), or "" on any failure (see the header comment); when `why` is not
// null it receives the cause of an empty answer (an answer that is empty after trimming counts
// as kBadResponse), or kind kNone. Blocks up to the request's time-out (at least 60 seconds for
// Z.AI). Throws only std::system_error, when the key file exists but cannot be read.
std::string chat(const ChatRequest& request, AiFailure* why = nullptr);

// The shortest run of a key's characters that is masked wherever it appears (a provider that
// echoes "sk-…abcd" or a cut key shows runs, not the whole key).
inline constexpr size_t kMinMaskedRun = 16;

// `text` with every run of kMinMaskedRun or more consecutive characters of `secret` (the whole
// secret when it is shorter) replaced by "***"; overlapping runs become one "***". An empty
// secret masks nothing.
std::string mask_secret(std::string_view text, std::string_view secret);

// Appends one line to the AI error log ("YYYY-MM-DD HH:MM:SS  name: kind — detail", local
// time; " — detail" only when `detail` is not empty) under a lock, and logs the same message
// at warning level as "AI error: …". A log that cannot be written is reported in the server
// log only.
void log_ai_error(std::string_view provider_log_name, std::string_view kind,
                  std::string_view detail);

// The path of the AI error log.
std::filesystem::path ai_error_log_path();

}  // namespace feltwise

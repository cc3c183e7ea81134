// ai_texts: the store's cache of AI-written texts as the coaching endpoints use it, and the
// back-off table of the AI surfaces that must not be retried at once after a failure.
//
// A cached text is found by its key and accepted only when its stored signature equals the
// current one; only non-empty texts are stored, with the current UTC time, and the texts that
// count as generations also add a record to the usage log.
//
// Threading: the cache functions use the caller's store (one per thread); AiBackoff is
// thread-safe (one lock around its table).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/store.h"

namespace feltwise::api {

// Whether storing a text also adds a record to the usage log (account "local", the key, the
// coach model's name and the same time).
enum class Usage { kLogged, kNotLogged };

// The text cached under `key` when its signature equals `signature`; nothing otherwise.
std::optional<std::string> cached_text(Store& store, std::string_view key,
                                       std::string_view signature);
// Stores `text` under `key` with `signature` and the time `at` (ISO UTC text; the current
// time when empty), and a usage record when `usage` says so. Does nothing for an empty text;
// returns whether it stored (a database that is full or cannot be written stores nothing and
// fails nothing: the text is still answered).
bool store_text(Store& store, std::string_view key, std::string_view text,
                std::string_view signature, Usage usage, std::string_view at = {});

// The in-memory record of failed AI calls per text (its cache key followed directly by its
// signature) with the text that says why: a text may be tried when it never failed or its last
// failure is older than the back-off period. Starts empty with each server run.
class AiBackoff {
 public:
  using Clock = std::function<double()>;  // monotonic seconds
  static constexpr double kDefaultSeconds = 600.0;

  // `clock` defaults to the steady clock; tests inject their own.
  explicit AiBackoff(Clock clock = {}, double seconds = kDefaultSeconds);

  // Nothing when the text `key` may be requested now; else the reason recorded with the
  // failure that holds it back.
  std::optional<std::string> held_back(const std::string& key) const;
  // Records a failed call for `key` at the current time, with the text that says why.
  void record_failure(const std::string& key, std::string reason);

 private:
  struct Failure {
    double at = 0.0;
    std::string reason;
  };
  double now() const;

  Clock clock_;
  double seconds_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Failure> failed_;
};

}  // namespace feltwise::api

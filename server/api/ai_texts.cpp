/*
 * Uses the store's summary table as a cache of AI texts checked by signature. AiBackoff keeps one
 * failure time per key under one mutex.
 */
#include "api/ai_texts.h"

#include <chrono>
#include <utility>

#include "ai/llm.h"
#include "api/store_answer.h"
#include "base/timestamps.h"

namespace feltwise::api {

std::optional<std::string> cached_text(Store& store, std::string_view key,
                                       std::string_view signature) {
  return store.get_summary(key, signature);
}

bool store_text(Store& store, std::string_view key, std::string_view text,
                std::string_view signature, Usage usage, std::string_view at) {
  if (text.empty()) return false;
  const std::string now = at.empty() ? iso_utc() : std::string(at);
  return write_on_the_side("the cached AI text " + std::string(key), [&] {
    store.set_summary(key, text, signature, now);
    // The usage record names coach_model(), whichever model wrote the text.
    if (usage == Usage::kLogged) store.record_summary_usage(key, coach_model(), now);
  });
}

AiBackoff::AiBackoff(Clock clock, double seconds) : clock_(std::move(clock)), seconds_(seconds) {}

double AiBackoff::now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<std::string> AiBackoff::held_back(const std::string& key) const {
  // The clock is read before the lock, so an injected clock never runs under mu_.
  const double t = now();
  std::lock_guard lock(mu_);
  const auto it = failed_.find(key);
  // A failure exactly seconds_ old still holds back: with 600, one at 100 blocks until 700
  // inclusive.
  if (it == failed_.end() || t - it->second.at > seconds_) return std::nullopt;
  return it->second.reason;
}

void AiBackoff::record_failure(const std::string& key, std::string reason) {
  const double t = now();
  std::lock_guard lock(mu_);
  // A new failure replaces the earlier one and restarts the period.
  failed_[key] = {t, std::move(reason)};
}

}  // namespace feltwise::api

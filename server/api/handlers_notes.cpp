// The AI notes of the coaching pages: the tilt watch and the study queue with their one-line
// notes, the AI debrief of a session, the latest-session review behind the review inbox's
// flag, and the narration of the progress picture.
//
// Every AI text is looked up in the store's cache first (key and signature) and generated only
// on a miss; only non-empty texts are stored. A text that could not be written is answered
// empty with a `reason` (for the notes `note_reason`) that says why. Tilt and study notes also
// consult the frame's back-off table, so a note whose call failed is not requested again for
// its back-off period (a missing key holds nothing back: no call was made, and a key added
// meanwhile is used at once). No store is held open while an AI call runs.
//
// Threading: handlers run on the server's worker threads. The study queue annotates its batch
// on up to three threads of its own and waits for all of them before storing.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ai/ai_signatures.h"
#include "ai/llm.h"
#include "ai/unavailable.h"
#include "api/handlers.h"
#include "api/store_answer.h"
#include "base/timestamps.h"
#include "coach/coach.h"
#include "coach/progress.h"
#include "coach/reviews.h"
#include "coach/studyqueue.h"
#include "coach/tilt.h"
#include "stats/currency.h"
#include "stats/sessions.h"

namespace feltwise::api {
namespace {

using Json = nlohmann::ordered_json;

// AI calls of the study queue that run at once.
constexpr size_t kStudyWorkers = 3;

// The JSON of a tilt report as the tilt watch shows it, with `note` before the drifts and,
// when the note is missing for a `reason`, `note_reason` after them.
Json tilt_json(const TiltReport& report, const std::string& note, const std::string& reason) {
  Json drifts = Json::array();
  for (const Drift& d : report.drifts) drifts.push_back(to_json(d));
  Json out = Json::object();
  out["lens"] = report.lens;
  out["baseline_hands"] = report.baseline_hands;
  out["shifted_hands"] = report.shifted_hands;
  out["note"] = note;
  out["drifts"] = std::move(drifts);
  if (!reason.empty()) out["note_reason"] = reason;
  return out;
}

// The reason of a note of kind `text` that failed for `why`. The failure holds the note back
// under `backoff_key`, unless it was a missing key.
std::string note_failed(App& app, const std::string& backoff_key, AiText text,
                        const AiFailure& why) {
  std::string reason = unavailable_text(text, why);
  if (why.kind != AiFailure::Kind::kNoKey) app.ai_backoff().record_failure(backoff_key, reason);
  return reason;
}

// The notes of `batch` in batch order, written by up to kStudyWorkers calls at once, with the
// cause of each empty one in `why`; each worker takes the next unclaimed candidate. Rethrows
// the first exception of a call once every worker has finished.
std::vector<std::string> annotate_batch(const std::vector<const Candidate*>& batch,
                                        std::vector<AiFailure>& why) {
  std::vector<std::string> notes(batch.size());
  why.assign(batch.size(), AiFailure());
  std::atomic<size_t> next{0};
  std::mutex error_mu;
  std::exception_ptr error;
  auto work = [&] {
    for (size_t i = next.fetch_add(1); i < batch.size(); i = next.fetch_add(1)) {
      try {
        notes[i] = annotate(*batch[i], "", &why[i]);
      } catch (...) {
        std::lock_guard lock(error_mu);
        if (!error) error = std::current_exception();
      }
    }
  };
  std::vector<std::thread> workers;
  const size_t count = std::min(kStudyWorkers, batch.size());
  workers.reserve(count);
  for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  for (std::thread& t : workers) t.join();
  if (error) std::rethrow_exception(error);
  return notes;
}

// The cache key of the debrief of session `index`.
std::string session_key(int64_t index) { return "__session_" + std::to_string(index) + "__"; }

// A session debrief as the endpoints answer it.
struct Debrief {
  std::string review;
  bool cached = false;
  std::string reason;  // why `review` is empty; "" when it is not
};

// The debrief of `session`, whose money is of `currency`: the cached text unless `refresh` or a
// miss, else a new one from the AI (stored when not empty).
Debrief session_debrief(App& app, const Session& session, std::string_view currency, bool refresh) {
  const std::string key = session_key(session.index);
  const std::string signature = player_stats_hash(session.stats);
  if (!refresh) {
    Store store = app.open_store();
    if (std::optional<std::string> hit = cached_text(store, key, signature))
      return {std::move(*hit), true, ""};
  }
  AiFailure why;
  Debrief out{review_session(session, currency, "", &why), false, ""};
  if (why.failed()) out.reason = unavailable_text(AiText::kSessionDebrief, why);
  Store store = app.open_store();
  store_text(store, key, out.review, signature, Usage::kLogged);
  return out;
}

}  // namespace

void get_tilt(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::vector<TiltReport> reports = detect(context.hands(), context.hero());

  std::vector<std::string> keys, signatures;
  std::vector<std::optional<std::string>> notes;
  {
    Store store = app.open_store();
    for (const TiltReport& r : reports) {
      keys.push_back("__tilt_" + r.lens + "__");
      signatures.push_back(drift_signature(r));
      notes.push_back(cached_text(store, keys.back(), signatures.back()));
    }
  }
  std::vector<std::string> reasons(reports.size());
  for (size_t i = 0; i < reports.size(); ++i) {
    if (notes[i]) continue;
    const std::string backoff_key = keys[i] + signatures[i];
    if (std::optional<std::string> held = app.ai_backoff().held_back(backoff_key)) {
      notes[i] = "";
      reasons[i] = std::move(*held);
      continue;
    }
    AiFailure why;
    notes[i] = annotate(reports[i], "", &why);
    if (notes[i]->empty()) {
      reasons[i] = note_failed(app, backoff_key, AiText::kTiltNote, why);
    } else {
      Store store = app.open_store();
      store_text(store, keys[i], *notes[i], signatures[i], Usage::kLogged);
    }
  }

  Json items = Json::array();
  for (size_t i = 0; i < reports.size(); ++i)
    items.push_back(tilt_json(reports[i], *notes[i], reasons[i]));
  Json out = Json::object();
  out["count"] = reports.size();
  out["reports"] = std::move(items);
  call.json(out);
}

// A negative `limit` or `annotate_n` counts as 0: no candidates, or no notes.
void get_study(RequestContext& context, Call& call) {
  App& app = context.app();
  const int64_t limit = std::max<int64_t>(0, call.query_int("limit", 12));
  const int64_t annotate_n = std::max<int64_t>(0, call.query_int("annotate_n", 6));
  const std::vector<Candidate> candidates = build_candidates(context.hero_hands(), limit);
  const size_t annotated = std::min(candidates.size(), static_cast<size_t>(annotate_n));

  std::vector<std::string> notes(candidates.size());
  std::vector<std::string> reasons(candidates.size());  // why a note is missing
  std::vector<size_t> misses;                           // candidates to annotate, in queue order
  std::vector<std::string> keys(annotated), signatures(annotated);
  if (annotated > 0) {
    Store store = app.open_store();
    for (size_t i = 0; i < annotated; ++i) {
      keys[i] = "__study_" + candidates[i].hand_id + "__";
      signatures[i] = study_signature(candidates[i].score);
      if (std::optional<std::string> hit = cached_text(store, keys[i], signatures[i])) {
        notes[i] = std::move(*hit);
      } else if (std::optional<std::string> held =
                     app.ai_backoff().held_back(keys[i] + signatures[i])) {
        reasons[i] = std::move(*held);
      } else {
        misses.push_back(i);
      }
    }
  }

  if (!misses.empty()) {
    std::vector<const Candidate*> batch;
    batch.reserve(misses.size());
    for (size_t i : misses) batch.push_back(&candidates[i]);
    std::vector<AiFailure> why;
    std::vector<std::string> written = annotate_batch(batch, why);
    // Every note of the batch is stored with the one time taken after the batch.
    const std::string at = iso_utc();
    Store store = app.open_store();
    for (size_t j = 0; j < misses.size(); ++j) {
      const size_t i = misses[j];
      if (written[j].empty()) {
        reasons[i] = note_failed(app, keys[i] + signatures[i], AiText::kStudyNote, why[j]);
        continue;
      }
      store_text(store, keys[i], written[j], signatures[i], Usage::kLogged, at);
      notes[i] = std::move(written[j]);
    }
  }

  Json items = Json::array();
  for (size_t i = 0; i < candidates.size(); ++i) {
    Json item = to_json(candidates[i]);
    item["note"] = notes[i];
    if (!reasons[i].empty()) item["note_reason"] = reasons[i];
    items.push_back(std::move(item));
  }
  Json out = Json::object();
  out["count"] = candidates.size();
  out["items"] = std::move(items);
  call.json(out);
}

void get_session_review(RequestContext& context, Call& call) {
  const int64_t index = call.path_int(0, "index");
  const bool refresh = call.query_bool("refresh", false);
  const std::vector<Session>& sessions = context.sessions();
  const auto it = std::find_if(sessions.begin(), sessions.end(),
                               [&](const Session& s) { return s.index == index; });
  if (it == sessions.end()) not_found("session not found");

  const RequestContext::OneCurrencySession one = context.in_one_currency(*it);
  Debrief debrief = session_debrief(context.app(), one.session, one.currency, refresh);
  Json out = Json::object();
  out["index"] = index;
  out["review"] = std::move(debrief.review);
  out["cached"] = debrief.cached;
  if (!debrief.reason.empty()) out["reason"] = std::move(debrief.reason);
  call.json(out);
}

void get_review_latest(RequestContext& context, Call& call) {
  App& app = context.app();
  const bool refresh = call.query_bool("refresh", false);
  const std::vector<Session>& sessions = context.sessions();
  Json out = Json::object();
  if (sessions.empty()) {
    out["available"] = false;
    out["pending"] = false;
    return call.json(out);
  }
  // The flag as it was before this review lowers it (once the inbox has seen every hand).
  bool was_pending = false;
  app.settle_reviews();
  {
    Store store = app.open_store();
    was_pending = pending(store);
  }
  const RequestContext::OneCurrencySession one = context.in_one_currency(sessions.back());
  const Session& latest = one.session;
  Debrief debrief = session_debrief(app, latest, one.currency, refresh);
  {
    Store store = app.open_store();
    write_on_the_side("the review flag", [&] { mark_seen(store, &latest); });
  }
  out["available"] = true;
  out["pending"] = was_pending;
  out["index"] = latest.index;
  out["hands"] = latest.hands;
  out["net_cents"] = latest.net_cents;
  out["currency"] = one.currency;
  out["bb_per_100"] = latest.bb_per_100;
  out["started"] = latest.started;
  out["ended"] = latest.ended;
  out["review"] = std::move(debrief.review);
  if (!debrief.reason.empty()) out["reason"] = std::move(debrief.reason);
  call.json(out);
}

void get_review_pending(RequestContext& context, Call& call) {
  App& app = context.app();
  bool is_pending = false;
  app.settle_reviews();
  {
    Store store = app.open_store();
    is_pending = pending(store);
  }
  Json out = Json::object();
  out["pending"] = is_pending;
  call.json(out);
}

void get_progress_review(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string& hero = context.hero();
  const int64_t total = hero.empty() ? 0 : hero_hand_count(context.hands(), hero);
  const int64_t size = auto_window(total);
  std::vector<WindowPoint> windows;
  std::vector<StatTrend> trends;
  if (!hero.empty()) {
    windows = winrate_windows(context.hands(), hero, size);
    trends = stat_trends(context.hands(), hero, size);
  }
  Json out = Json::object();
  if (trends.empty()) {
    out["available"] = false;
    return call.json(out);
  }
  const std::string key = "__progress__";
  const std::string signature = progress_signature(windows, trends);
  std::optional<std::string> hit;
  {
    Store store = app.open_store();
    hit = cached_text(store, key, signature);
  }
  std::string review;
  AiFailure why;
  if (hit) {
    review = std::move(*hit);
  } else {
    review = narrate_progress(windows, trends, "", &why);
    Store store = app.open_store();
    store_text(store, key, review, signature, Usage::kLogged);
  }
  out["available"] = true;
  out["review"] = review;
  out["cached"] = hit.has_value();
  if (why.failed()) out["reason"] = unavailable_text(AiText::kProgressReview, why);
  call.json(out);
}

}  // namespace feltwise::api

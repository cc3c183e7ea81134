/*
 * Keeps a pending-review flag in the store's settings. After an ingest that inserted hands, the
 * hero's newest session is found. When its signature differs from the one last recorded, the flag
 * is set to "1" and the new signature is stored. pending reads the flag; mark_seen clears it and
 * can record a seen session's signature, so that session is not flagged again until it changes.
 */
#include "coach/reviews.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/timestamps.h"
#include "hand/hand_list.h"
#include "stats/series.h"
#include "stats/sessions.h"
#include "stats/stats.h"

namespace feltwise {

namespace {

const Logger& logger() { return get_logger("reviews"); }

}  // namespace

bool flag_latest_session(Store& store, HandList hands, std::string_view hero) {
  // Without a hero name nothing is flagged and the store is not touched.
  if (hero.empty()) return false;
  // session_bounds puts the hands in hand-id order itself; the newest session is the last.
  const std::vector<Session> sessions = session_bounds(hands, hero);
  if (sessions.empty()) return false;
  const Session& latest = sessions.back();
  const std::string signature = session_signature(latest);
  const std::string before = store.get_setting(kReviewLatestSigKey).value_or("");
  // An unchanged signature means this session was already flagged or seen, so nothing is written.
  if (before == signature) return false;
  const std::string now = iso_utc();
  store.set_setting(kReviewPendingKey, "1", now);
  store.set_setting(kReviewLatestSigKey, signature, now);
  const std::string message = fmt::format("auto-review: flagged session {} ({} hands) as pending",
                                          latest.index, latest.hands);
  // The first stamp names the session: a session that grows is announced once.
  if (before.substr(0, before.find('|')) != latest.started) {
    logger().info(message);
  } else {
    logger().debug(message);
  }
  return true;
}

void flag_review_after_ingest(const StoreFactory& open, const IngestResult& result) {
  // Without inserted hands the store is not even opened.
  if (result.inserted == 0) return;
  Store store = open();  // closed when it goes out of scope, also on an error
  const std::vector<Hand> hands = store.load_hands();
  const std::vector<const Hand*> refs = hand_refs(hands);
  const std::string hero = choose_hero(store.get_setting(kHeroNameSetting).value_or(""), refs);
  flag_latest_session(store, refs, hero);
}

bool pending(Store& store) {
  const std::optional<std::string> flag = store.get_setting(kReviewPendingKey);
  return flag.has_value() && *flag == "1";
}

std::string session_signature(const Session& session) {
  // The signature is the start stamp, end stamp and hand count joined by "|". It changes whenever
  // the session gains hands or a later end.
  return session.started + "|" + session.ended + "|" + std::to_string(session.hands);
}

void mark_seen(Store& store, const Session* seen) {
  const std::string now = iso_utc();
  store.set_setting(kReviewPendingKey, "0", now);
  // With a null session only the flag is cleared, and the last signature stays as it was.
  if (seen != nullptr) store.set_setting(kReviewLatestSigKey, session_signature(*seen), now);
}

}  // namespace feltwise

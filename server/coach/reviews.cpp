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

namespace feltwise {

namespace {

const Logger& logger() { return get_logger("reviews"); }

}  // namespace

void flag_latest_session(Store& store, HandList hands) {
  // The hero is the hero of the first stored hand that names one: the lowest numeric id.
  const Hand* first = nullptr;
  for (const Hand* h : hands) {
    if (!h->hero().empty() && (first == nullptr || hand_id_less(h->hand_id(), first->hand_id())))
      first = h;
  }
  if (first == nullptr) return;
  const std::vector<Session> sessions = session_bounds(hands, first->hero().str());
  if (sessions.empty()) return;
  store.set_setting(kReviewPendingKey, "1", iso_utc());
  const Session& latest = sessions.back();
  logger().info(fmt::format("auto-review: flagged session {} ({} hands) as pending", latest.index,
                            latest.hands));
}

void flag_review_after_ingest(const StoreFactory& open, const IngestResult& result) {
  if (result.inserted == 0) return;
  Store store = open();  // closed when it goes out of scope, also on an error
  const std::vector<Hand> hands = store.load_hands();
  flag_latest_session(store, hand_refs(hands));
}

bool pending(Store& store) {
  const std::optional<std::string> flag = store.get_setting(kReviewPendingKey);
  return flag.has_value() && *flag == "1";
}

void mark_seen(Store& store) { store.set_setting(kReviewPendingKey, "0", iso_utc()); }

}  // namespace feltwise

// reviews: the review inbox, a review-pending flag in the store settings that the interface
// shows as a badge.
//
// The inbox listens to the ingestion pipeline: whenever an ingestion stores new hands it raises
// the flag `review_pending` ("1"); opening the latest session review lowers it ("0"). An absent
// flag reads as not pending. No AI work is done here: the debrief itself is written only when
// the user opens it.
//
// Threading: flag_review_after_ingest runs on the thread that ingested the hands (the folder
// watcher's or a request thread) and uses only a store it opens itself, so concurrent calls are
// safe. pending and mark_seen use the caller's store on the caller's thread.
#pragma once

#include <string_view>

#include "hand/hand_list.h"
#include "store/ingestion.h"
#include "store/store.h"

namespace feltwise {

// The settings key of the flag: "1" while a review waits, "0" once it was seen.
inline constexpr std::string_view kReviewPendingKey = "review_pending";

// The ingestion subscriber: after an ingestion that stored hands, opens a store with `open`,
// loads every hand, and when the hero (the first non-empty hero in store order) has a session,
// raises the flag and logs the latest session. Nothing happens when `result` stored nothing.
// Store errors propagate (the pipeline logs them). As a subscriber:
// `ingestion.subscribe(std::bind_front(&flag_review_after_ingest, factory))`.
void flag_review_after_ingest(const StoreFactory& open, const IngestResult& result);

// The inbox's work over `hands`, every stored hand in any order: when the hero (the hero of the
// lowest-numbered hand that names one) has a session, raises the flag and logs the latest
// session. Lets a caller that holds the stored hands in memory skip flag_review_after_ingest's
// full read.
void flag_latest_session(Store& store, HandList hands);

// Whether a review is waiting: the flag holds exactly "1".
bool pending(Store& store);

// Lowers the flag: stores "0" with the current UTC time.
void mark_seen(Store& store);

}  // namespace feltwise

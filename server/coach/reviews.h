// reviews: the review inbox, a review-pending flag in the store settings that the interface
// shows as a badge.
//
// The inbox listens to the ingestion pipeline: whenever an ingestion stores hands that change
// the hero's newest session it raises the flag `review_pending` ("1"); opening the latest
// session review lowers it ("0"). An absent flag reads as not pending. No AI work is done here:
// the debrief itself is written only when the user opens it.
//
// Threading: flag_review_after_ingest runs on the thread that ingested the hands (the folder
// watcher's or a request thread) and uses only a store it opens itself, so concurrent calls are
// safe. pending and mark_seen use the caller's store on the caller's thread.
#pragma once

#include <string>
#include <string_view>

#include "hand/hand_list.h"
#include "stats/sessions.h"
#include "store/ingestion.h"
#include "store/store.h"

namespace feltwise {

// The settings key of the flag: "1" while a review waits, "0" once it was seen.
inline constexpr std::string_view kReviewPendingKey = "review_pending";
// The settings key of the newest session last flagged: its first stamp, last stamp and hand
// count joined by "|".
inline constexpr std::string_view kReviewLatestSigKey = "review_latest_sig";

// The ingestion subscriber: after an ingestion that stored hands, opens a store with `open`,
// loads every hand and does flag_latest_session's work for the hero (choose_hero of
// stats/stats.h over the saved screen name and the hands in store order). Nothing happens
// when `result` stored nothing. Store errors propagate (the pipeline logs them). As a
// subscriber: `ingestion.subscribe(std::bind_front(&flag_review_after_ingest, factory))`.
void flag_review_after_ingest(const StoreFactory& open, const IngestResult& result);

// The inbox's work over `hands` (every stored hand, in any order) for `hero`: when his newest
// session is not the one last flagged (its signature differs from kReviewLatestSigKey's), raises
// the flag and stores the new signature, and when that session is a new one (another first
// stamp) logs it. So hands of other heroes, or of the hero's older sessions, raise nothing, and
// a session that keeps growing is logged once. Returns whether the flag was raised. Lets a
// caller that holds the stored hands in memory skip flag_review_after_ingest's full read.
bool flag_latest_session(Store& store, HandList hands, std::string_view hero);

// Whether a review is waiting: the flag holds exactly "1".
bool pending(Store& store);

// The signature of a session as kReviewLatestSigKey holds it.
std::string session_signature(const Session& session);

// Lowers the flag: stores "0" with the current UTC time. `seen`, when given, is the newest
// session the user was shown; it becomes the one last flagged, so that only hands that change
// it raise the flag again.
void mark_seen(Store& store, const Session* seen = nullptr);

}  // namespace feltwise

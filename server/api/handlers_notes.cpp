// (in progress)
#include "handlers.h"

namespace feltwise::api {
void get_tilt(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_study(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_session_review(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_review_latest(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_review_pending(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_progress_review(App&, Call&) { throw HttpError(501, "not implemented"); }
}  // namespace feltwise::api

// (in progress)
#include "handlers.h"

namespace feltwise::api {
void get_glossary(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_latest_report_card(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_report_card(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_progress(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_quests(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_streak(App&, Call&) { throw HttpError(501, "not implemented"); }
void post_streak_review(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_leak_of_the_week(App&, Call&) { throw HttpError(501, "not implemented"); }
}  // namespace feltwise::api

// (in progress)
#include "handlers.h"

namespace feltwise::api {
void get_player_summary(App&, Call&) { throw HttpError(501, "not implemented"); }
void post_player_chat(App&, Call&) { throw HttpError(501, "not implemented"); }
void post_coach(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_coach_prompt(App&, Call&) { throw HttpError(501, "not implemented"); }
void put_coach_prompt(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_ai_errors(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_leaks(App&, Call&) { throw HttpError(501, "not implemented"); }
void get_usage(App&, Call&) { throw HttpError(501, "not implemented"); }
}  // namespace feltwise::api

// (in progress)
#include "handlers.h"

namespace feltwise::api {
void get_hud_live(App&, Call&) { throw HttpError(501, "not implemented"); }
}  // namespace feltwise::api

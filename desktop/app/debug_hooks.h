// debug_hooks: what the app's tests observe of a running app, switched on by the environment
// only. FELTWISE_DEBUG_EVAL holds the body of an async JavaScript function that runs in the
// main page once it has loaded; its result is logged as "debug eval: <JSON>" (or "debug eval
// failed: <message>"). FELTWISE_DEBUG_SHOT names a PNG file that receives a picture of the
// whole screen after that, once the main window has painted again ("screenshot: <path>").
//
// Threading: UI thread only.
#pragma once

#include "app/shell.h"

namespace feltwise::desktop {

// Arms the hooks the environment asks for on `shell`'s main page; `shell` must outlive them.
void install_debug_hooks(Shell& shell);

}  // namespace feltwise::desktop

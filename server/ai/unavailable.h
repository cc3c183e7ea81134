// unavailable: the texts that tell the user why an AI text is missing.
//
// Every answer of the server that stands in for an AI text it could not write takes its words
// from here: what is missing (the coach's answer, a player read, the leak report …) and why.
// A missing key names the key variable, the model that needs it and where it goes (the key
// file ~/.feltwise/.env or the environment); any other cause (the network, a time-out, the
// provider's error status, an answer not in the form asked for) says so and blames no key.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "ai/llm.h"

namespace feltwise {

// The sentence that stands in for `text` when it failed for `why` (which must have failed),
// e.g. "Coach is unavailable right now: no ZAI_API_KEY is set for the model glm-5.2. Add the
// line ZAI_API_KEY=your-key to ~/.feltwise/.env or set ZAI_API_KEY in the environment."
std::string unavailable_text(AiText text, const AiFailure& why);

// The sentence that stands in for `text` when its sample of `hands` is under the `needed`
// hands it is written from.
std::string too_few_hands_text(AiText text, int64_t hands, int64_t needed);

}  // namespace feltwise

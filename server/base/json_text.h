// json_text: the one writer of JSON text for API bodies, exports and the command-line tools.
//
// Objects keep their insertion order (nlohmann::ordered_json). Floats are written in the
// shortest form that reads back to the same double, always with a decimal point or an
// exponent ("0.0", "33.333333333333336", "1e-05", "1e+16"), switching to the exponent form
// below 1e-4 and from 1e16 on; non-finite floats are written as null. Strings are written as
// UTF-8, escaping only the quote, the backslash and control characters.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace feltwise {

// The shortest text that reads back to `value`, as described above.
std::string format_float(double value);

// Appends the JSON text of `value` to `out`: compact (",", ":") when `indent` is negative,
// otherwise one member per line indented by `indent` spaces per level, with ": " after keys.
void write_json(const nlohmann::ordered_json& value, std::string& out, int indent = -1);

// The JSON text of `value` (see write_json).
std::string dump_json(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace feltwise

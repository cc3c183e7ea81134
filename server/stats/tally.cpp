/*
 * Computes a Tally's rounded percentage and its JSON object, where a tally without opportunities
 * shows pct as null.
 */
#include "stats/tally.h"

#include <nlohmann/json.hpp>

#include "base/money.h"

namespace feltwise {

std::optional<double> Tally::pct() const {
  if (opp == 0) return std::nullopt;
  // Example: made 1, opp 3 gives 33.333… and 33.3.
  return round_half_even(100.0 * static_cast<double>(made) / static_cast<double>(opp), 1);
}

nlohmann::ordered_json tally_json(const Tally& tally) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  const std::optional<double> pct = tally.pct();
  out["pct"] = pct ? nlohmann::ordered_json(*pct) : nlohmann::ordered_json(nullptr);
  out["made"] = tally.made;
  out["opp"] = tally.opp;
  return out;
}

}  // namespace feltwise

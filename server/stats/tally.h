// tally: a made/opportunity counter pair and its served form, the unit of the postflop lines
// (stats/postflop.h), the steal statistics (stats/steals.h) and the head-to-head rates
// (stats/vshero.h).
//
// Threading: Tally is a plain value; tally_json is pure and thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace feltwise {

// How often a line was taken (`made`) of the spots where it could be (`opp`).
struct Tally {
  int64_t made = 0;
  int64_t opp = 0;

  // 100 × made / opp rounded to one decimal (half to even); nothing when opp is 0.
  std::optional<double> pct() const;
  // Counts one opportunity, and one made when `taken`.
  void add(bool taken) {
    ++opp;
    if (taken) ++made;
  }
  // Adds the counts of `other`.
  Tally& operator+=(const Tally& other) {
    made += other.made;
    opp += other.opp;
    return *this;
  }
  friend bool operator==(const Tally&, const Tally&) = default;
};

// The JSON form of `tally`: {"pct": number or null, "made", "opp"} in that order.
nlohmann::ordered_json tally_json(const Tally& tally);

}  // namespace feltwise

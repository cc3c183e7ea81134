// players: the players seated in a list of hands, and the names among them closest to a name
// that is not, for telling a user which player he may have meant.
//
// Names are compared exactly as stored (case-sensitive); only the ranking of suggestions looks
// past case, so that a name differing from the asked one in case alone is always suggested.
//
// Threading: pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hand/hand_list.h"

namespace feltwise {

// One player seated in a list of hands and his number of hands there.
struct SeatedPlayer {
  std::string name;
  int64_t hands = 0;
  friend bool operator==(const SeatedPlayer&, const SeatedPlayer&) = default;
};

// Every player seated in `hands` with his number of hands, in the order first seated.
std::vector<SeatedPlayer> seated_players(HandList hands);

// Whether `name` (exactly as given) is seated in any of `hands`.
bool is_seated_anywhere(HandList hands, std::string_view name);

// Up to `limit` names of `players` closest to `name`, closest first: by edit distance (in code
// points) with letter case ignored, then by exact edit distance, then most hands, then by name
// (byte order). A name equal to `name` but for case comes before every other.
std::vector<std::string> closest_names(std::string_view name, std::span<const SeatedPlayer> players,
                                       size_t limit = 3);

}  // namespace feltwise

// cache_check: compares the frame's published hand list with the store, hand for hand, for the
// tests that follow the cache through ingestions, other processes' imports and deletions.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>

#include "api/app.h"
#include "hand/play_order.h"
#include "store/hand_codec.h"
#include "store/store.h"

namespace feltwise::api {

// What differs between the published list and the store, as text; "" when the list holds
// exactly the stored hands (each once, each the stored encoding), in the order of play when it
// says so. An empty cache agrees with any store.
inline std::string cache_against_store(App& app) {
  const HandsPtr cache = app.peek_hands();
  if (!cache) return "";
  std::map<std::string, std::string> stored;
  for (const Hand& hand : app.open_store().load_hands())
    stored.emplace(std::string(hand.hand_id()), encode_hand(hand));
  std::string out;
  std::map<std::string, int> seen;
  for (const Hand* hand : cache->hands) {
    const std::string id(hand->hand_id());
    if (++seen[id] == 2) out += fmt::format("hand {} is cached twice; ", id);
    const auto it = stored.find(id);
    if (it == stored.end()) {
      out += fmt::format("hand {} is cached but not stored; ", id);
    } else if (seen[id] == 1 && encode_hand(*hand) != it->second) {
      out += fmt::format("hand {} is cached in another form than stored; ", id);
    }
  }
  for (const auto& [id, blob] : stored)
    if (!seen.contains(id)) out += fmt::format("hand {} is stored but not cached; ", id);
  if (cache->stamp_ordered &&
      !std::is_sorted(cache->hands.begin(), cache->hands.end(),
                      [](const Hand* a, const Hand* b) { return played_before(*a, *b); }))
    out += "the list is not in the order of play; ";
  return out;
}

}  // namespace feltwise::api

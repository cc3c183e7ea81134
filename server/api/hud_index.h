// hud_index: the live HUD's index of stored hands per player.
//
// It lists every player's hands of one published hand list (in the list's order) by one pass
// over the list, and holds for each player asked for his statistics' counts over them and the
// latest of them, so the HUD answers twice a second without scanning a million hands and a
// player who sits down costs a walk over his own hands. It is brought forward to the next list
// by the changes of the merges between them (hands added, cached hands replaced by richer
// copies), which touch only the players seated in those hands. Each change gives a fresh index
// value; a published value is never modified, except for its per-player showdown profiles,
// which are filled in on first use under the entry's own lock.
//
// Threading: values are immutable once built (see above); the functions are pure.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "api/app.h"
#include "hand/play_order.h"
#include "stats/showdowns.h"
#include "stats/stats.h"

namespace feltwise::api {

// A player's stored hands in the order of the hand list; shared between index values.
using HandRefs = std::shared_ptr<const std::vector<const Hand*>>;

// One player's stored hands in the index.
struct PlayerHistory {
  HandRefs list;                 // his hands; null when none or not listed (see extend_index)
  StatCounts counts;             // over his hands
  const Hand* latest = nullptr;  // the latest of his hands (hand_is_later), null when none

  // His hands (empty when not listed).
  std::span<const Hand* const> hands() const;
  // His showdown profile over his hands with `recent` entries, computed on first use.
  std::shared_ptr<const ShowdownProfile> showdowns(Name player, int recent) const;

 private:
  mutable std::mutex mu_;
  mutable std::shared_ptr<const ShowdownProfile> showdowns_;
  mutable int showdowns_recent_ = -1;
};

struct HudIndex {
  HandsPtr hands;  // the list indexed; keeps its hands alive
  Name unlisted;   // the player whose hands are not listed
  // Every player's hands by name id (null for names without hands and for `unlisted`), so that
  // a player who sits down costs a walk over his own hands only.
  std::vector<HandRefs> postings;
  // The players asked for so far, by name id.
  std::unordered_map<uint32_t, std::shared_ptr<const PlayerHistory>> players;

  // The entry of `player`, or null when the index does not cover him.
  const PlayerHistory* find(Name player) const;
};
using HudIndexPtr = std::shared_ptr<const HudIndex>;

// Whether hand `a` was played after `b` (played_before of hand/play_order.h, reversed).
inline bool hand_is_later(const Hand& a, const Hand& b) { return played_before(b, a); }

// `base` (an index of the same list, or null) plus entries for those of `players` it lacks.
// Without a base every player's hands are listed by one pass over `hands`. The hands of
// `unlisted` (the HUD's hero, whose showdowns are never shown and whose list would be the whole
// history) are not listed: his entry holds his counts and latest hand, so that a new hand does
// not copy his list.
HudIndexPtr extend_index(const HudIndexPtr& base, const HandsPtr& hands,
                         std::span<const Name> players, Name unlisted = Name());

// `old` carried to `hands`, the list that `changes` (in order) led to from old's list; null
// when a change sorted the list whole (the index is then built anew). Entries of players
// seated in no changed hand are shared with `old`.
HudIndexPtr advance_index(const HudIndex& old, const HandsPtr& hands,
                          std::span<const ListChange> changes);

}  // namespace feltwise::api

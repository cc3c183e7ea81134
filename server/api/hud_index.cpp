#include "hud_index.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "series.h"
#include "sessions.h"

namespace feltwise::api {

namespace {

StatCounts counts_of(const Hand& hand, Name player) {
  StatCounts counts;
  tally_hand(hand, player, counts);
  return counts;
}

// Whether `player` has a seat in `hand` (a name seated twice counts once, as the statistics do).
bool seats(const Hand& hand, Name player) { return is_seated(hand, player); }

// Whether the player of seat `k` holds an earlier seat of the same hand too (a name seated twice
// counts once, as in the statistics).
bool seated_earlier(std::span<const Seat> seats, size_t k) {
  for (size_t j = 0; j < k; ++j)
    if (seats[j].player == seats[k].player) return true;
  return false;
}

// The latest of the entry's hands after `hand` joined them.
void take_if_later(PlayerHistory& entry, const Hand* hand) {
  if (!entry.latest || hand_is_later(*hand, *entry.latest)) entry.latest = hand;
}

}  // namespace

bool hand_is_later(const Hand& a, const Hand& b) {
  const auto ta = _parse_dt(a.datetime_et()), tb = _parse_dt(b.datetime_et());
  if (ta.has_value() != tb.has_value()) return ta.has_value();
  if (ta && *ta != *tb) return *ta > *tb;
  return hand_id_less(b.hand_id(), a.hand_id());
}

std::shared_ptr<const ShowdownProfile> PlayerHistory::showdowns(Name player, int recent) const {
  std::lock_guard lock(mu_);
  if (!showdowns_ || showdowns_recent_ != recent) {
    showdowns_ = std::make_shared<const ShowdownProfile>(showdown_profile(hands, player.str(), recent));
    showdowns_recent_ = recent;
  }
  return showdowns_;
}

const PlayerHistory* HudIndex::find(Name player) const {
  const auto it = players.find(player.id());
  return it == players.end() ? nullptr : it->second.get();
}

HudIndexPtr extend_index(const HudIndexPtr& base, const HandsPtr& hands,
                         std::span<const Name> players, Name unlisted) {
  std::vector<Name> missing;
  for (const Name p : players) {
    if (p.empty() || (base && base->find(p)) ||
        std::find(missing.begin(), missing.end(), p) != missing.end())
      continue;
    missing.push_back(p);
  }
  if (base && missing.empty()) return base;

  auto index = std::make_shared<HudIndex>();
  index->hands = hands;
  index->unlisted = unlisted;
  if (base) index->players = base->players;
  if (missing.empty()) return index;

  // One pass over the list for every missing player at once, by name id.
  constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  uint32_t max_id = 0;
  for (const Name p : missing) max_id = std::max(max_id, p.id());
  std::vector<uint32_t> slot_of(max_id + 1, kNone);
  for (uint32_t i = 0; i < missing.size(); ++i) slot_of[missing[i].id()] = i;
  std::vector<PlayerHistory> built(missing.size());
  for (const Hand* hand : hands->hands) {
    const auto hand_seats = hand->seats();
    for (size_t k = 0; k < hand_seats.size(); ++k) {
      const Name p = hand_seats[k].player;
      if (p.id() > max_id || slot_of[p.id()] == kNone || seated_earlier(hand_seats, k)) continue;
      PlayerHistory& entry = built[slot_of[p.id()]];
      if (p != unlisted) entry.hands.push_back(hand);
      tally_hand(*hand, p, entry.counts);
      take_if_later(entry, hand);
    }
  }
  for (size_t i = 0; i < missing.size(); ++i) {
    auto entry = std::make_shared<PlayerHistory>();
    entry->listed = missing[i] != unlisted;
    entry->hands = std::move(built[i].hands);
    entry->counts = built[i].counts;
    entry->latest = built[i].latest;
    index->players[missing[i].id()] = std::move(entry);
  }
  return index;
}

HudIndexPtr advance_index(const HudIndex& old, const HandsPtr& hands,
                          std::span<const ListChange> changes) {
  auto index = std::make_shared<HudIndex>();
  index->hands = hands;
  index->unlisted = old.unlisted;
  index->players = old.players;
  // Entries copied for this step, so one player touched by several changes is copied once.
  std::unordered_set<uint32_t> copied;
  const auto entry_for = [&](Name p) -> PlayerHistory* {
    const auto it = index->players.find(p.id());
    if (it == index->players.end()) return nullptr;
    if (copied.insert(p.id()).second) {
      auto copy = std::make_shared<PlayerHistory>();
      copy->listed = it->second->listed;
      copy->hands = it->second->hands;
      copy->counts = it->second->counts;
      copy->latest = it->second->latest;
      it->second = copy;
    }
    return const_cast<PlayerHistory*>(it->second.get());
  };
  for (const ListChange& change : changes) {
    // A list sorted whole changes the order of the players' lists: build anew.
    if (change.reordered) return nullptr;
    for (const auto& [before, after] : change.replaced) {
      const auto after_seats = after->seats();
      for (size_t k = 0; k < after_seats.size(); ++k) {
        const Name p = after_seats[k].player;
        if (seated_earlier(after_seats, k) || !seats(*before, p)) continue;
        PlayerHistory* entry = entry_for(p);
        if (!entry) continue;
        if (entry->listed) {
          const auto at = std::find(entry->hands.rbegin(), entry->hands.rend(), before);
          if (at != entry->hands.rend()) *at = after;
        }
        entry->counts -= counts_of(*before, p);
        entry->counts += counts_of(*after, p);
        if (entry->latest == before) entry->latest = after;
      }
    }
    for (const Hand* hand : change.added) {
      const auto hand_seats = hand->seats();
      for (size_t k = 0; k < hand_seats.size(); ++k) {
        const Name p = hand_seats[k].player;
        if (seated_earlier(hand_seats, k)) continue;
        PlayerHistory* entry = entry_for(p);
        if (!entry) continue;
        if (entry->listed) {
          const auto at = std::upper_bound(entry->hands.begin(), entry->hands.end(), hand,
                                           merged_order_less);
          entry->hands.insert(at, hand);
        }
        tally_hand(*hand, p, entry->counts);
        take_if_later(*entry, hand);
      }
    }
  }
  return index;
}

}  // namespace feltwise::api

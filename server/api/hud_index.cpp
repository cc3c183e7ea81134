/*
 * Builds and carries forward the live HUD's per-player hand index. extend_index either reuses a
 * base index's shared posting lists or builds them in one pass over the whole hand list. It then
 * adds an entry, holding counts and latest hand, for each requested player the index lacks.
 * advance_index copies an old index's maps and applies each merge change: a replaced hand swaps
 * pointers and counts, and an added hand is inserted in play order and tallied. Lists and entries
 * are copied only for players a change touches, so all others stay shared with the old index.
 */
#include "api/hud_index.h"

#include <algorithm>
#include <limits>

#include "hand/play_order.h"

namespace feltwise::api {

namespace {

// A single hand's counts on their own, so that a replaced hand's share can be taken out of a
// running total and the new copy's share put in.
StatCounts counts_of(const Hand& hand, Name player) {
  StatCounts counts;
  tally_hand(hand, player, counts);
  return counts;
}

// Whether the player of seat `k` holds an earlier seat of the same hand too (a name seated twice
// counts once, as in the statistics).
bool seated_earlier(std::span<const Seat> seats, size_t k) {
  // Example: with seats A, B, A and k = 2, A is found at j = 0, so A's second seat is skipped and
  // the hand counts once for A.
  for (size_t j = 0; j < k; ++j)
    if (seats[j].player == seats[k].player) return true;
  return false;
}

// `entry`'s counts and latest hand over `hands` (which seat `player`).
void tally_all(PlayerHistory& entry, std::span<const Hand* const> hands, Name player) {
  for (const Hand* hand : hands) {
    tally_hand(*hand, player, entry.counts);
    // Keeps the hand played last, whatever the order of `hands`; on a tie the one met first stays.
    if (!entry.latest || hand_is_later(*hand, *entry.latest)) entry.latest = hand;
  }
}

}  // namespace

std::span<const Hand* const> PlayerHistory::hands() const {
  // A null list, meaning no hands or the unlisted player, reads as empty.
  if (!list) return {};
  return *list;
}

std::shared_ptr<const ShowdownProfile> PlayerHistory::showdowns(Name player, int recent) const {
  std::lock_guard lock(mu_);
  // One profile is cached for one `recent` at a time, and asking with another `recent` replaces
  // it. A caller holding the returned pointer keeps its profile alive after the replacement.
  if (!showdowns_ || showdowns_recent_ != recent) {
    showdowns_ =
        std::make_shared<const ShowdownProfile>(showdown_profile(hands(), player.str(), recent));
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
  // The requested players the base lacks, once each; empty names are skipped.
  std::vector<Name> missing;
  for (const Name p : players) {
    if (p.empty() || (base && base->find(p)) ||
        std::find(missing.begin(), missing.end(), p) != missing.end())
      continue;
    missing.push_back(p);
  }
  // With nothing to add, the base itself is returned and no copy is made.
  if (base && missing.empty()) return base;

  auto index = std::make_shared<HudIndex>();
  index->hands = hands;
  index->unlisted = unlisted;
  auto unlisted_entry = std::make_shared<PlayerHistory>();
  if (base) {
    // Only the shared pointers are copied; the lists and entries themselves stay shared with the
    // base.
    index->postings = base->postings;
    index->players = base->players;
  } else {
    // One pass: every player's hands, and the unlisted player's counts on the way.
    std::vector<std::vector<const Hand*>> lists(Name::table_size());
    for (const Hand* hand : hands->hands) {
      const auto hand_seats = hand->seats();
      for (size_t k = 0; k < hand_seats.size(); ++k) {
        const Name p = hand_seats[k].player;
        if (p.empty() || seated_earlier(hand_seats, k)) continue;
        if (p == unlisted) {
          // The unlisted player is tallied hand by hand rather than listed, so his whole history
          // never becomes one list.
          tally_all(*unlisted_entry, std::span<const Hand* const>(&hand, 1), p);
        } else {
          lists[p.id()].push_back(hand);
        }
      }
    }
    // Sized by the name table, so any current name id indexes it; ids without hands stay null.
    index->postings.resize(lists.size());
    for (size_t id = 0; id < lists.size(); ++id) {
      if (!lists[id].empty())
        index->postings[id] =
            std::make_shared<const std::vector<const Hand*>>(std::move(lists[id]));
    }
    if (!unlisted.empty()) index->players[unlisted.id()] = unlisted_entry;
  }
  for (const Name p : missing) {
    // The unlisted entry already holds the counts tallied in the pass. An entry built from his
    // null list would replace them with empty counts.
    if (p == unlisted && index->find(p)) continue;
    auto entry = std::make_shared<PlayerHistory>();
    // An id past the end of postings gets no list, so its entry stays empty.
    if (p.id() < index->postings.size()) entry->list = index->postings[p.id()];
    tally_all(*entry, entry->hands(), p);
    index->players[p.id()] = std::move(entry);
  }
  return index;
}

HudIndexPtr advance_index(const HudIndex& old, const HandsPtr& hands,
                          std::span<const ListChange> changes) {
  auto index = std::make_shared<HudIndex>();
  index->hands = hands;
  index->unlisted = old.unlisted;
  index->postings = old.postings;
  index->players = old.players;
  // Lists and entries copied for this step, so one player touched by several changes is
  // copied once.
  std::unordered_map<uint32_t, std::vector<const Hand*>> lists;
  std::unordered_map<uint32_t, std::shared_ptr<PlayerHistory>> entries;
  const auto list_for = [&](Name p) -> std::vector<const Hand*>& {
    // The shared list is copied only on a player's first touch in this step; later changes edit
    // that copy.
    auto [it, fresh] = lists.try_emplace(p.id());
    if (fresh && p.id() < index->postings.size() && index->postings[p.id()])
      it->second = *index->postings[p.id()];
    return it->second;
  };
  const auto entry_for = [&](Name p) -> PlayerHistory* {
    if (const auto it = entries.find(p.id()); it != entries.end()) return it->second.get();
    const auto kept = index->players.find(p.id());
    // A player not yet asked for has no entry to update, but his list is still kept current.
    if (kept == index->players.end()) return nullptr;
    // A fresh entry is built because the old one is shared. Its showdown cache is not carried
    // over, so profiles are recomputed over the new list.
    auto copy = std::make_shared<PlayerHistory>();
    copy->counts = kept->second->counts;
    copy->latest = kept->second->latest;
    return (entries[p.id()] = std::move(copy)).get();
  };
  for (const ListChange& change : changes) {
    // A list sorted whole changes the order of the players' lists: build anew.
    if (change.reordered) return nullptr;
    for (const auto& [before, after] : change.replaced) {
      const auto after_seats = after->seats();
      for (size_t k = 0; k < after_seats.size(); ++k) {
        const Name p = after_seats[k].player;
        // Only players seated in both copies are updated here.
        if (seated_earlier(after_seats, k) || !is_seated(*before, p)) continue;
        if (p != index->unlisted) {
          std::vector<const Hand*>& list = list_for(p);
          // The search runs from the back; if the hand is not found, the list is left as it was.
          const auto at = std::find(list.rbegin(), list.rend(), before);
          if (at != list.rend()) *at = after;
        }
        if (PlayerHistory* entry = entry_for(p)) {
          entry->counts -= counts_of(*before, p);
          entry->counts += counts_of(*after, p);
          if (entry->latest == before) entry->latest = after;
        }
      }
    }
    for (const Hand* hand : change.added) {
      const auto hand_seats = hand->seats();
      for (size_t k = 0; k < hand_seats.size(); ++k) {
        const Name p = hand_seats[k].player;
        if (p.empty() || seated_earlier(hand_seats, k)) continue;
        if (p != index->unlisted) {
          std::vector<const Hand*>& list = list_for(p);
          // Keeps play order and places the new hand after every hand it is not played before.
          // With hands at times 1 and 3, a hand at 2 goes between them, and one at 3 goes after
          // the existing 3.
          const auto at =
              std::upper_bound(list.begin(), list.end(), hand,
                               [](const Hand* a, const Hand* b) { return played_before(*a, *b); });
          list.insert(at, hand);
        }
        if (PlayerHistory* entry = entry_for(p)) {
          tally_hand(*hand, p, entry->counts);
          if (!entry->latest || hand_is_later(*hand, *entry->latest)) entry->latest = hand;
        }
      }
    }
  }
  for (auto& [id, list] : lists) {
    // A name id that is new since the old index grows postings; any gap stays null.
    if (id >= index->postings.size()) index->postings.resize(id + 1);
    index->postings[id] = std::make_shared<const std::vector<const Hand*>>(std::move(list));
  }
  for (auto& [id, entry] : entries) {
    // Entries point at the newly published lists, so the list loop must run first.
    if (id < index->postings.size()) entry->list = index->postings[id];
    index->players[id] = std::move(entry);
  }
  return index;
}

}  // namespace feltwise::api

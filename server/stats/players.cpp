/*
 * Lists the players seated across a set of hands with their hand counts, and tells whether a name
 * is seated anywhere. For a name that is not found, it ranks the seated names by how close they
 * are. seated_players keeps the order in which names were first seated, through a map from Name id
 * to output row. closest_names takes those rows, decodes each name to code points, lowers Latin
 * case, and sorts by two edit distances, with hand count and name breaking ties.
 */
#include "stats/players.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace feltwise {
namespace {

// The code points of valid UTF-8 text (a stray byte stands for itself).
std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone sets the length. For C3 A9, the lead C3 gives length 2; its low five
    // bits 0x03, shifted by 6 and or-ed with 0x29, give U+00E9.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || i + length > text.size()) {
      out.push_back(lead);
      ++i;
      continue;
    }
    char32_t c = lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

// `c` in lower case, for the Latin letters (ASCII and Latin-1) screen names mostly use.
char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // Maps the Latin-1 capitals 0xC0..0xDE up by 32; 0xD7 is the multiplication sign, which has no
  // case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

std::u32string lowered(std::u32string text) {
  for (char32_t& c : text) c = lower(c);
  return text;
}

// The Levenshtein distance of `a` and `b` (insertions, deletions and substitutions).
size_t edit_distance(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // Single-row dynamic programming: above is the previous row's cell, row[j - 1] is the
      // current row's left cell, and diagonal is the previous row's left cell, saved before it was
      // overwritten.
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<SeatedPlayer> seated_players(HandList hands) {
  std::vector<SeatedPlayer> out;
  std::unordered_map<uint32_t, size_t> slot_of;  // Name id -> index in out
  for (const Hand* h : hands) {
    const std::span<const Seat> seats = h->seats();
    for (size_t k = 0; k < seats.size(); ++k) {
      const Name p = seats[k].player;
      bool earlier = false;  // a name seated twice in one hand counts once
      for (size_t j = 0; j < k && !earlier; ++j) earlier = seats[j].player == p;
      // Checking only the earlier seats counts a name once per hand; empty names are never listed.
      if (p.empty() || earlier) continue;
      const auto [it, added] = slot_of.try_emplace(p.id(), out.size());
      if (added) out.push_back({std::string(p.str()), 0});
      ++out[it->second].hands;
    }
  }
  return out;
}

bool is_seated_anywhere(HandList hands, std::string_view name) {
  const std::optional<Name> n = Name::find(name);
  if (!n || n->empty()) return false;
  return std::any_of(hands.begin(), hands.end(), [&](const Hand* h) { return is_seated(*h, *n); });
}

std::vector<std::string> closest_names(std::string_view name, std::span<const SeatedPlayer> players,
                                       size_t limit) {
  const std::u32string asked = code_points(name);
  const std::u32string asked_lower = lowered(asked);
  struct Ranked {
    size_t folded, exact;
    int64_t hands;
    const std::string* name;
    bool operator<(const Ranked& o) const {
      // hands is swapped between the two sides so that more hands sort first; a name differing
      // only in case has a folded distance of 0 and so leads.
      return std::tie(folded, exact, o.hands, *name) < std::tie(o.folded, o.exact, hands, *o.name);
    }
  };
  std::vector<Ranked> ranked;
  ranked.reserve(players.size());
  for (const SeatedPlayer& p : players) {
    const std::u32string points = code_points(p.name);
    ranked.push_back({edit_distance(asked_lower, lowered(points)), edit_distance(asked, points),
                      p.hands, &p.name});
  }
  const size_t n = std::min(limit, ranked.size());
  // Only the first n entries are ordered; a limit of 0 or no players gives an empty result.
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(n), ranked.end());
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) out.push_back(*ranked[i].name);
  return out;
}

}  // namespace feltwise

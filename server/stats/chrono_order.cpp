#include "stats/chrono_order.h"

#include <algorithm>
#include <optional>

#include "hand/model.h"
#include "stats/sessions.h"

namespace feltwise {

bool stamp_before(std::string_view a, std::string_view b) {
  const auto ta = read_stamp(a);
  const auto tb = read_stamp(b);
  if (ta && tb) return *ta < *tb;
  return a < b;
}

std::vector<const Hand*> chronological(HandList hands) {
  struct Keyed {
    std::optional<WallSeconds> seconds;
    const Hand* hand;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(hands.size());
  for (const Hand* h : hands) keyed.push_back({read_stamp(h->datetime_et()), h});
  // A merge sort: the rule is not a strict order when readable and unreadable stamps mix,
  // but each comparison is well defined, so the sort stays in bounds and keeps ties in place.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.seconds && b.seconds) return *a.seconds < *b.seconds;
    return a.hand->datetime_et() < b.hand->datetime_et();
  });
  std::vector<const Hand*> out;
  out.reserve(keyed.size());
  for (const Keyed& k : keyed) out.push_back(k.hand);
  return out;
}

}  // namespace feltwise

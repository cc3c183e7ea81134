#include "stats/sessions.h"

#include <nlohmann/json.hpp>

#include "base/money.h"
#include "stats/ledger.h"
#include "stats/series.h"

namespace feltwise {
namespace {

// The hero's hands in numeric hand-id order, cut into sessions: `starts` holds the position in
// `hands` of each session's first hand.
struct Buckets {
  std::vector<const Hand*> hands;
  std::vector<size_t> starts;

  size_t size() const { return starts.size(); }
  std::span<const Hand* const> at(size_t k) const {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : hands.size();
    return std::span<const Hand* const>(hands).subspan(starts[k], end - starts[k]);
  }
};

// A hand opens a new bucket when both its time and the last readable time before it are
// known and it comes more than the gap after it; an unreadable time joins the current bucket
// and leaves the remembered time alone. Times earlier than the remembered one never split.
Buckets bucket_hands(HandList hands, std::string_view hero, int gap_minutes) {
  Buckets b;
  const std::optional<Name> name = Name::find(hero);
  if (!name) return b;
  for (const Hand* h : hands)
    if (is_seated(*h, *name)) b.hands.push_back(h);
  sort_by_hand_id(b.hands);
  const int64_t gap_seconds = int64_t{gap_minutes} * 60;
  std::optional<WallSeconds> last;
  for (size_t i = 0; i < b.hands.size(); ++i) {
    const std::optional<WallSeconds> t = read_stamp(b.hands[i]->datetime_et());
    if (i == 0 || (t && last && *t - *last > gap_seconds)) b.starts.push_back(i);
    if (t) last = t;
  }
  return b;
}

// The session numbered `index` of the hero's hands `bucket` (not empty).
Session summarize(std::span<const Hand* const> bucket, std::string_view hero, Name name,
                  int64_t index, MoneyScope money) {
  Session s;
  s.index = index;
  s.started = std::string(bucket.front()->datetime_et());
  s.ended = std::string(bucket.back()->datetime_et());
  s.hands = static_cast<int64_t>(bucket.size());
  double bb = 0.0;
  for (const Hand* h : bucket) bb += in_big_blinds(net_cents(*h, name), *h);
  s.bb_per_100 = round_half_even(bb / static_cast<double>(bucket.size()) * 100.0, 1);
  s.stats = compute_player_stats(bucket, hero, money);
  s.net_cents = s.stats.net_cents;  // the hero's net over the counted hands, or 0 per currency
  if (!money_per_currency(s.stats)) {
    for (const Hand* h : bucket) {
      if (!money.counts(*h)) continue;
      s.currency = std::string(h->currency().str());
      break;
    }
  }
  return s;
}

}  // namespace

std::vector<Session> group_sessions(HandList hands, std::string_view hero, int gap_minutes,
                                    MoneyScope money) {
  const Buckets b = bucket_hands(hands, hero, gap_minutes);
  std::vector<Session> sessions;
  if (b.size() == 0) return sessions;
  const Name name = *Name::find(hero);
  sessions.reserve(b.size());
  for (size_t k = 0; k < b.size(); ++k)
    sessions.push_back(summarize(b.at(k), hero, name, static_cast<int64_t>(k) + 1, money));
  return sessions;
}

std::vector<Session> session_bounds(HandList hands, std::string_view hero, int gap_minutes) {
  const Buckets b = bucket_hands(hands, hero, gap_minutes);
  std::vector<Session> sessions(b.size());
  for (size_t k = 0; k < b.size(); ++k) {
    const auto bucket = b.at(k);
    Session& s = sessions[k];
    s.index = static_cast<int64_t>(k) + 1;
    s.started = std::string(bucket.front()->datetime_et());
    s.ended = std::string(bucket.back()->datetime_et());
    s.hands = static_cast<int64_t>(bucket.size());
  }
  return sessions;
}

std::optional<std::vector<const Hand*>> session_hands_at(HandList hands, std::string_view hero,
                                                         int64_t index) {
  if (index < 1) return std::nullopt;
  const Buckets b = bucket_hands(hands, hero, kSessionGapMinutes);
  if (b.size() == 0) {
    if (index == 1) return std::vector<const Hand*>{};
    return std::nullopt;
  }
  if (static_cast<uint64_t>(index) > b.size()) return std::nullopt;
  const auto bucket = b.at(static_cast<size_t>(index - 1));
  return std::vector<const Hand*>(bucket.begin(), bucket.end());
}

nlohmann::ordered_json to_json(const Session& s, bool with_stats) {
  const bool per_currency = money_per_currency(s.stats);
  nlohmann::ordered_json out = {
      {"index", s.index}, {"started", s.started}, {"ended", s.ended}, {"hands", s.hands}};
  if (!per_currency) out["net_cents"] = s.net_cents;
  out["bb_per_100"] = s.bb_per_100;
  if (with_stats) out["stats"] = to_json(s.stats);
  if (per_currency) {
    static constexpr const StatField& kNet = *find_stat_field("net_cents");
    out[std::string(kNet.currency_key)] = by_currency_json(s.stats, kNet);
  } else if (!s.currency.empty()) {
    out["currency"] = s.currency;
  }
  return out;
}

}  // namespace feltwise

// The coaching pages' numbers that need no AI: the stat glossary, session report cards,
// progress windows and trends, quests, the daily review streak and the leak of the week. Each
// answer is one engine function over the frame's shared hand list; the streak reads (and, on
// a review, writes) its three settings through a store opened for the request.
#include <charconv>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/handlers.h"
#include "base/timestamps.h"
#include "coach/glossary.h"
#include "coach/leakofweek.h"
#include "coach/progress.h"
#include "coach/quests.h"
#include "coach/reportcard.h"
#include "coach/streaks.h"
#include "hand/play_order.h"
#include "stats/currency.h"
#include "stats/sessions.h"

namespace feltwise::api {
namespace {

using Json = nlohmann::ordered_json;

// The hands a report card of `session` looks at: the hero's hands in hand-list order and, when
// the session's first and last stamps both read as date and time, only those whose own time
// lies between them (inclusive). A hand whose stamp cannot be read is then left out, since it
// cannot be shown to lie inside the session.
std::vector<const Hand*> card_hands(HandList hands, std::string_view hero, const Session& session) {
  std::vector<const Hand*> out;
  const std::optional<Name> name = Name::find(hero);
  if (!name || name->empty()) return out;
  const std::optional<WallSeconds> first = read_stamp(session.started);
  const std::optional<WallSeconds> last = read_stamp(session.ended);
  const bool narrow = first && last;
  for (const Hand* h : hands) {
    if (!is_seated(*h, *name)) continue;
    if (narrow) {
      const std::optional<WallSeconds> t = read_stamp(h->datetime_et());
      if (!t || *t < *first || *t > *last) continue;
    }
    out.push_back(h);
  }
  return out;
}

// Answers the report card of the hero's session chosen by `pick` from his sessions (oldest
// first); `pick` returns the chosen one or null, in which case the answer is 404 `missing`.
template <typename Pick>
void answer_report_card(RequestContext& context, Call& call, Pick pick, const char* missing) {
  const Session* picked = pick(context.sessions());
  if (!picked) not_found(missing);
  const RequestContext::OneCurrencySession one = context.in_one_currency(*picked);
  const std::vector<const Hand*> hands =
      card_hands(context.currency_hands(), context.hero(), one.session);
  nlohmann::ordered_json answer = to_json(build_report_card(one.session, hands, one.currency));
  answer["currency"] = one.currency;  // the session's own: its amounts are in it
  call.json(answer);
}

// A stored streak count: the setting's text as a decimal integer, 0 when absent or unreadable.
int64_t count_setting(const std::optional<std::string>& text) {
  if (!text) return 0;
  int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  return ec == std::errc() && ptr == end ? value : 0;
}

// The three stored streak values.
struct StoredStreak {
  int64_t count = 0;
  int64_t best = 0;
  std::string last_review;
};

StoredStreak read_streak(Store& store) {
  StoredStreak s;
  s.count = count_setting(store.get_setting("streak_count"));
  s.best = count_setting(store.get_setting("streak_best"));
  s.last_review = store.get_setting("streak_last_review").value_or("");
  return s;
}

// The streak answer: the state's fields followed by the badge of its current streak.
Json streak_json(const StreakState& state) {
  Json out = to_json(state);
  out["emoji"] = std::string(streak_emoji(state.current));
  return out;
}

}  // namespace

void get_glossary(RequestContext&, Call& call) { call.json(as_list()); }

void get_latest_report_card(RequestContext& context, Call& call) {
  answer_report_card(
      context, call,
      [](const std::vector<Session>& sessions) {
        return sessions.empty() ? nullptr : &sessions.back();
      },
      "no sessions");
}

void get_report_card(RequestContext& context, Call& call) {
  const int64_t index = call.path_int(0, "index");
  answer_report_card(
      context, call,
      [index](const std::vector<Session>& sessions) -> const Session* {
        for (const Session& s : sessions)
          if (s.index == index) return &s;
        return nullptr;
      },
      "session not found");
}

void get_progress(RequestContext& context, Call& call) {
  const int64_t window = call.query_int("window", 0);
  // The engine needs a positive size; 0 asks for the automatic one.
  if (window < 0)
    invalid("query parameter \"window\" must be 0 (automatic) or a positive integer, got " +
            std::to_string(window));
  const std::string& hero = context.hero();
  Json out = Json::object();
  if (hero.empty()) {
    out["available"] = false;
    return call.json(out);
  }
  const HandList hands = context.hands();
  const int64_t size = window != 0 ? window : auto_window(hero_hand_count(hands, hero));
  const std::vector<WindowPoint> windows = winrate_windows(hands, hero, size);
  const std::vector<StatTrend> trends = stat_trends(hands, hero, size);
  out["available"] = !windows.empty();
  out["window_size"] = size;
  out["windows"] = Json::array();
  for (const WindowPoint& w : windows) out["windows"].push_back(to_json(w));
  out["trends"] = Json::array();
  for (const StatTrend& t : trends) out["trends"].push_back(to_json(t));
  call.json(out);
}

void get_quests(RequestContext& context, Call& call) {
  const std::string& hero = context.hero();
  const std::vector<Quest> quests =
      hero.empty() ? std::vector<Quest>{} : build_quests(context.hands(), hero);
  Json out = Json::object();
  out["quests"] = Json::array();
  for (const Quest& q : quests) out["quests"].push_back(to_json(q));
  out["summary"] = to_json(quest_summary(quests));
  call.json(out);
}

void get_streak(RequestContext& context, Call& call) {
  App& app = context.app();
  StoredStreak stored;
  {
    Store store = app.open_store();
    stored = read_streak(store);
  }
  call.json(streak_json(compute_streak(stored.count, stored.best, stored.last_review)));
}

void post_streak_review(RequestContext& context, Call& call) {
  App& app = context.app();
  ReviewOutcome outcome;
  {
    Store store = app.open_store();
    const StoredStreak stored = read_streak(store);
    outcome = record_review(stored.count, stored.best, stored.last_review);
    const std::string now = iso_utc();
    for (const auto& [key, value] : outcome.writes) store.set_setting(key, value, now);
  }
  call.json(streak_json(outcome.state));
}

void get_leak_of_the_week(RequestContext& context, Call& call) {
  const std::string& hero = context.hero();
  if (hero.empty()) not_found("no hero hands");
  call.json(to_json(build_leak_of_the_week(context.hands(), hero)));
}

}  // namespace feltwise::api

// The plain-English hand search: the request text becomes a query through one AI call, the
// query runs over the shared hand list, and the answer lists the hero's digests of the matched
// hands. A request the AI did not turn into a query runs as the empty query (all the hero's
// hands), and the answer says so (`understood` false and the `reason`).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ai/unavailable.h"
#include "api/handlers.h"
#include "coach/handsearch.h"
#include "stats/notebook.h"

namespace feltwise::api {

// The matching looks at the hands of the first hand's hero, while the digests are those of the
// resolved hero: when a configured hero differs, `count` and `hands` can disagree.
void post_search(App& app, Call& call) {
  const std::string text = call.required_body_text("query");
  const HandsPtr snap = app.hands();
  AiFailure why;
  const HandQuery query = query_from_text(text, "", &why);
  const std::vector<const Hand*> matched = search(snap->list(), query);
  const std::string hero = app.resolve_hero(snap->list());

  std::unordered_set<std::string_view> ids;
  ids.reserve(matched.size());
  for (const Hand* h : matched) ids.insert(h->hand_id());
  nlohmann::ordered_json hands = nlohmann::ordered_json::array();
  for (const HandDigest& d : player_hand_digests(snap->list(), hero))
    if (ids.contains(d.hand_id)) hands.push_back(to_json(d));

  nlohmann::ordered_json answer = nlohmann::ordered_json::object();
  answer["count"] = matched.size();
  answer["query"] = to_json(query);
  answer["hands"] = std::move(hands);
  answer["understood"] = !why.failed();
  if (why.failed()) answer["reason"] = unavailable_text(AiText::kHandSearch, why);
  call.json(answer);
}

}  // namespace feltwise::api

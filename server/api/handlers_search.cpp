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

// The matching looks at the hero's own hands (those of his hand histories); the digests are
// his.
void post_search(RequestContext& context, Call& call) {
  const std::string text = call.required_body_text("query");
  AiFailure why;
  const HandQuery query = query_from_text(text, "", &why);
  const std::vector<const Hand*> matched = search(context.hands(), context.hero(), query);
  const std::string& hero = context.hero();

  std::unordered_set<std::string_view> ids;
  ids.reserve(matched.size());
  for (const Hand* h : matched) ids.insert(h->hand_id());
  nlohmann::ordered_json hands = nlohmann::ordered_json::array();
  for (const HandDigest& d : player_hand_digests(context.hands(), hero))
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

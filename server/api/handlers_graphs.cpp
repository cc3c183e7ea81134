// The graph endpoints and the drill-down on one player: the hero's five distributions over the
// hands that pass the query's dashboard filter (RequestContext::filter), a player's detail
// profile, his hand list, the replay of one stored hand, his showdown profile
// and his tendencies against the hero. Each answer is one engine function over the frame's
// shared hand list (the replay reads its hand from the store instead). The tendencies against
// the hero sum his net in one currency: the query's "currency", else his most-played one.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api/handlers.h"
#include "stats/currency.h"
#include "stats/graphs.h"
#include "stats/notebook.h"
#include "stats/playerdetail.h"
#include "stats/showdowns.h"
#include "stats/vshero.h"

namespace feltwise::api {
namespace {

using Json = nlohmann::ordered_json;

// Answers `graph` of the filtered hands for the hero (the empty name when there is none).
template <typename Graph>
void answer_graph(RequestContext& context, Call& call, Graph graph) {
  call.json_list(graph(context.filtered_hands(), context.hero()));
}

}  // namespace

void get_graph_by_position(RequestContext& context, Call& call) {
  answer_graph(context, call, winnings_by_position);
}

void get_graph_max_street(RequestContext& context, Call& call) {
  answer_graph(context, call, max_street_distribution);
}

void get_graph_by_hour(RequestContext& context, Call& call) {
  answer_graph(context, call, winnings_by_hour);
}

void get_graph_showdown_strength(RequestContext& context, Call& call) {
  answer_graph(context, call, showdown_by_strength);
}

void get_graph_pot_size(RequestContext& context, Call& call) {
  answer_graph(context, call, pot_size_distribution);
}

void get_player_detail(RequestContext& context, Call& call) {
  const std::string& name = call.path(0);
  call.json(player_detail(context.hands(), name));
}

void get_player_hands(RequestContext& context, Call& call) {
  const std::string& name = call.path(0);
  const Page page = call.query_page();
  std::vector<HandDigest> digests = player_hand_digests(context.hands(), name);
  page.apply(digests);
  call.json_list(std::move(digests));
}

void get_hand(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string& hand_id = call.path(0);
  std::optional<Hand> hand;
  {
    Store store = app.open_store();
    hand = store.hand_by_id(hand_id);
  }
  if (!hand) not_found("hand not found");
  call.json(replay(*hand));
}

void get_player_showdowns(RequestContext& context, Call& call) {
  const std::string& name = call.path(0);
  call.json(to_json(showdown_profile(context.hands(), name)));
}

void get_player_vs_hero(RequestContext& context, Call& call) {
  const std::string& name = call.path(0);
  const std::string& hero = context.hero();
  if (hero.empty() || hero == name) {
    Json out = Json::object();
    out["villain"] = name;
    out["hands_together"] = 0;
    return call.json(out);
  }
  // The hero's net in the hands of the query's currency, else of his most-played one.
  call.json(vs_hero_stats(context.hands(), hero, name, MoneyScope(context.money_currency())));
}

}  // namespace feltwise::api

// request_context: what one request's answer is computed over — the published hand list, the
// hero, the currency the answer's money is in, the dashboard filter of the query and the hero's
// sessions — each settled once per
// request by the frame's rules, so that every endpoint, review and coach text of one request
// sees the same hero, hands and sessions.
//
// The hero rule (hero_of) is the one rule of the whole server: the saved `hero_name` setting
// when it is not empty, else the hero of the first hand of the list (the order of play) that
// names one. The review inbox applies the same rule on its own thread.
//
// Everything is computed on first use: a request that never asks for the hands never loads
// them, and one that asks twice gets the same values.
//
// Threading: a context belongs to the one request (one worker thread) it was made for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/app.h"
#include "api/http.h"
#include "base/names.h"
#include "hand/hand_list.h"
#include "stats/currency.h"
#include "stats/filters.h"
#include "stats/sessions.h"
#include "stats/stats.h"
#include "store/store.h"

namespace feltwise::api {

// The hero of `hands` by choose_hero (stats/stats.h), with the saved `hero_name` setting read
// from `store`.
std::string hero_of(Store& store, HandList hands);

class RequestContext {
 public:
  RequestContext(App& app, const Call& call) : app_(app), call_(call) {}
  RequestContext(const RequestContext&) = delete;
  RequestContext& operator=(const RequestContext&) = delete;

  App& app() const { return app_; }

  // The frame's published hand list, loaded on first use and kept for the whole request.
  const HandsPtr& snapshot();
  // snapshot()'s hands, every stored hand in the order of the list.
  HandList hands() { return snapshot()->list(); }

  // The hero by choose_hero over hands(); "" when no hand names one and none is saved.
  const std::string& hero();
  // The hero as the hands' name, when some hand ever carried it (nothing for "" or a saved name
  // that no hand has).
  std::optional<Name> hero_name();
  // The hands whose own hero is the hero (the hands of his hand histories), in list order.
  HandList hero_hands();

  // The currency the query's "currency" chose, as a currency code; "" when none was chosen.
  const std::string& currency();
  // Whose money counts in the answer's sums: only the chosen currency's hands, or every hand's.
  MoneyScope money() { return MoneyScope(currency()); }
  // The hands of the chosen currency (every hand when none was chosen), in list order.
  HandList currency_hands();
  // The currency of an answer that writes its money in one currency (a curve, a coach text, a
  // report card): the chosen one, else the hero's most-played (money_currency of
  // stats/currency.h).
  const std::string& money_currency();

  // The dashboard filter of the query's filter parameters (positions, min_bb, max_bb,
  // date_from, date_to, pot_type, currency, game; build_filter of stats/filters.h), the one
  // reading of them for every filtered endpoint. 422 when min_bb or max_bb is not an integer.
  const HandFilter& filter();
  // The hands of hands() that pass filter() with the hero, in list order (the list itself for
  // an empty filter).
  HandList filtered_hands();

  // The hero's sessions over currency_hands() (group_sessions), their money counted under
  // money() (so a session of several currencies keeps each one's); empty without a hero.
  const std::vector<Session>& sessions();

  // A session of sessions() with its money in one currency, for the texts and cards that name
  // one: the chosen currency, else the one most of the session's own hands are in.
  struct OneCurrencySession {
    Session session;
    std::string currency;
  };
  OneCurrencySession in_one_currency(const Session& session);

 private:
  App& app_;
  const Call& call_;
  HandsPtr snapshot_;
  std::optional<std::string> hero_;
  std::optional<std::optional<Name>> hero_name_;
  std::optional<std::vector<const Hand*>> hero_hands_;
  std::optional<std::string> currency_;
  std::optional<std::vector<const Hand*>> currency_hands_;
  std::optional<HandFilter> filter_;
  std::optional<std::vector<const Hand*>> filtered_hands_;
  std::optional<std::string> money_currency_;
  std::optional<std::vector<Session>> sessions_;
};

}  // namespace feltwise::api

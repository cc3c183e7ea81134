/*
 * Most accessors of RequestContext compute their value on first call and cache it in an optional
 * member, so later calls in the same request return the same object. The values build on one
 * another: the snapshot feeds hands(), the hero and the chosen currency feed the currency,
 * filtered and hero lists, money_currency and sessions, and in_one_currency regroups a single
 * session's hands. Nothing is invalidated, so every cached value reflects the snapshot as it was
 * first read.
 */
#include "api/request_context.h"

namespace feltwise::api {

std::string hero_of(Store& store, HandList hands) {
  // A missing setting is passed as "", the same as an empty saved name.
  return choose_hero(store.get_setting(kHeroNameSetting).value_or(""), hands);
}

const HandsPtr& RequestContext::snapshot() {
  if (!snapshot_) snapshot_ = app_.hands();
  return snapshot_;
}

const std::string& RequestContext::hero() {
  if (!hero_) {
    const HandList list = hands();
    // The store is opened only when the hero is first needed and lives just for this block.
    Store store = app_.open_store();
    hero_ = hero_of(store, list);
  }
  return *hero_;
}

std::optional<Name> RequestContext::hero_name() {
  if (!hero_name_) {
    const std::string& name = hero();
    // The nested optional also caches a failed lookup: an outer value holding nullopt means the
    // lookup ran and found nothing, so Name::find runs at most once.
    hero_name_ = name.empty() ? std::nullopt : Name::find(name);
  }
  return *hero_name_;
}

HandList RequestContext::hero_hands() {
  if (!hero_hands_) {
    std::vector<const Hand*> out;
    // Without a found name the cached list stays empty, so a saved hero that no hand carries has
    // no hands.
    if (const std::optional<Name> name = hero_name()) {
      for (const Hand* h : hands())
        if (h->hero() == *name) out.push_back(h);
    }
    hero_hands_ = std::move(out);
  }
  return *hero_hands_;
}

const std::string& RequestContext::currency() {
  if (!currency_) currency_ = currency_code(call_.query_text("currency"));
  return *currency_;
}

HandList RequestContext::currency_hands() {
  // With no chosen currency the full list is returned and nothing is cached.
  if (currency().empty()) return hands();
  if (!currency_hands_) {
    HandFilter only;
    only.currency = currency();
    // Filtered with "" for the hero; the filter sets only its currency field.
    currency_hands_ = filter_hands(hands(), "", only);
  }
  return *currency_hands_;
}

const HandFilter& RequestContext::filter() {
  if (!filter_) {
    FilterQuery query;
    query.positions = call_.query_text("positions");
    // A missing min_bb or max_bb reads as 0.
    query.min_bb = call_.query_int("min_bb", 0);
    query.max_bb = call_.query_int("max_bb", 0);
    query.date_from = call_.query_text("date_from");
    query.date_to = call_.query_text("date_to");
    query.pot_type = call_.query_text("pot_type");
    // The currency is read here again as raw query text, separately from currency().
    query.currency = call_.query_text("currency");
    query.game = call_.query_text("game");
    filter_ = build_filter(query);
  }
  return *filter_;
}

HandList RequestContext::filtered_hands() {
  // An empty filter returns hands() uncached, so the hero is never computed for it.
  if (filter().is_empty()) return hands();
  if (!filtered_hands_) filtered_hands_ = filter_hands(hands(), hero(), filter());
  return *filtered_hands_;
}

const std::string& RequestContext::money_currency() {
  if (!money_currency_) money_currency_ = app_.money_currency(snapshot(), hero(), currency());
  return *money_currency_;
}

const std::vector<Session>& RequestContext::sessions() {
  if (!sessions_) {
    // Without a hero no grouping is done and an empty list is cached.
    sessions_ = hero().empty()
                    ? std::vector<Session>{}
                    : group_sessions(currency_hands(), hero(), kSessionGapMinutes, money());
  }
  return *sessions_;
}

RequestContext::OneCurrencySession RequestContext::in_one_currency(const Session& session) {
  if (!currency().empty()) return {session, currency()};
  // A hero of one currency: every session is in it already.
  if (app_.hero_currencies(snapshot(), hero())->size() <= 1) return {session, money_currency()};
  // An index with no hands gives an empty list rather than failing.
  const std::vector<const Hand*> hands = session_hands_at(currency_hands(), hero(), session.index)
                                             .value_or(std::vector<const Hand*>{});
  // The session's own currency, from its hands alone rather than from all of the hero's hands.
  std::string own = feltwise::money_currency(hands, hero());
  // The session's hands alone make one session, numbered 1; it keeps its own number.
  std::vector<Session> alone = group_sessions(hands, hero(), kSessionGapMinutes, MoneyScope(own));
  // If regrouping does not give exactly one session, the original session is kept with the hero's
  // overall money currency.
  if (alone.size() != 1) return {session, money_currency()};
  alone.front().index = session.index;
  return {std::move(alone.front()), std::move(own)};
}

}  // namespace feltwise::api

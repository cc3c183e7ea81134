// handlers: the endpoints of the HTTP API, one function per method and path. Each loads the
// hands from the frame, resolves the player or the hero, calls one engine function and answers
// its result as JSON (or a streamed download); errors follow the conventions of http.h.
//
// Threading: handlers run on the HTTP server's worker threads, several at once; they share
// only the frame, whose members are thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "api/app.h"
#include "api/http.h"

namespace feltwise::api {

// Onboarding, settings, import, sync and sites (handlers_setup.cpp).
void get_onboarding(App& app, Call& call);
void get_detect_screens(App& app, Call& call);
void get_detect_folder(App& app, Call& call);
void post_check_folder(App& app, Call& call);
void post_onboarding(App& app, Call& call);
void post_onboarding_complete(App& app, Call& call);
void get_settings(App& app, Call& call);
void put_settings(App& app, Call& call);
void post_import(App& app, Call& call);
void get_sync_status(App& app, Call& call);
void post_sync_folder(App& app, Call& call);
void get_sites(App& app, Call& call);

// Statistics, curves, notes, biggest pots, sessions and the hero's currencies
// (handlers_stats.cpp).
void get_summary(App& app, Call& call);
void get_positions(App& app, Call& call);
void get_opponents(App& app, Call& call);
void get_player(App& app, Call& call);
void get_winnings(App& app, Call& call);
void get_rake(App& app, Call& call);
void get_allin(App& app, Call& call);
void get_note(App& app, Call& call);
void put_note(App& app, Call& call);
void get_biggest_pots(App& app, Call& call);
void get_sessions(App& app, Call& call);
void get_session_hands(App& app, Call& call);
void get_currencies(App& app, Call& call);

// Graphs and the drill-down on one player (handlers_graphs.cpp).
void get_graph_by_position(App& app, Call& call);
void get_graph_max_street(App& app, Call& call);
void get_graph_by_hour(App& app, Call& call);
void get_graph_showdown_strength(App& app, Call& call);
void get_graph_pot_size(App& app, Call& call);
void get_player_detail(App& app, Call& call);
void get_player_hands(App& app, Call& call);
void get_hand(App& app, Call& call);
void get_player_showdowns(App& app, Call& call);
void get_player_vs_hero(App& app, Call& call);

// The plain-English hand search (handlers_search.cpp).
void post_search(App& app, Call& call);

// AI texts about one player and the coach chat (handlers_coach.cpp).
void get_player_summary(App& app, Call& call);
void post_player_chat(App& app, Call& call);
void post_coach(App& app, Call& call);
void get_coach_prompt(App& app, Call& call);
void put_coach_prompt(App& app, Call& call);
void get_ai_errors(App& app, Call& call);
void get_leaks(App& app, Call& call);
void get_usage(App& app, Call& call);

// Tilt and study notes, session debriefs, the review inbox and the progress narration
// (handlers_notes.cpp).
void get_tilt(App& app, Call& call);
void get_study(App& app, Call& call);
void get_session_review(App& app, Call& call);
void get_review_latest(App& app, Call& call);
void get_review_pending(App& app, Call& call);
void get_progress_review(App& app, Call& call);

// The coaching pages' numbers without AI: glossary, report cards, progress, quests, streak and
// the leak of the week (handlers_coaching.cpp).
void get_glossary(App& app, Call& call);
void get_latest_report_card(App& app, Call& call);
void get_report_card(App& app, Call& call);
void get_progress(App& app, Call& call);
void get_quests(App& app, Call& call);
void get_streak(App& app, Call& call);
void post_streak_review(App& app, Call& call);
void get_leak_of_the_week(App& app, Call& call);

// The live HUD (handlers_hud.cpp).
void get_hud_live(App& app, Call& call);

// Exports and deletion (handlers_data.cpp).
void get_export_hands_csv(App& app, Call& call);
void get_export_stats_csv(App& app, Call& call);
void get_export_full_json(App& app, Call& call);
void delete_hands(App& app, Call& call);

// The money currency of an answer over `hands` for `hero` (stats/currency.h): the query's
// "currency" when given, else the hero's most-played one, from the frame's cache
// (handlers_stats.cpp).
std::string money_currency_of(App& app, const Call& call, const HandsPtr& hands,
                              const std::string& hero);

// The routes of every endpoint in registration order (routes.cpp).
void register_routes(App& app, class Router& router);

}  // namespace feltwise::api

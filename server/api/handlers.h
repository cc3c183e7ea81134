// handlers: the endpoints of the HTTP API, one function per method and path. Each takes the
// request's context (request_context.h: the hands, the hero, the currency and the sessions of
// this request, by the frame's one set of rules), calls one engine function and answers its
// result as JSON (or a streamed download); errors follow the conventions of http.h.
//
// Threading: handlers run on the HTTP server's worker threads, several at once; each has a
// context of its own, and they share only the frame, whose members are thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "api/app.h"
#include "api/http.h"
#include "api/request_context.h"

namespace feltwise::api {

// Onboarding, settings, import, sync and sites (handlers_setup.cpp).
void get_onboarding(RequestContext& context, Call& call);
void get_detect_screens(RequestContext& context, Call& call);
void get_detect_folder(RequestContext& context, Call& call);
void post_check_folder(RequestContext& context, Call& call);
void post_onboarding(RequestContext& context, Call& call);
void post_onboarding_complete(RequestContext& context, Call& call);
void get_settings(RequestContext& context, Call& call);
void put_settings(RequestContext& context, Call& call);
void post_import(RequestContext& context, Call& call);
void get_sync_status(RequestContext& context, Call& call);
void post_sync_folder(RequestContext& context, Call& call);
void get_sites(RequestContext& context, Call& call);

// Statistics, curves, notes, biggest pots, sessions and the hero's currencies
// (handlers_stats.cpp).
void get_summary(RequestContext& context, Call& call);
void get_positions(RequestContext& context, Call& call);
void get_opponents(RequestContext& context, Call& call);
void get_player(RequestContext& context, Call& call);
void get_winnings(RequestContext& context, Call& call);
void get_rake(RequestContext& context, Call& call);
void get_allin(RequestContext& context, Call& call);
void get_note(RequestContext& context, Call& call);
void put_note(RequestContext& context, Call& call);
void get_biggest_pots(RequestContext& context, Call& call);
void get_sessions(RequestContext& context, Call& call);
void get_session_hands(RequestContext& context, Call& call);
void get_currencies(RequestContext& context, Call& call);
void get_filter_options(RequestContext& context, Call& call);

// Graphs and the drill-down on one player (handlers_graphs.cpp).
void get_graph_by_position(RequestContext& context, Call& call);
void get_graph_max_street(RequestContext& context, Call& call);
void get_graph_by_hour(RequestContext& context, Call& call);
void get_graph_showdown_strength(RequestContext& context, Call& call);
void get_graph_pot_size(RequestContext& context, Call& call);
void get_player_detail(RequestContext& context, Call& call);
void get_player_hands(RequestContext& context, Call& call);
void get_hand(RequestContext& context, Call& call);
void get_player_showdowns(RequestContext& context, Call& call);
void get_player_vs_hero(RequestContext& context, Call& call);

// The plain-English hand search (handlers_search.cpp).
void post_search(RequestContext& context, Call& call);

// AI texts about one player and the coach chat (handlers_coach.cpp).
void get_player_summary(RequestContext& context, Call& call);
void post_player_chat(RequestContext& context, Call& call);
void post_coach(RequestContext& context, Call& call);
void get_coach_prompt(RequestContext& context, Call& call);
void put_coach_prompt(RequestContext& context, Call& call);
void get_ai_errors(RequestContext& context, Call& call);
void get_leaks(RequestContext& context, Call& call);
void get_usage(RequestContext& context, Call& call);

// Tilt and study notes, session debriefs, the review inbox and the progress narration
// (handlers_notes.cpp).
void get_tilt(RequestContext& context, Call& call);
void get_study(RequestContext& context, Call& call);
void get_session_review(RequestContext& context, Call& call);
void get_review_latest(RequestContext& context, Call& call);
void get_review_pending(RequestContext& context, Call& call);
void get_progress_review(RequestContext& context, Call& call);

// The coaching pages' numbers without AI: glossary, report cards, progress, quests, streak and
// the leak of the week (handlers_coaching.cpp).
void get_glossary(RequestContext& context, Call& call);
void get_latest_report_card(RequestContext& context, Call& call);
void get_report_card(RequestContext& context, Call& call);
void get_progress(RequestContext& context, Call& call);
void get_quests(RequestContext& context, Call& call);
void get_streak(RequestContext& context, Call& call);
void post_streak_review(RequestContext& context, Call& call);
void get_leak_of_the_week(RequestContext& context, Call& call);

// The live HUD (handlers_hud.cpp).
void get_hud_live(RequestContext& context, Call& call);

// Exports and deletion (handlers_data.cpp).
void get_export_hands_csv(RequestContext& context, Call& call);
void get_export_stats_csv(RequestContext& context, Call& call);
void get_export_full_json(RequestContext& context, Call& call);
void delete_hands(RequestContext& context, Call& call);

// The routes of every endpoint in registration order (routes.cpp).
void register_routes(App& app, class Router& router);

}  // namespace feltwise::api

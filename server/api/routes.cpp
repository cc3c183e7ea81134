// The route table: every endpoint in registration order. A request goes to the first route
// that matches, so fixed paths come before templated ones of the same shape. Endpoints that
// need a value from their body, and PUTs that replace what is stored, require a body; the rest
// take an optional JSON body.
#include "api/handlers.h"

namespace feltwise::api {

// Each route is added to `router` through `add`, which wraps a handler so it gets a fresh
// RequestContext per call. The inner lambda keeps a reference to `app`, so `app` must outlive
// `router` and every call it dispatches.
void register_routes(App& app, Router& router) {
  using Fn = void (*)(RequestContext&, Call&);
  // Every request gets a context of its own, so its hands, hero and currency are settled once.
  const auto add = [&](const char* method, const char* pattern, Fn fn,
                       BodyUse body = BodyUse::kOptionalJson) {
    // A route with no `body` argument takes BodyUse::kOptionalJson, so only the routes given kJson
    // or kUpload require a body.
    router.add(
        method, pattern,
        [&app, fn](Call& call) {
          // The context is built before the handler runs, so every handler of the same call sees
          // the same hands, hero and currency.
          RequestContext context(app, call);
          fn(context, call);
        },
        body);
  };
  // kJson marks the endpoints that read a value from their body, and the PUTs that replace what is
  // stored.
  constexpr BodyUse kJson = BodyUse::kJson;
  add("GET", "/api/summary", get_summary);
  add("GET", "/api/positions", get_positions);
  add("GET", "/api/currencies", get_currencies);
  add("GET", "/api/filter-options", get_filter_options);
  add("GET", "/api/graphs/by-position", get_graph_by_position);
  add("GET", "/api/graphs/max-street", get_graph_max_street);
  add("GET", "/api/graphs/by-hour", get_graph_by_hour);
  add("GET", "/api/graphs/showdown-strength", get_graph_showdown_strength);
  add("GET", "/api/graphs/pot-size", get_graph_pot_size);
  add("GET", "/api/opponents", get_opponents);
  add("GET", "/api/player/{name}", get_player);
  add("GET", "/api/glossary", get_glossary);
  add("GET", "/api/player/{name}/detail", get_player_detail);
  add("GET", "/api/winnings", get_winnings);
  add("GET", "/api/rake", get_rake);
  add("GET", "/api/allin", get_allin);
  add("GET", "/api/player/{name}/hands", get_player_hands);
  add("GET", "/api/hand/{hand_id}", get_hand);
  add("GET", "/api/player/{name}/note", get_note);
  // GET and PUT share this path, but only the PUT requires a JSON body.
  add("PUT", "/api/player/{name}/note", put_note, kJson);
  add("GET", "/api/pots/biggest", get_biggest_pots);
  add("GET", "/api/player/{name}/showdowns", get_player_showdowns);
  add("GET", "/api/player/{name}/vs-hero", get_player_vs_hero);
  add("GET", "/api/player/{name}/summary", get_player_summary);
  // The coach endpoint reads its question from the body, so a POST without a JSON body does not
  // reach the handler.
  add("POST", "/api/coach", post_coach, kJson);
  add("POST", "/api/player/{name}/chat", post_player_chat);
  add("GET", "/api/onboarding", get_onboarding);
  add("GET", "/api/onboarding/detect-screens", get_detect_screens);
  add("GET", "/api/onboarding/detect-folder", get_detect_folder);
  add("POST", "/api/onboarding/check-folder", post_check_folder);
  add("POST", "/api/onboarding", post_onboarding);
  add("POST", "/api/onboarding/complete", post_onboarding_complete);
  add("GET", "/api/settings/coach-prompt", get_coach_prompt);
  add("PUT", "/api/settings/coach-prompt", put_coach_prompt, kJson);
  add("GET", "/api/settings", get_settings);
  add("PUT", "/api/settings", put_settings, kJson);
  // This is the only route taking BodyUse::kUpload; its body is read as an upload rather than
  // JSON.
  add("POST", "/api/import", post_import, BodyUse::kUpload);
  add("GET", "/api/sync/status", get_sync_status);
  add("POST", "/api/sync/folder", post_sync_folder, kJson);
  add("GET", "/api/diagnostics/ai-errors", get_ai_errors);
  add("GET", "/api/leaks", get_leaks);
  add("GET", "/api/sites", get_sites);
  add("GET", "/api/tilt", get_tilt);
  add("GET", "/api/study", get_study);
  // Search requires a JSON body, unlike the other POSTs here, which accept an optional one.
  add("POST", "/api/search", post_search, kJson);
  add("GET", "/api/hud/live", get_hud_live);
  add("GET", "/api/sessions", get_sessions);
  add("GET", "/api/sessions/{index}/hands", get_session_hands);
  add("GET", "/api/sessions/{index}/review", get_session_review);
  // This fixed path comes before the templated one below, so "/api/sessions/latest/report-card"
  // goes to get_latest_report_card and not to get_report_card with index "latest".
  add("GET", "/api/sessions/latest/report-card", get_latest_report_card);
  add("GET", "/api/sessions/{index}/report-card", get_report_card);
  add("GET", "/api/review/latest", get_review_latest);
  add("GET", "/api/review/pending", get_review_pending);
  add("GET", "/api/progress", get_progress);
  add("GET", "/api/progress/review", get_progress_review);
  add("GET", "/api/quests", get_quests);
  add("GET", "/api/streak", get_streak);
  add("POST", "/api/streak/review", post_streak_review);
  add("GET", "/api/leak-of-the-week", get_leak_of_the_week);
  add("GET", "/api/usage", get_usage);
  add("GET", "/api/export/hands.csv", get_export_hands_csv);
  add("GET", "/api/export/stats.csv", get_export_stats_csv);
  add("GET", "/api/export/full.json", get_export_full_json);
  // Deleting hands takes the default optional JSON body, like every route not marked otherwise.
  add("DELETE", "/api/data/hands", delete_hands);
}

}  // namespace feltwise::api

// The exports of the whole hand collection (the hands and statistics tables as CSV, the full
// hand records as JSON) and the deletion of every stored hand.
//
// The exports are streamed: each producer owns the snapshot it exports and the hero's name,
// and writes the export's pieces as the engine produces them, so a million hands never sit in
// memory as one text.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "api/handlers.h"
#include "base/json_text.h"
#include "stats/export.h"
#include "store/store.h"

namespace feltwise::api {

namespace {

constexpr const char* kCsv = "text/csv";

}  // namespace

void get_export_hands_csv(RequestContext& context, Call& call) {
  HandsPtr snap = context.snapshot();
  std::string hero = context.hero();
  call.stream(kCsv, "feltwise-hands.csv",
              [snap = std::move(snap), hero = std::move(hero)](const ChunkSink& sink) {
                export_hands_csv(snap->list(), hero, sink);
              });
}

void get_export_stats_csv(RequestContext& context, Call& call) {
  HandsPtr snap = context.snapshot();
  std::string hero = context.hero();
  if (hero.empty()) not_found("no hero hands");
  call.stream(kCsv, "feltwise-stats.csv",
              [snap = std::move(snap), hero = std::move(hero)](const ChunkSink& sink) {
                export_stats_csv(snap->list(), hero, sink);
              });
}

void get_export_full_json(RequestContext& context, Call& call) {
  HandsPtr snap = context.snapshot();
  std::string hero = context.hero();
  // {"summary": <record or null>, "hands": <the records' array, embedded as written>}
  call.stream("application/json", "",
              [snap = std::move(snap), hero = std::move(hero)](const ChunkSink& sink) {
                const nlohmann::ordered_json summary =
                    hero.empty() ? nlohmann::ordered_json(nullptr)
                                 : to_json(export_summary(snap->list(), hero));
                sink("{\"summary\":" + dump_json(summary) + ",\"hands\":");
                export_hands_json(snap->list(), sink);
                sink("}");
              });
}

void delete_hands(RequestContext& context, Call& call) {
  App& app = context.app();
  int64_t deleted = 0;
  {
    // The store closes when it goes out of scope, also when the deletion throws; the cache is
    // emptied only after the deletion succeeded.
    Store store = app.open_store();
    deleted = store.clear_all_hands();
    store.close();
  }
  app.clear_hands();
  call.json({{"deleted", deleted}});
}

}  // namespace feltwise::api

// stats_bench: the player statistics over one million generated hands (seed 5, four tables,
// hero "Hero"; FELTWISE_BENCH_HANDS changes the count): compute_player_stats of the hero
// (hands per second), and opponent_stats over every opponent of hands drawn from a pool of
// 100,000 players (wall time, with the opponents' count); player_detail of the hero and each
// of the five graph functions, filter_hands with a date range (wall time), and the hands CSV
// export (rows per second).
//
// Threading: the benchmarks run one at a time; opponent_stats uses the machine's cores.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "generator.h"
#include "hand/parser.h"
#include "stats/export.h"
#include "stats/filters.h"
#include "stats/graphs.h"
#include "stats/playerdetail.h"
#include "stats/stats.h"

namespace {

// Generated hands: FELTWISE_BENCH_HANDS (default one million) of seed 5 with `opponents` in
// the pool of players.
std::vector<feltwise::Hand> generated(uint32_t opponents) {
  feltwise::gen::GenOptions options;
  options.seed = 5;
  options.opponents = opponents;
  const char* n = std::getenv("FELTWISE_BENCH_HANDS");
  options.hands = n != nullptr && *n != '\0' ? std::strtoull(n, nullptr, 10) : 1000000;
  return feltwise::parse_text(feltwise::gen::generate_text(options));
}

// The usual generated hands (a pool of 600 opponents), made once.
const std::vector<feltwise::Hand>& hands() {
  static const std::vector<feltwise::Hand> all = generated(600);
  return all;
}

void BM_HeroStats(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(hands());
  for (auto _ : state) {
    feltwise::PlayerStats s = feltwise::compute_player_stats(refs, "Hero");
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * refs.size()));
  state.counters["hands"] = static_cast<double>(refs.size());
}
BENCHMARK(BM_HeroStats)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A pool of 100,000 opponents, so that the hands seat tens of thousands of players.
void BM_OpponentStats(benchmark::State& state) {
  static const std::vector<feltwise::Hand> crowd = generated(100000);
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(crowd);
  size_t opponents = 0;
  for (auto _ : state) {
    std::vector<feltwise::PlayerStats> all =
        feltwise::opponent_stats(refs, feltwise::choose_hero("", refs), 1);
    opponents = all.size();
    benchmark::DoNotOptimize(all);
  }
  state.counters["hands"] = static_cast<double>(refs.size());
  state.counters["opponents"] = static_cast<double>(opponents);
}
BENCHMARK(BM_OpponentStats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PlayerDetail(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(hands());
  for (auto _ : state) benchmark::DoNotOptimize(feltwise::player_detail(refs, "Hero"));
  state.counters["hands"] = static_cast<double>(refs.size());
}
BENCHMARK(BM_PlayerDetail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Each graph function of the hero over the generated hands, as /0 … /4.
void BM_Graph(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(hands());
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(feltwise::winnings_by_position(refs, "Hero"));
        break;
      case 1:
        benchmark::DoNotOptimize(feltwise::max_street_distribution(refs, "Hero"));
        break;
      case 2:
        benchmark::DoNotOptimize(feltwise::winnings_by_hour(refs, "Hero"));
        break;
      case 3:
        benchmark::DoNotOptimize(feltwise::showdown_by_strength(refs, "Hero"));
        break;
      default:
        benchmark::DoNotOptimize(feltwise::pot_size_distribution(refs, "Hero"));
        break;
    }
  }
}
BENCHMARK(BM_Graph)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// filter_hands with a date range covering about half of the generated hands' days.
void BM_FilterDateRange(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(hands());
  feltwise::HandFilter filter;
  filter.date_from = std::string(refs[refs.size() / 4]->datetime_et().substr(0, 10));
  filter.date_to = std::string(refs[refs.size() * 3 / 4]->datetime_et().substr(0, 10));
  size_t kept = 0;
  for (auto _ : state) kept = feltwise::filter_hands(refs, "Hero", filter).size();
  state.counters["hands"] = static_cast<double>(refs.size());
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_FilterDateRange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The hands CSV export of every generated hand, written to a sink that only counts bytes.
void BM_HandsCsv(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(hands());
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    feltwise::export_hands_csv(refs, "Hero",
                               [&](std::string_view piece) { bytes += piece.size(); });
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * refs.size()));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HandsCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

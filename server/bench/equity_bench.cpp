// equity_bench: the hand evaluator and the equity calculator. best_of_7 over pre-drawn random
// seven-card hands (evaluations per second); equity of a heads-up flop all-in (990 boards,
// enumerated) and of a heads-up preflop all-in (8000 sampled boards); allin_ev_curve of the
// hero over one million generated hands (seed 5, hero "Hero"; FELTWISE_BENCH_HANDS changes the
// count), with the number of points whose adjusted net differs from the actual one.
//
// Threading: the benchmarks run one at a time on one thread.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "generator.h"
#include "hand/parser.h"
#include "stats/equity.h"
#include "stats/series.h"

namespace {

using feltwise::Card;
using feltwise::PlayerCards;

std::vector<Card> cards(std::initializer_list<const char*> codes) {
  std::vector<Card> out;
  for (const char* c : codes) out.push_back(feltwise::card_from_text(c));
  return out;
}

void BM_BestOf7(benchmark::State& state) {
  // 64 Ki hands (1.75 MiB) drawn once: the evaluation, not the drawing, is timed.
  constexpr size_t kHands = 1 << 16;
  std::vector<std::array<int, 7>> hands(kHands);
  std::mt19937_64 rng(7);
  std::array<int, 52> deck;
  for (int i = 0; i < 52; ++i) deck[i] = i;
  for (auto& h : hands) {
    for (size_t i = 0; i < 7; ++i) {
      std::swap(deck[i], deck[i + rng() % (52 - i)]);
      h[i] = deck[i];
    }
  }
  constexpr size_t kBatch = 1024;
  size_t next = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i) {
      benchmark::DoNotOptimize(feltwise::best_of_7(hands[next]));
      next = (next + 1) & (kHands - 1);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_BestOf7)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_EquityFlopHeadsUp(benchmark::State& state) {
  const std::vector<PlayerCards> hands = {{feltwise::Name::intern("A"), cards({"As", "Ks"})},
                                          {feltwise::Name::intern("B"), cards({"Qd", "Qc"})}};
  const std::vector<Card> board = cards({"2c", "7h", "Td"});
  for (auto _ : state) benchmark::DoNotOptimize(feltwise::equity(hands, board));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 990));  // boards
}
BENCHMARK(BM_EquityFlopHeadsUp)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_EquityPreflopSampled(benchmark::State& state) {
  const std::vector<PlayerCards> hands = {{feltwise::Name::intern("A"), cards({"Ah", "As"})},
                                          {feltwise::Name::intern("B"), cards({"Kd", "Kc"})}};
  for (auto _ : state) benchmark::DoNotOptimize(feltwise::equity(hands, {}));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 8000));  // boards
}
BENCHMARK(BM_EquityPreflopSampled)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The generated hands, made once.
const std::vector<feltwise::Hand>& generated_hands() {
  static const std::vector<feltwise::Hand> all = [] {
    feltwise::gen::GenOptions options;
    options.seed = 5;
    const char* n = std::getenv("FELTWISE_BENCH_HANDS");
    options.hands = n != nullptr && *n != '\0' ? std::strtoull(n, nullptr, 10) : 1000000;
    options.hero = "Hero";
    return feltwise::parse_text(feltwise::gen::generate_text(options));
  }();
  return all;
}

void BM_AllInEvCurve(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(generated_hands());
  size_t points = 0, differing = 0;
  for (auto _ : state) {
    const std::vector<feltwise::AllInPoint> curve = feltwise::allin_ev_curve(refs, "Hero");
    points = curve.size();
    differing = 0;
    for (const feltwise::AllInPoint& p : curve) differing += p.adjusted_cents != p.actual_cents;
    benchmark::DoNotOptimize(curve);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * refs.size()));
  state.counters["hands"] = static_cast<double>(refs.size());
  state.counters["points"] = static_cast<double>(points);
  state.counters["differing"] = static_cast<double>(differing);
}
BENCHMARK(BM_AllInEvCurve)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// coaching_bench: the coaching engine over one million generated hands (seed 5, four tables,
// hero "Hero"; FELTWISE_BENCH_HANDS changes the count): tilt detection (`detect`), the coach's
// data snapshot (`build_context`, which computes every opponent's statistics), the study
// queue's candidates (`build_candidates`), and the report card of one 500-hand session.
//
// Threading: the benchmarks run one at a time; build_context's opponent statistics use the
// machine's cores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "coach/coach.h"
#include "coach/reportcard.h"
#include "coach/studyqueue.h"
#include "coach/tilt.h"
#include "generator.h"
#include "hand/parser.h"
#include "stats/sessions.h"

namespace {

const std::vector<feltwise::Hand>& hands() {
  static const std::vector<feltwise::Hand> all = [] {
    feltwise::gen::GenOptions options;
    options.seed = 5;
    const char* n = std::getenv("FELTWISE_BENCH_HANDS");
    options.hands = n != nullptr && *n != '\0' ? std::strtoull(n, nullptr, 10) : 1000000;
    return feltwise::parse_text(feltwise::gen::generate_text(options));
  }();
  return all;
}

void BM_TiltDetect(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(hands());
  for (auto _ : state) benchmark::DoNotOptimize(feltwise::detect(refs, "Hero"));
  state.counters["hands"] = static_cast<double>(refs.size());
}
BENCHMARK(BM_TiltDetect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CoachContext(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(hands());
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string context = feltwise::build_context(refs, "Hero");
    bytes = context.size();
    benchmark::DoNotOptimize(context);
  }
  state.counters["hands"] = static_cast<double>(refs.size());
  state.counters["context_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CoachContext)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StudyCandidates(benchmark::State& state) {
  const std::vector<const feltwise::Hand*> refs = feltwise::hand_refs(hands());
  for (auto _ : state) benchmark::DoNotOptimize(feltwise::build_candidates(refs));
  state.counters["hands"] = static_cast<double>(refs.size());
}
BENCHMARK(BM_StudyCandidates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The report card of the hero's longest session among the first 500 hero hands.
void BM_ReportCard500(benchmark::State& state) {
  std::vector<const feltwise::Hand*> refs;
  for (const feltwise::Hand& h : hands()) {
    if (refs.size() == 500) break;
    if (h.hero() == "Hero") refs.push_back(&h);
  }
  const std::vector<feltwise::Session> sessions = feltwise::group_sessions(refs, "Hero");
  const auto longest = std::max_element(
      sessions.begin(), sessions.end(),
      [](const feltwise::Session& a, const feltwise::Session& b) { return a.hands < b.hands; });
  if (longest == sessions.end()) {
    state.SkipWithError("no session");
    return;
  }
  const std::vector<const feltwise::Hand*> session_hands =
      *feltwise::session_hands_at(refs, "Hero", longest->index);
  for (auto _ : state) {
    benchmark::DoNotOptimize(feltwise::build_report_card(*longest, session_hands));
  }
  state.counters["hands"] = static_cast<double>(session_hands.size());
}
BENCHMARK(BM_ReportCard500)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

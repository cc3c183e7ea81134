// hand_memory_bench: what holding parsed hands costs. Parses a large generated text once,
// keeps every hand in the std::vector<Hand> parse_text returns, and reports per hand the
// growth of the resident set (/proc/self/statm), the growth of the allocator's bytes in use
// (mallinfo2), sizeof(Hand) and the mean Hand::heap_bytes().
//
// Runs alone in its own process so that memory freed by other benchmarks cannot be reused and
// hide the cost; the text is generated before the first measurement and the allocator's free
// memory returned to the system (malloc_trim), so the growth is the hands' own.
//
// Threading: single-threaded.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "base/names.h"
#include "bench_text.h"
#include "generator.h"
#include "hand/parser.h"

namespace {

void BM_HandMemory(benchmark::State& state) {
  feltwise::gen::GenOptions options;
  options.seed = 11;
  options.hands = static_cast<uint64_t>(state.range(0));
  const std::string text = feltwise::gen::generate_text(options);
  malloc_trim(0);

  for (auto _ : state) {
    const size_t rss_before = feltwise::bench::resident_bytes();
    const size_t heap_before = feltwise::bench::heap_in_use_bytes();
    const size_t names_before = feltwise::Name::table_bytes();
    std::vector<feltwise::Hand> hands = feltwise::parse_text(text);
    const size_t rss_after = feltwise::bench::resident_bytes();
    const size_t heap_after = feltwise::bench::heap_in_use_bytes();
    const size_t names_after = feltwise::Name::table_bytes();
    benchmark::DoNotOptimize(hands.data());

    const double n = static_cast<double>(hands.size());
    size_t heap_bytes = 0;
    for (const feltwise::Hand& h : hands) heap_bytes += h.heap_bytes();
    state.counters["hands"] = n;
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["rss_bytes_per_hand"] = (static_cast<double>(rss_after) - rss_before) / n;
    state.counters["heap_in_use_bytes_per_hand"] =
        (static_cast<double>(heap_after) - heap_before) / n;
    state.counters["sizeof_hand"] = static_cast<double>(sizeof(feltwise::Hand));
    state.counters["hand_heap_bytes_mean"] = static_cast<double>(heap_bytes) / n;
    state.counters["vector_bytes_per_hand"] =
        static_cast<double>(hands.capacity() * sizeof(feltwise::Hand)) / n;
    state.counters["name_table_bytes_growth"] = static_cast<double>(names_after - names_before);
  }
}
BENCHMARK(BM_HandMemory)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

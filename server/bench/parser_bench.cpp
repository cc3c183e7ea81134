// parser_bench: single-threaded throughput of parse_text over at least 100 MiB of generated
// hand histories, of a plain line-splitting pass over the same bytes (the floor any parser
// of line-oriented text pays), and of the synthetic generator.
//
// The text is generated once per process, on first use, and shared by the benchmarks.
// Rates are in the JSON output as bytes_per_second and items_per_second (hands), over the
// process's CPU time, so that other work on a shared machine does not skew them.
//
// Threading: single-threaded.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_text.h"
#include "generator.h"
#include "hand/parser.h"

namespace {

constexpr size_t kTextBytes = size_t{100} << 20;  // 100 MiB
constexpr uint64_t kTextSeed = 20240101;

const std::string& big_text() {
  static const std::string text = feltwise::bench::generated_text(kTextBytes, kTextSeed);
  return text;
}

// parse_text over the whole text; freeing the hands afterwards is not timed.
void BM_ParseText(benchmark::State& state) {
  const std::string& text = big_text();
  size_t hands = 0;
  for (auto _ : state) {
    std::vector<feltwise::Hand> parsed = feltwise::parse_text(text);
    benchmark::DoNotOptimize(parsed.data());
    hands = parsed.size();
    state.PauseTiming();
    parsed = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * hands));
  state.counters["hands"] = static_cast<double>(hands);
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime();

// The baseline: cut the same text into lines at LF with memchr and touch every line (count
// the lines, sum their lengths, read each one's first byte).
void BM_LineSplit(benchmark::State& state) {
  const std::string& text = big_text();
  size_t lines = 0;
  for (auto _ : state) {
    const char* p = text.data();
    const char* const end = p + text.size();
    size_t count = 0, length = 0;
    unsigned char first = 0;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* const stop = nl != nullptr ? nl : end;
      ++count;
      length += static_cast<size_t>(stop - p);
      if (stop != p) first ^= static_cast<unsigned char>(*p);
      if (nl == nullptr) break;
      p = nl + 1;
    }
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(first);
    lines = count;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LineSplit)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();

// generate_text of state.range(0) hands; items are hands.
void BM_GenerateText(benchmark::State& state) {
  feltwise::gen::GenOptions options;
  options.seed = 7;
  options.hands = static_cast<uint64_t>(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = feltwise::gen::generate_text(options);
    benchmark::DoNotOptimize(text.data());
    bytes = text.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * options.hands));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_GenerateText)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->MeasureProcessCPUTime();

}  // namespace

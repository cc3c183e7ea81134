// hud_bench: one poll of the live HUD's files over a folder of many fresh files.
//
// BM_LivePoll builds a folder holding FELTWISE_BENCH_FRESH_FILES small hand-history files
// (20,000 by default) written in the last minutes, as when a year of histories is copied in at
// once, and one file of generated hands written last. Each iteration is what GET /api/hud/live
// asks of the HUD core before it builds its answer: the live files of the folder, a poll of
// each and the tables they keep recent. The polls come half a second apart, as the overlay's,
// on the core's monotonic clock (moved by hand, nothing sleeps). The counters p50_ms, p95_ms
// and max_ms are the polls' wall times.
//
// Threading: single-threaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_text.h"
#include "generator.h"
#include "live/hud_core.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPolls = 60;
constexpr double kPollSeconds = 0.5;  // the overlay's poll interval

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// The value below which `share` of the sorted `ms` lie (nearest rank).
double percentile(const std::vector<double>& ms, double share) {
  const size_t rank = static_cast<size_t>(share * static_cast<double>(ms.size() - 1) + 0.5);
  return ms[std::min(rank, ms.size() - 1)];
}

void BM_LivePoll(benchmark::State& state) {
  const uint64_t fresh = env_number("FELTWISE_BENCH_FRESH_FILES", 20000);
  feltwise::bench::ScratchDir dir("hud");
  const fs::path folder = dir.path() / "Hero";
  fs::create_directories(folder);
  for (uint64_t i = 0; i < fresh; ++i)
    std::ofstream(folder / ("HH old " + std::to_string(i) + ".txt"), std::ios::binary) << "\n";
  feltwise::gen::GenOptions options;
  options.hands = 200;
  std::ofstream(folder / "HH live.txt", std::ios::binary) << feltwise::gen::generate_text(options);

  double monotonic = 0.0;
  feltwise::HudCore core("", {}, {}, [&] { return monotonic; });
  std::vector<double> ms;
  size_t tables = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPolls; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const std::vector<fs::path> files = core.live_files(folder);
      for (const fs::path& file : files) core.poll(file);
      tables = core.recent_tables(feltwise::HudCore::kRecentSeconds, files).size();
      const auto took = std::chrono::steady_clock::now() - start;
      ms.push_back(std::chrono::duration<double, std::milli>(took).count());
      monotonic += kPollSeconds;
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["fresh_files"] = static_cast<double>(fresh);
  state.counters["tables"] = static_cast<double>(tables);
  state.counters["p50_ms"] = percentile(ms, 0.50);
  state.counters["p95_ms"] = percentile(ms, 0.95);
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_LivePoll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

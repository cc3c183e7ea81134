// The benchmarks' entry point: the heap set up as in the shipped programs, then Google
// Benchmark's own command line.
#include <benchmark/benchmark.h>

#include "base/heap.h"

int main(int argc, char** argv) {
  feltwise::use_huge_page_heap(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// bench_text: the generated input, the process measurements and the scratch folders the
// benchmarks share.
//
// Threading: the functions keep no state and may be called from any thread; the text they
// return is the caller's.
#pragma once

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "generator.h"

namespace feltwise::bench {

// Generated hand-history text of at least `min_bytes` bytes (whole hands, LF line ends), made
// from `seed`: one run of the generator sized from a small sample, topped up with further
// seeds while short.
inline std::string generated_text(size_t min_bytes, uint64_t seed) {
  gen::GenOptions sample;
  sample.seed = seed;
  sample.hands = 2000;
  const double bytes_per_hand = static_cast<double>(gen::generate_text(sample).size()) / 2000.0;
  std::string text;
  for (uint64_t s = seed; text.size() < min_bytes; ++s) {
    gen::GenOptions opt;
    opt.seed = s;
    opt.hands = static_cast<uint64_t>((min_bytes - text.size()) * 1.01 / bytes_per_hand) + 100;
    const std::string more = gen::generate_text(opt);
    if (more.empty()) break;  // a generator that makes nothing cannot fill the text
    text += more;
  }
  return text;
}

// The process's resident set in bytes (/proc/self/statm), or 0 when unreadable.
inline size_t resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Bytes the allocator has handed out and not taken back (small chunks and mapped blocks).
inline size_t heap_in_use_bytes() {
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

// A scratch folder under the temporary directory ("feltwise-{name}-bench.XXXXXX"), removed
// with everything in it when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view name) {
    const std::string leaf = "feltwise-" + std::string(name) + "-bench.XXXXXX";
    std::string pattern = (std::filesystem::temp_directory_path() / leaf).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace feltwise::bench

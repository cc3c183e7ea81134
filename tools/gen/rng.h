// rng: the generator's pseudo-random numbers.
//
// The shared xoshiro256** generator (base/xoshiro.h). Every draw is defined here on plain integer
// and IEEE double arithmetic, so a seed gives the same numbers with every compiler and standard
// library (no <random> distributions, whose output is not fixed across library versions).
//
// Threading: an Rng is a plain value; use one per thread.
#pragma once

#include <cstdint>

#include "base/xoshiro.h"

namespace feltwise::gen {

using feltwise::splitmix64;

class Rng {
 public:
  // A generator whose whole stream is fixed by `seed`.
  explicit Rng(uint64_t seed) : core_(seed) {}

  // The next 64 random bits.
  uint64_t next() { return core_.next(); }

  // A whole number in [0, n); requires n > 0.
  uint64_t below(uint64_t n) {
    return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
  }

  // A whole number in [lo, hi]; requires lo <= hi.
  int64_t range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo) + 1));
  }

  // A double in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  // True with probability `p`.
  bool chance(double p) { return unit() < p; }

  // A seed for an independent child stream (a table, a session).
  uint64_t fork() { return next() ^ 0xD1B54A32D192ED03ull; }

 private:
  feltwise::Xoshiro256 core_;
};

}  // namespace feltwise::gen

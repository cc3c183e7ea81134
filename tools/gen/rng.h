// rng: the generator's pseudo-random numbers.
//
// xoshiro256** seeded through splitmix64. Every draw is defined here on plain integer and
// IEEE double arithmetic, so a seed gives the same numbers with every compiler and standard
// library (no <random> distributions, whose output is not fixed across library versions).
//
// Threading: an Rng is a plain value; use one per thread.
#pragma once

#include <cstdint>

namespace feltwise::gen {

// One step of splitmix64: advances `state` and returns the next output.
inline uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

class Rng {
 public:
  // A generator whose whole stream is fixed by `seed`.
  explicit Rng(uint64_t seed) {
    for (uint64_t& word : s_) word = splitmix64(seed);
  }

  // The next 64 random bits.
  uint64_t next() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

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
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

}  // namespace feltwise::gen

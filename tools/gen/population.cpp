#include "population.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace feltwise::gen {
namespace {

// Style parameters by kind. The hero plays close to a solid regular.
const std::array<Style, 5> kStyles = {{
    // kind, open, limp, call_open, 3bet, 4bet, call_3bet, bluff_3bet,
    // cbet, bluff, value_bet, call_min, raise_min, donk, slowplay
    {StyleKind::NIT, 0.10, 0.015, 0.045, 0.025, 0.012, 0.03, 0.0, 0.45, 0.03, 0.64, 0.45, 0.86,
     0.02, 0.15},
    {StyleKind::REGULAR, 0.19, 0.01, 0.08, 0.065, 0.028, 0.05, 0.03, 0.65, 0.12, 0.56, 0.38, 0.76,
     0.04, 0.25},
    {StyleKind::LOOSE_AGGRESSIVE, 0.31, 0.03, 0.13, 0.11, 0.05, 0.08, 0.07, 0.82, 0.30, 0.45, 0.38,
     0.66, 0.09, 0.20},
    {StyleKind::CALLING_STATION, 0.07, 0.36, 0.36, 0.02, 0.008, 0.10, 0.0, 0.40, 0.03, 0.68, 0.16,
     0.90, 0.10, 0.10},
    {StyleKind::HERO, 0.21, 0.005, 0.09, 0.07, 0.03, 0.055, 0.04, 0.68, 0.13, 0.55, 0.38, 0.75,
     0.03, 0.25},
}};

constexpr std::string_view kSyllables[] = {
    "ka",    "ro",   "mi",   "tan",  "shi",   "vel",  "dor",   "bel",  "zo",    "lux",
    "fer",   "gon",  "pi",   "rat",  "nik",   "sol",  "mar",   "tor",  "ven",   "ash",
    "qui",   "bra",  "dex",  "lo",   "fish",  "ace",  "river", "donk", "grind", "nut",
    "shark", "tilt", "chip", "flop", "stack", "king", "queen", "jack", "lucky", "bad",
    "beat",  "max",  "pro",  "one",  "big",   "slow"};
constexpr std::string_view kAccented[] = {"ö", "é", "ñ", "ł", "ü", "á", "ø"};

// A screen name of the usual kinds: syllables, capitals, digits, a dot or an underscore,
// now and then a non-ASCII letter or digits for letters.
std::string make_name(Rng& rng) {
  std::string name;
  const int parts = static_cast<int>(rng.range(2, 3));
  for (int i = 0; i < parts; ++i) {
    std::string_view s = kSyllables[rng.below(std::size(kSyllables))];
    const size_t at = name.size();
    name.append(s);
    if (rng.chance(0.3)) name[at] = static_cast<char>(name[at] - 'a' + 'A');
    if (i + 1 < parts && rng.chance(0.12)) name.push_back(rng.chance(0.5) ? '_' : '.');
  }
  if (rng.chance(0.04)) name.append(kAccented[rng.below(std::size(kAccented))]);
  if (rng.chance(0.15)) {
    for (char& c : name) {
      if (c == 'o' && rng.chance(0.5))
        c = '0';
      else if (c == 'e' && rng.chance(0.5))
        c = '3';
      else if (c == 'i' && rng.chance(0.5))
        c = '1';
    }
  }
  if (rng.chance(0.45)) {
    const uint64_t digits = rng.chance(0.5) ? rng.below(100) : rng.range(1950, 2009);
    name += std::to_string(digits);
  }
  return name;
}

}  // namespace

const Style& style_for(StyleKind kind) { return kStyles[static_cast<size_t>(kind)]; }

Population::Population(Rng& rng, std::string_view hero, uint32_t size) {
  std::unordered_set<std::string> taken{std::string(hero)};
  players_.reserve(size + 1);
  cumulative_.reserve(size);
  uint64_t total = 0;
  for (uint32_t i = 0; i < size; ++i) {
    std::string name = make_name(rng);
    while (!taken.insert(name).second) name += static_cast<char>('a' + rng.below(26));
    // About a quarter nits, a third regulars, a fifth loose-aggressive, the rest stations.
    const uint64_t roll = rng.below(100);
    const StyleKind kind = roll < 25   ? StyleKind::NIT
                           : roll < 58 ? StyleKind::REGULAR
                           : roll < 78 ? StyleKind::LOOSE_AGGRESSIVE
                                       : StyleKind::CALLING_STATION;
    // Regulars of the pool (one in five) sit far more often than the rest.
    const uint32_t weight = rng.chance(0.2) ? 12 : 1;
    players_.push_back({std::move(name), &style_for(kind), weight});
    total += weight;
    cumulative_.push_back(total);
  }
  players_.push_back({std::string(hero), &style_for(StyleKind::HERO), 0});
}

uint32_t Population::pick(Rng& rng) const {
  const uint64_t target = rng.below(cumulative_.back());
  const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), target);
  return static_cast<uint32_t>(it - cumulative_.begin());
}

}  // namespace feltwise::gen

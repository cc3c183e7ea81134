#include "base/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace feltwise {

std::optional<int64_t> parse_cents(std::string_view run) {
  if (run.empty()) return std::nullopt;
  // Fast path: up to 13 integer digits and at most two decimals is exact in integers and
  // equals the double-precision result: below 10^15 cents the two roundings (the run to a
  // double, the product by 100) stay within a quarter cent. Longer runs lose cents in doubles
  // and take the general path.
  int64_t whole = 0;
  size_t i = 0, int_digits = 0;
  while (i < run.size() && run[i] >= '0' && run[i] <= '9') {
    whole = whole * 10 + (run[i] - '0');
    ++i;
    if (++int_digits > 13) break;
  }
  if (int_digits <= 13) {
    if (i == run.size()) return whole * 100;
    if (run[i] == '.') {
      size_t j = i + 1;
      int64_t frac = 0;
      size_t frac_digits = 0;
      while (j < run.size() && run[j] >= '0' && run[j] <= '9' && frac_digits < 3) {
        frac = frac * 10 + (run[j] - '0');
        ++j;
        ++frac_digits;
      }
      if (j == run.size() && frac_digits <= 2 && (int_digits > 0 || frac_digits > 0)) {
        if (frac_digits == 1) frac *= 10;
        return whole * 100 + frac;
      }
    }
  }
  // General path: validate "digits [. digits]" with at least one digit, then do it in doubles.
  size_t points = 0, digits = 0;
  for (char c : run) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (points > 1 || digits == 0) return std::nullopt;
  const std::string copy(run);
  const double value = std::strtod(copy.c_str(), nullptr) * 100.0;
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return std::nullopt;
  return static_cast<int64_t>(std::nearbyint(value));
}

double round_half_even(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  // Fast path: the scaled value is within 2^-23 of value × 10^decimals (it is below 1e9, so
  // one rounding of the product errs by at most half its ulp), so when it lies farther than
  // 1e-6 from a half the exact value rounds the same way, and k / 10^decimals is the double
  // nearest the decimal result, as printf-then-strtod gives.
  static constexpr double kScale[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
  if (decimals >= 0 && decimals <= 6) {
    const double scale = kScale[decimals];
    const double scaled = value * scale;
    if (std::fabs(scaled) < 1e9) {
      const double floor = std::floor(scaled);
      const double frac = scaled - floor;
      if (std::fabs(frac - 0.5) > 1e-6) {
        const double k = frac < 0.5 ? floor : floor + 1.0;
        return k == 0.0 ? std::copysign(0.0, value) : k / scale;
      }
    }
  }
  // printf rounds the exact binary value, with exact halves to even: the same result as
  // rounding the true decimal expansion of the double.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return std::strtod(buf, nullptr);
}

std::string format_dollars(int64_t cents) {
  const bool negative = cents < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  return buf;
}

std::string format_signed_dollars(int64_t cents) {
  return (cents >= 0 ? "+" : "") + format_dollars(cents);
}

std::string_view currency_word(std::string_view currency) {
  return currency.empty() ? std::string_view("USD") : currency;
}

std::string format_money(int64_t cents, std::string_view currency) {
  const std::string_view word = currency_word(currency);
  std::string sign;
  if (word == "USD") {
    sign = "$";
  } else if (word == "EUR") {
    sign = "\u20ac";
  } else if (word == "GBP") {
    sign = "\u00a3";
  } else {
    sign = std::string(word) + " ";
  }
  const std::string digits = format_dollars(cents);
  return cents < 0 ? "-" + sign + digits.substr(1) : sign + digits;
}

}  // namespace feltwise

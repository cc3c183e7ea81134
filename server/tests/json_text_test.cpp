// Tests of the JSON writer: the shortest round-trip float form with its decimal point and
// exponent rules, string escaping, key order and the indented layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "base/json_text.h"

namespace feltwise {
namespace {

// Plain decimal runs from 1e-4 up to just under 1e16 (1e15 prints in full, 1e16 as "1e+16").
// Exponents carry a sign and at least two digits. Whole values keep ".0", negative zero keeps its
// sign, and NaN and infinity become null.
TEST(JsonText, FloatForms) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {100.0 / 3.0, "33.333333333333336"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {12.34, "12.34"},
      {1e-4, "0.0001"},
      {1.5e-5, "1.5e-05"},
      {1e-5, "1e-05"},
      {123456789012345.6, "123456789012345.6"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.2345678901234568e+17, "1.2345678901234568e+17"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(format_float(value), want) << want;
}

// The fixed seed repeats the same 200000 values on every run. Even steps scale by a power of ten
// from -20 to 19, so tiny and huge magnitudes are covered too.
TEST(JsonText, FloatsReadBackExactly) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> uniform(-1e6, 1e6);
  for (int i = 0; i < 200000; ++i) {
    const double v =
        i % 2 ? uniform(rng) : uniform(rng) * std::pow(10.0, static_cast<int>(rng() % 40) - 20);
    const std::string text = format_float(v);
    // Each text must read back to the identical double and hold a '.' or 'e', so no float ever
    // prints like an integer.
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
  }
}

TEST(JsonText, DocumentLayout) {
  nlohmann::ordered_json j;
  j["zeta"] = 1;
  j["alpha"] = "Quote \" back\\slash\ttab\x01 Zoë";
  j["list"] = {1.5, nullptr, true, -3};
  j["empty_list"] = nlohmann::ordered_json::array();
  j["empty"] = nlohmann::ordered_json::object();
  j["big"] = uint64_t{18446744073709551615u};
  EXPECT_EQ(
      dump_json(j),
      "{\"zeta\":1,\"alpha\":\"Quote \\\" back\\\\slash\\ttab\\u0001 Zoë\","
      "\"list\":[1.5,null,true,-3],\"empty_list\":[],\"empty\":{},\"big\":18446744073709551615}");
  EXPECT_EQ(dump_json({{"a", {1, 2}}, {"b", {{"c", 0.0}}}}, 2),
            "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {\n    \"c\": 0.0\n  }\n}");
}

}  // namespace
}  // namespace feltwise

// feltwise-cli gen: writes synthetic PokerStars hand-history files and reports what it wrote.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "commands.h"
#include "generator.h"

namespace {

constexpr const char* kUsage =
    "usage: feltwise-cli gen --seed S --hands N [--tables T] [--hero NAME] --out DIR\n"
    "\n"
    "  --seed S     seed of the generator (0 to 2^64-1); the same seed writes the same files\n"
    "  --hands N    hands over all tables (at least 1)\n"
    "  --tables T   tables played at once (1 to 100, default 4)\n"
    "  --hero NAME  the history owner's screen name (default Hero)\n"
    "  --out DIR    folder for the files (created when missing)\n"
    "\n"
    "Prints {\"files\", \"hands\", \"bytes\", \"seconds\"}.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "feltwise-cli gen: %s\n", message.c_str());
  return 2;
}

// The whole text as an unsigned number, or nothing.
std::optional<uint64_t> to_number(std::string_view text) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int gen_command(int argc, char** argv) {
  feltwise::gen::GenOptions options;
  std::optional<uint64_t> seed, hands;
  std::optional<std::filesystem::path> out;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Accept both "--flag value" and "--flag=value".
    std::string_view flag = arg, value;
    bool has_value = false;
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      flag = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    if (flag != "--seed" && flag != "--hands" && flag != "--tables" && flag != "--hero" && flag != "--out")
      return fail("unknown argument '" + std::string(arg) + "' (try --help)");
    if (!has_value) {
      if (i + 1 >= argc) return fail(std::string(flag) + " needs a value");
      value = argv[++i];
    }
    if (flag == "--hero") {
      if (value.empty()) return fail("--hero needs a non-empty name");
      options.hero = std::string(value);
    } else if (flag == "--out") {
      if (value.empty()) return fail("--out needs a folder");
      out = std::filesystem::path(std::string(value));
    } else {
      const std::optional<uint64_t> number = to_number(value);
      if (!number) return fail(std::string(flag) + " needs a whole number, not '" + std::string(value) + "'");
      if (flag == "--seed") {
        seed = number;
      } else if (flag == "--hands") {
        if (*number == 0) return fail("--hands must be at least 1");
        hands = number;
      } else {
        if (*number == 0 || *number > 100) return fail("--tables must be between 1 and 100");
        options.tables = static_cast<uint32_t>(*number);
      }
    }
  }
  if (!seed) return fail("--seed is required (try --help)");
  if (!hands) return fail("--hands is required (try --help)");
  if (!out) return fail("--out is required (try --help)");
  options.seed = *seed;
  options.hands = *hands;

  const auto start = std::chrono::steady_clock::now();
  feltwise::gen::GenResult result;
  try {
    result = feltwise::gen::generate(options, *out);
  } catch (const std::invalid_argument& e) {
    return fail(e.what());
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "feltwise-cli gen: %s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const nlohmann::ordered_json report = {
      {"files", result.files.size()}, {"hands", result.hands}, {"bytes", result.bytes}, {"seconds", seconds}};
  std::cout << report.dump() << '\n';
  return 0;
}

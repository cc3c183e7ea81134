// feltwise-cli parse: hand-history files to JSON hand records, or a one-object summary for
// timing the parser from outside.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands.h"
#include "hand/hand_json.h"
#include "hand/parser.h"

namespace {

constexpr const char* kUsage =
    "usage: feltwise-cli parse [--format json|summary] FILE...\n"
    "\n"
    "  json     (default) a JSON array of the hands, each a full hand record\n"
    "  summary  one object {\"files\", \"hands\", \"bytes\", \"seconds\"}\n";

// Every argument or input error leaves through here with a prefixed message on standard error and
// exit status 2.
int fail(const std::string& message) {
  std::fprintf(stderr, "feltwise-cli parse: %s\n", message.c_str());
  return 2;
}

}  // namespace

int parse_command(int argc, char** argv) {
  std::string format = "json";
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Both --format VALUE and --format=VALUE are accepted, and a later occurrence overrides an
    // earlier one.
    if (arg == "--format" || arg.starts_with("--format=")) {
      if (arg == "--format") {
        if (i + 1 >= argc) return fail("--format needs a value (json or summary)");
        format = argv[++i];
      } else {
        // 9 is the length of "--format=", so the rest is the value; an empty value fails the check
        // below.
        format = std::string(arg.substr(9));
      }
      if (format != "json" && format != "summary")
        return fail("unknown format '" + format + "' (json or summary)");
      continue;
    }
    // Any other argument starting with -- is refused rather than taken as a file name.
    if (arg.starts_with("--")) return fail("unknown option '" + std::string(arg) + "'");
    files.emplace_back(argv[i]);
  }
  if (files.empty()) return fail("no files given (try --help)");

  // Check every file first, so bad input fails before any output.
  uint64_t bytes = 0;
  for (const auto& f : files) {
    std::error_code ec;
    // The error_code overloads keep a missing path from throwing; is_regular_file then returns
    // false and the command stops before parsing anything.
    if (!std::filesystem::is_regular_file(f, ec)) return fail("not a readable file: " + f.string());
    // The byte total appears only in the summary output.
    bytes += std::filesystem::file_size(f, ec);
  }

  // The timing covers parsing alone, not the file checks above or the JSON output below.
  const auto start = std::chrono::steady_clock::now();
  std::vector<feltwise::Hand> hands;
  try {
    hands = feltwise::parse_files(files);
  } catch (const std::system_error& e) {
    return fail(e.what());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (format == "summary") {
    // ordered_json keeps the keys in the order written, so the summary always reads files, hands,
    // bytes, seconds.
    nlohmann::ordered_json out = {
        {"files", files.size()}, {"hands", hands.size()}, {"bytes", bytes}, {"seconds", seconds}};
    std::cout << out.dump() << '\n';
    return 0;
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const feltwise::Hand& h : hands) out.push_back(feltwise::hand_record_json(h));
  // The whole array is built in memory and printed with two-space indentation.
  std::cout << out.dump(2) << '\n';
  return 0;
}

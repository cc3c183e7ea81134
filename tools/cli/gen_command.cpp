// feltwise-cli gen: writes synthetic PokerStars hand-history files and reports what it wrote.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
#include <thread>

#include <date/tz.h>

#include "commands.h"
#include "generator.h"

namespace {

constexpr const char* kUsage =
    "usage: feltwise-cli gen --seed S --hands N [--tables T] [--hero NAME] --out DIR\n"
    "       feltwise-cli gen --live --seed S [--every SECONDS] [--hands N] [--hero NAME] --out "
    "DIR\n"
    "\n"
    "  --seed S     seed of the generator (0 to 2^64-1); the same seed writes the same files\n"
    "  --hands N    hands over all tables (at least 1); with --live, stop after N hands\n"
    "  --tables T   tables played at once (1 to 100, default 4)\n"
    "  --hero NAME  the history owner's screen name (default Hero)\n"
    "  --out DIR    folder for the files (created when missing)\n"
    "  --live       play one table in real time: append a hand, stamped now, to its file every\n"
    "               --every seconds (default 5) until stopped\n"
    "\n"
    "Each file is dated when its last hand was over (an hour ago at the latest), so a generated\n"
    "folder reads as played in the past; a --live table's file is written as it plays.\n"
    "\n"
    "Prints {\"files\", \"hands\", \"bytes\", \"seconds\"}; with --live first {\"file\"}.\n";

// Interval between live hands when --live comes without --every.
constexpr uint64_t kDefaultLiveEverySeconds = 5;

// Exit status 2 is for bad input; runtime failures return 1 at the call sites.
int fail(const std::string& message) {
  std::fprintf(stderr, "feltwise-cli gen: %s\n", message.c_str());
  return 2;
}

// The whole text as an unsigned number, or nothing.
std::optional<uint64_t> to_number(std::string_view text) {
  // from_chars takes no sign or spaces, so "-1", " 7" and "7x" (end short of the text) fail, as
  // does "18446744073709551616", which overflows uint64_t.
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The Eastern-Time wall clock now, as the client stamps hands.
feltwise::gen::EtSeconds et_now() {
  // Needs the time-zone database at run time; get_local_time gives the New York wall clock,
  // counted from the epoch as if that local time were UTC.
  const date::zoned_seconds now{"America/New_York", std::chrono::floor<std::chrono::seconds>(
                                                        std::chrono::system_clock::now())};
  return now.get_local_time().time_since_epoch().count();
}

// Appends `text` to the file at `path` in one write; throws std::system_error on failure.
void append_to(const std::filesystem::path& path, const std::string& text) {
  // O_APPEND puts every write at the current end; O_CREAT makes the file with the first hand, mode
  // 0644 before the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
  const ssize_t n = ::write(fd, text.data(), text.size());
  // errno is saved before close(), which may change it.
  const int error = errno;
  ::close(fd);
  // A short write counts as a failure too, so each hand is either appended whole or reported.
  if (n != static_cast<ssize_t>(text.size()))
    throw std::system_error(error, std::generic_category(), "cannot write " + path.string());
}

// Plays one table in real time into `out_dir` (see the usage); `hands`, when given, ends it.
int play_live(const feltwise::gen::GenOptions& options, const std::filesystem::path& out_dir,
              std::optional<uint64_t> hands, uint64_t every_seconds) {
  // The reported seconds include creating the folder and every sleep.
  const auto start = std::chrono::steady_clock::now();
  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  if (ec) return fail("cannot create " + out_dir.string() + ": " + ec.message());
  // The table gets the start time; its file name is fixed here and reused for every hand.
  feltwise::gen::LiveTable table(options, et_now());
  const std::filesystem::path path = out_dir / table.file_name();
  // std::endl flushes, so the file's path is printed before the first hand and the first sleep.
  std::cout << nlohmann::ordered_json{{"file", path.string()}}.dump() << std::endl;
  uint64_t dealt = 0, bytes = 0;
  // With no --hands the loop only ends when the process is stopped, so the final report needs
  // --hands. The sleep comes between hands only: --hands 3 --every 5 sleeps twice, about 10
  // seconds.
  for (; !hands || dealt < *hands; ++dealt) {
    if (dealt > 0) std::this_thread::sleep_for(std::chrono::seconds(every_seconds));
    // Every hand is stamped with the Eastern-Time clock at the moment it is dealt.
    const std::string text = table.deal(et_now());
    // A failed append throws std::system_error, which gen_command turns into exit status 1.
    append_to(path, text);
    bytes += text.size();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << nlohmann::ordered_json{{"files", 1},
                                      {"hands", dealt},
                                      {"bytes", bytes},
                                      {"seconds", seconds}}
                   .dump()
            << '\n';
  return 0;
}

}  // namespace

int gen_command(int argc, char** argv) {
  feltwise::gen::GenOptions options;
  // Optionals tell an absent flag from a given one, so required flags and --every without --live
  // can be checked after the loop.
  std::optional<uint64_t> seed, hands, every;
  std::optional<std::filesystem::path> out;
  bool live = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // --live takes no value; "--live=1" fails as an unknown argument.
    if (arg == "--live") {
      live = true;
      continue;
    }
    // Accept both "--flag value" and "--flag=value".
    std::string_view flag = arg, value;
    bool has_value = false;
    // Only a "--" argument is split at its first '=': "--seed=7" gives flag "--seed" and value
    // "7". A value taken from the next argument is used whole, '=' and all.
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      flag = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    // The flag is checked before any value is taken, so a misspelled flag never swallows the next
    // argument.
    if (flag != "--seed" && flag != "--hands" && flag != "--tables" && flag != "--hero" &&
        flag != "--out" && flag != "--every")
      return fail("unknown argument '" + std::string(arg) + "' (try --help)");
    if (!has_value) {
      if (i + 1 >= argc) return fail(std::string(flag) + " needs a value");
      value = argv[++i];
    }
    if (flag == "--hero") {
      // Unlike export's --hero, an empty name is rejected here.
      if (value.empty()) return fail("--hero needs a non-empty name");
      options.hero = std::string(value);
    } else if (flag == "--out") {
      if (value.empty()) return fail("--out needs a folder");
      out = std::filesystem::path(std::string(value));
    } else {
      const std::optional<uint64_t> number = to_number(value);
      if (!number)
        return fail(std::string(flag) + " needs a whole number, not '" + std::string(value) + "'");
      if (flag == "--seed") {
        seed = number;
      } else if (flag == "--every") {
        every = number;
      } else if (flag == "--hands") {
        // Zero is rejected, so both modes can rely on at least one hand.
        if (*number == 0) return fail("--hands must be at least 1");
        hands = number;
      } else {
        // The number is checked to be 1 to 100 before the narrowing cast, so it always fits
        // uint32_t.
        if (*number == 0 || *number > 100) return fail("--tables must be between 1 and 100");
        options.tables = static_cast<uint32_t>(*number);
      }
    }
  }
  if (!seed) return fail("--seed is required (try --help)");
  if (!out) return fail("--out is required (try --help)");
  // --every 0 is accepted: live hands are then dealt back to back with no pause.
  if (every && !live) return fail("--every needs --live");
  options.seed = *seed;
  // Live mode needs no --hands; the default interval applies when --every is absent.
  if (live) {
    try {
      return play_live(options, *out, hands, every.value_or(kDefaultLiveEverySeconds));
    } catch (const std::invalid_argument& e) {
      return fail(e.what());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "feltwise-cli gen: %s\n", e.what());
      return 1;
    }
  }
  // Only the non-live mode requires a hand count.
  if (!hands) return fail("--hands is required (try --help)");
  options.hands = *hands;

  const auto start = std::chrono::steady_clock::now();
  feltwise::gen::GenResult result;
  try {
    // std::invalid_argument means bad input (exit 2); a std::system_error from writing the files
    // exits 1.
    result = feltwise::gen::generate(options, *out);
  } catch (const std::invalid_argument& e) {
    return fail(e.what());
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "feltwise-cli gen: %s\n", e.what());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The files count comes from the result's list of written files; the seconds cover generation
  // only, not argument parsing.
  const nlohmann::ordered_json report = {{"files", result.files.size()},
                                         {"hands", result.hands},
                                         {"bytes", result.bytes},
                                         {"seconds", seconds}};
  std::cout << report.dump() << '\n';
  return 0;
}

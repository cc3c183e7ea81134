// feltwise-cli: command-line access to the Feltwise engine.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

#include "base/heap.h"
#include "commands.h"

namespace {

// Printed to standard output with status 0 for --help, -h or help; each command has its own usage
// text.
constexpr const char* kUsage =
    "usage: feltwise-cli COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  parse [--format json|summary] FILE...   parse hand-history files, print JSON\n"
    "  gen --seed S --hands N [--tables T] [--hero NAME] --out DIR\n"
    "                                          write synthetic hand-history files\n"
    "  import [--db PATH] PATH...              store hand-history files and folders in the\n"
    "                                          database (default ~/.feltwise/feltwise.db)\n"
    "  stats --player NAME [--currency CODE] [--db PATH | FILE...]\n"
    "                                          a player's statistics\n"
    "  detail --player NAME [--currency CODE] [--db PATH | FILE...]\n"
    "                                          a player's full profile\n"
    "  export (hands-csv|stats-csv|json) [--hero NAME] [--db PATH | FILE...]\n"
    "                                          the hands or statistics as CSV, or the hands\n"
    "                                          as JSON records\n"
    "  opponents [--min-hands N] [--currency CODE] [--db PATH | FILE...]\n"
    "                                          every opponent's statistics, busiest first\n"
    "  sessions [--hero NAME] [--currency CODE] [--db PATH | FILE...]\n"
    "                                          the hero's play sessions\n"
    "  equity HAND HAND... [--board CARDS]     each hand's share of the pot, such as\n"
    "                                          equity AsKs QdQc --board 2c7hTd\n"
    "\n"
    "Without --db and files, a command reads the database ~/.feltwise/feltwise.db.\n"
    "Each command takes --help.\n";

// One row of the dispatch table: a command name and the function that runs it.
struct Command {
  std::string_view name;
  // Called with argc and argv shifted by one, so the command name is argv[0] and its options start
  // at argv[1].
  int (*run)(int, char**);
};

// main searches this in order, and the first matching name wins; a name matching no row reaches
// the unknown-command error.
constexpr Command kCommands[] = {{"parse", parse_command},         {"gen", gen_command},
                                 {"import", import_command},       {"stats", stats_command},
                                 {"opponents", opponents_command}, {"sessions", sessions_command},
                                 {"equity", equity_command},       {"detail", detail_command},
                                 {"export", export_command}};

}  // namespace

int main(int argc, char** argv) {
  // Runs first, before any command or logging.
  feltwise::use_huge_page_heap(argv);
  // Warnings and errors only, unless FELTWISE_LOG_LEVEL asks for more: a command's answer is
  // its output. Set before anything logs (logging reads the level once, on first use).
  setenv("FELTWISE_LOG_LEVEL", "WARNING", /*overwrite=*/0);
  // A missing command is a usage error with status 2, the same as an unknown command.
  if (argc < 2) {
    std::fputs("feltwise-cli: no command given (try --help)\n", stderr);
    return 2;
  }
  const std::string_view name = argv[1];
  // Only the first argument is checked for help here; help after a command name goes to that
  // command.
  if (name == "--help" || name == "-h" || name == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  for (const Command& c : kCommands) {
    if (c.name != name) continue;
    try {
      // The command's return value is the process exit status.
      return c.run(argc - 1, argv + 1);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "feltwise-cli %s: %s\n", argv[1], e.what());
      return 1;
    }
  }
  // Reached only when no row of kCommands matched.
  std::fprintf(stderr, "feltwise-cli: unknown command '%s' (try --help)\n", argv[1]);
  return 2;
}

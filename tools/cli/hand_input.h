// hand_input: the hands a statistics command works on, named on its command line either as
// `--db PATH` (every stored hand) or as hand-history files and folders (a folder gives its
// ".txt" files, subfolders included).
//
// Threading: single-threaded use by one command.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "hand/hand_list.h"
#include "hand/model.h"
#include "stats/currency.h"

// What a command was told to read.
struct HandSource {
  std::optional<std::filesystem::path> db;
  std::vector<std::filesystem::path> paths;
};

// Takes argv[i] (and argv[i+1] for "--db PATH") into `source` when it names the input:
// "--db PATH", "--db=PATH" or a path that is not an option. Returns false when argv[i] is
// something else; sets `error` on a "--db" without a value.
bool take_source_arg(int argc, char** argv, int& i, HandSource& source, std::string& error);

// "--name value" or "--name=value" at argv[i]: the value (stepping i past it), or nothing when
// argv[i] is not this option. Sets `missing` when the value is absent.
std::optional<std::string> option_value(int argc, char** argv, int& i, std::string_view name,
                                        bool& missing);

// The hands of `source`, unique by hand id (a hand found twice in the files keeps its richer
// copy, as the store does) and ordered by numeric hand id, as the store loads them. An empty
// source reads the user's database, ~/.feltwise/feltwise.db. Sets `error` and returns nothing
// when the source is ambiguous (both a database and files), a path names nothing, or the
// database is missing or cannot be opened.
std::optional<std::vector<feltwise::Hand>> load_source(const HandSource& source,
                                                       std::string& error);

// The error text for a player seated in none of `hands` ("" when he is seated in one): his name
// and the closest stored names (stats/players.h). Names are compared exactly as stored.
std::string unknown_player(feltwise::HandList hands, std::string_view player);

// The hands a command counts and whose money it sums: with a currency (`currency` in any case,
// made a code by currency_code) only the hands of that currency, and their money; without
// one every hand, each currency's money kept apart.
struct CountedHands {
  std::vector<const feltwise::Hand*> hands;
  feltwise::MoneyScope money;
};
CountedHands in_currency(const std::vector<feltwise::Hand>& hands, std::string_view currency);

// The usage line of --currency, for the commands' --help.
inline constexpr std::string_view kCurrencyUsage =
    "  --currency CODE  only the hands of this currency (USD, EUR …, any case) and their money;\n"
    "                   without it a player's money in several currencies is given per\n"
    "                   currency (net_cents_by_currency …, most-played currency first)\n";

// The usage lines of the input, for the commands' --help.
inline constexpr std::string_view kSourceUsage =
    "  --db PATH        the hands stored in this database\n"
    "  FILE|FOLDER...   or the hands of these hand-history files (a folder gives its \".txt\"\n"
    "                   files, subfolders included)\n"
    "                   (neither: the database ~/.feltwise/feltwise.db)\n";

// Prints `value`'s JSON text (base/json_text.h) and a newline on standard output.
void print_json(const nlohmann::ordered_json& value, int indent = 2);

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

#include "hand/model.h"

// What a command was told to read.
struct HandSource {
  std::optional<std::filesystem::path> db;
  std::vector<std::filesystem::path> paths;
};

// Takes argv[i] (and argv[i+1] for "--db PATH") into `source` when it names the input:
// "--db PATH", "--db=PATH" or a path that is not an option. Returns false when argv[i] is
// something else; sets `error` on a "--db" without a value.
bool take_source_arg(int argc, char** argv, int& i, HandSource& source, std::string& error);

// The hands of `source`, unique by hand id (a hand found twice in the files keeps its richer
// copy, as the store does) and ordered by numeric hand id, as the store loads them. An empty
// source reads the user's database, ~/.feltwise/feltwise.db. Sets `error` and returns nothing
// when the source is ambiguous (both a database and files), a path names nothing, or the
// database is missing or cannot be opened.
std::optional<std::vector<feltwise::Hand>> load_source(const HandSource& source, std::string& error);

// The usage lines of the input, for the commands' --help.
inline constexpr std::string_view kSourceUsage =
    "  --db PATH        the hands stored in this database\n"
    "  FILE|FOLDER...   or the hands of these hand-history files (a folder gives its \".txt\"\n"
    "                   files, subfolders included)\n"
    "                   (neither: the database ~/.feltwise/feltwise.db)\n";

// Prints `value`'s JSON text (base/json_text.h) and a newline on standard output.
void print_json(const nlohmann::ordered_json& value, int indent = 2);

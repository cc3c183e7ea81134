/*
 * Turns a command's input arguments into hands. take_source_arg and option_value read argv one
 * argument at a time, advancing the index past a value they take. load_source then reads either
 * one database or the named files and folders, falling back to the user's own database when
 * neither is given. Hands read from files are kept once per id and sorted by hand id.
 * unknown_player and in_currency then narrow or check the loaded hands for the calling command.
 */
#include "hand_input.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "base/json_text.h"
#include "base/paths.h"
#include "hand/history_files.h"
#include "hand/parser.h"
#include "stats/filters.h"
#include "stats/players.h"
#include "stats/series.h"
#include "store/hand_codec.h"
#include "store/store.h"

namespace fs = std::filesystem;

bool take_source_arg(int argc, char** argv, int& i, HandSource& source, std::string& error) {
  const std::string_view arg = argv[i];
  // Returns true even when setting an error, so the caller stops trying other options; "--db="
  // with nothing after it is refused like "--db" alone.
  if (arg == "--db" || arg.starts_with("--db=")) {
    std::string value;
    if (arg == "--db") {
      if (i + 1 >= argc) {
        error = "--db needs a path";
        return true;
      }
      value = argv[++i];
    } else {
      value = std::string(arg.substr(5));
    }
    if (value.empty()) {
      error = "--db needs a path";
      return true;
    }
    source.db = feltwise::expand_home(fs::path(value));
    return true;
  }
  // Any other dash argument belongs to the caller; everything else is a path, "~" expanded.
  if (arg.starts_with("-")) return false;
  source.paths.push_back(feltwise::expand_home(fs::path(std::string(arg))));
  return true;
}

// "--currency=usd" gives "usd"; "--currencyx" gives nothing, as the character after the name must
// be '='. A missing value returns an empty string, not nothing, so the caller still knows the
// option matched.
std::optional<std::string> option_value(int argc, char** argv, int& i, std::string_view name,
                                        bool& missing) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) {
      missing = true;
      return std::string();
    }
    return std::string(argv[++i]);
  }
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
    return std::string(arg.substr(name.size() + 1));
  return std::nullopt;
}

std::optional<std::vector<feltwise::Hand>> load_source(const HandSource& source,
                                                       std::string& error) {
  // Ambiguity is checked first, before any path is examined.
  if (source.db && !source.paths.empty()) {
    error = "give either --db PATH or files, not both";
    return std::nullopt;
  }
  if (source.db) {
    std::error_code ec;
    // The error_code form keeps a missing or unreadable path from throwing, so it becomes an error
    // message.
    if (!fs::is_regular_file(*source.db, ec)) {
      error = "no such database: " + source.db->string();
      return std::nullopt;
    }
    try {
      feltwise::Store store = feltwise::open_store(*source.db);
      std::vector<feltwise::Hand> hands = store.load_hands();
      store.close();
      return hands;
    } catch (const feltwise::StoreError& e) {
      error = "cannot read database " + source.db->string() + ": " + e.what();
      return std::nullopt;
    }
  }
  // The recursive call has its db set, so it takes the database branch once and cannot recurse
  // again.
  if (source.paths.empty()) {
    // Neither: the user's own database, as the import writes it.
    HandSource own;
    own.db = feltwise::data_folder() / "feltwise.db";
    std::error_code ec;
    if (!fs::is_regular_file(*own.db, ec)) {
      error = "no database at " + own.db->string() +
              ": import hands first (feltwise-cli import), or give --db PATH or files";
      return std::nullopt;
    }
    return load_source(own, error);
  }
  std::vector<fs::path> files;
  // The first path that is neither file nor folder fails the whole load; nothing is parsed.
  for (const fs::path& p : source.paths) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (fs::path& f : feltwise::hand_history_files(p)) files.push_back(std::move(f));
    } else if (fs::is_regular_file(p, ec)) {
      files.push_back(p);
    } else {
      error = "no such file or folder: " + p.string();
      return std::nullopt;
    }
  }
  std::vector<feltwise::Hand> parsed = feltwise::parse_files(files);
  // Unique by id, the richer (longer encoded) copy winning as in the store.
  std::unordered_map<std::string, size_t> index;
  std::vector<feltwise::Hand> hands;
  hands.reserve(parsed.size());
  for (feltwise::Hand& h : parsed) {
    auto [it, fresh] = index.try_emplace(std::string(h.hand_id()), hands.size());
    if (fresh) {
      hands.push_back(std::move(h));
    } else if (feltwise::encode_hand(h).size() > feltwise::encode_hand(hands[it->second]).size()) {
      hands[it->second] = std::move(h);
    }
  }
  // Ids are unique by now; stable_sort keeps file order only where hand_id_less calls two distinct
  // ids equal.
  std::stable_sort(hands.begin(), hands.end(),
                   [](const feltwise::Hand& a, const feltwise::Hand& b) {
                     return feltwise::hand_id_less(a.hand_id(), b.hand_id());
                   });
  return hands;
}

void print_json(const nlohmann::ordered_json& value, int indent) {
  std::string text = feltwise::dump_json(value, indent);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string unknown_player(feltwise::HandList hands, std::string_view player) {
  // An empty result means the player is seated in at least one hand.
  if (feltwise::is_seated_anywhere(hands, player)) return "";
  std::string out = "no player '" + std::string(player) + "' in the hands";
  const std::vector<feltwise::SeatedPlayer> players = feltwise::seated_players(hands);
  const std::vector<std::string> closest = feltwise::closest_names(player, players);
  // With closest names Ann and Bob this appends "; closest: 'Ann', 'Bob'"; no close names append
  // nothing.
  for (size_t i = 0; i < closest.size(); ++i)
    out += (i == 0 ? "; closest: '" : ", '") + closest[i] + "'";
  return out;
}

CountedHands in_currency(const std::vector<feltwise::Hand>& hands, std::string_view currency) {
  CountedHands out;
  out.hands = feltwise::hand_refs(hands);
  // No currency: every hand, with the default-constructed money scope.
  if (currency.empty()) return out;
  feltwise::HandFilter filter;
  filter.currency = feltwise::currency_code(currency);
  out.hands = feltwise::filter_hands(out.hands, "", filter);
  // The money scope is set to the same currency code the filter used, so the sums cover only the
  // hands kept.
  out.money = feltwise::MoneyScope(filter.currency);
  return out;
}

/*
 * Builds, once, a fixed table of poker sites with each one's tier, flags, parser status, notes,
 * hand-history folder per platform and lists of alternative folders, and answers questions about
 * it. registry() owns the table for the program's lifetime, so the pointers and references that
 * find_site, supported_sites, path_for and variants_for hand out stay valid. site_json turns one
 * row into JSON with its keys in a fixed order.
 */
#include "sites.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace feltwise {
namespace {

// The PokerStars client folders: the main client, then the regional ones.
constexpr std::string_view kStarsClients[] = {"PokerStars", "PokerStarsUK", "PokerStarsBE",
                                              "PokerStarsDE", "PokerStarsNJ"};

// The "~" and the "<screen>" placeholder are left in the text as they are; nothing here expands
// them.
std::string stars_mac_path(std::string_view client) {
  return "~/Library/Application Support/" + std::string(client) + "/HandHistory/<screen>/";
}

// Backslash separators and an unexpanded %LOCALAPPDATA%, left for whoever reads the path.
std::string stars_win_path(std::string_view client) {
  return "%LOCALAPPDATA%\\" + std::string(client) + "\\HandHistory\\<screen>\\";
}

// The variant lists start empty in the order "mac" then "win", and the loop below relies on that
// order: index 0 takes the mac paths and index 1 the win paths.
Site pokerstars() {
  Site s{"pokerstars", "PokerStars", "GREEN", true, true, "implemented",
         "Approved-tools regime: basic-stat HUDs OK, must be on observed hands only. "
         "2026 tightening: register tools, no datamining, no advanced pattern-recognition, "
         "no mass HH sharing. Our model fits.",
         {{"mac", stars_mac_path("PokerStars")}, {"win", stars_win_path("PokerStars")}},
         {{"mac", {}}, {"win", {}}}};
  // Each of the five client folders adds one path per platform, so each list ends with five
  // entries, and the first repeats the main path in hh_paths.
  for (std::string_view client : kStarsClients) {
    s.hh_path_variants[0].second.push_back(stars_mac_path(client));
    s.hh_path_variants[1].second.push_back(stars_win_path(client));
  }
  return s;
}

// An empty {} gives a site no folders and no variants, so path_for returns an empty view and
// variants_for an empty list for it on every platform.
std::vector<Site> build_registry() {
  std::vector<Site> rows;
  rows.push_back(pokerstars());
  rows.push_back({"ipoker", "iPoker Network", "GREEN", true, true, "planned",
                  "HUDs allowed; must enable 'Store Hand History Locally' + English client. "
                  "Skins vary (e.g. bet365, RedStar).",
                  {{"mac", "~/Documents/<iPoker skin>/HandHistory"}},
                  {}});
  rows.push_back({"winamax", "Winamax", "GREEN", true, true, "planned",
                  "HUDs supported, auto-saves HH. English client needed. EU-facing.",
                  {{"mac", "~/Documents/Winamax Poker"}},
                  {}});
  rows.push_back({"acr_wpn", "ACR / Winning Poker Network", "GREEN", true, true, "planned",
                  "HUDs allowed; enable 'Save Hand History' in client. US-facing.",
                  {{"win", "C:\\AmericasCardroom\\handHistory"}},
                  {}});
  rows.push_back({"888poker", "888poker", "AMBER", true, true, "planned",
                  "External HUDs allowed on regular cash, NOT on SNAP fast-fold. Built-in basic "
                  "HUD also exists. Gate HUD off on SNAP.",
                  {},
                  {}});
  rows.push_back({"chico", "Chico Network (BetOnline/Tiger/SB)", "AMBER", true, true, "planned",
                  "HUDs broadly used, but HH converters have an ambiguous status and are "
                  "officially discouraged; the native format needs a converter. Proceed with "
                  "caution and check the current ToS.",
                  {},
                  {}});
  rows.push_back({"ggpoker", "GGPoker", "RED", false, false, "none",
                  "Hard ban: no 3rd-party HUDs, no importing/converting HH or PokerCraft data, "
                  "anonymised tables, session-only built-in Smart HUD. We CANNOT support without "
                  "violating ToS. Do not parse.",
                  {},
                  {}});
  rows.push_back({"partypoker", "partypoker", "RED", false, false, "none",
                  "HUD ban; no local HH download (in-client viewer only); converters to bypass "
                  "are prohibited. Not supportable.",
                  {},
                  {}});
  rows.push_back({"wptglobal", "WPT Global", "RED", false, false, "none",
                  "HUD ban, no built-in HUD, blocks 3rd-party converters, HH only via email "
                  "export, no local folder, no sharing. Not supportable.",
                  {},
                  {}});
  return rows;
}

// Every tier text other than "GREEN" or "AMBER" ranks 2, an unknown or misspelt one included, so
// such a row is left out of supported_sites.
int tier_rank(std::string_view tier) {
  if (tier == "GREEN") return 0;
  if (tier == "AMBER") return 1;
  return 2;
}

}  // namespace

// A function-local static: it is built on the first call, with initialization that is thread-safe
// since C++11, and it never changes afterwards.
const std::vector<Site>& registry() {
  static const std::vector<Site> rows = build_registry();
  return rows;
}

// A linear scan that returns the first row with that key, or nullptr for an unknown key.
const Site* find_site(std::string_view key) {
  for (const Site& s : registry())
    if (s.key == key) return &s;
  return nullptr;
}

// Keeps the rank 0 and 1 rows, then sorts them by rank and then by name. Names compare byte by
// byte, so upper-case initials come before lower-case ones, and a GREEN name starting with 'i'
// sorts after one starting with 'W'.
std::vector<const Site*> supported_sites() {
  std::vector<const Site*> out;
  for (const Site& s : registry())
    if (tier_rank(s.tier) < 2) out.push_back(&s);
  std::sort(out.begin(), out.end(), [](const Site* a, const Site* b) {
    const int ra = tier_rank(a->tier), rb = tier_rank(b->tier);
    return ra != rb ? ra < rb : a->name < b->name;
  });
  return out;
}

// An unknown key gives false.
bool hud_allowed(std::string_view key) {
  const Site* s = find_site(key);
  return s != nullptr && s->hud_allowed;
}

// The view points into `paths`. The first entry for the platform wins, and a missing platform
// gives an empty view.
std::string_view path_for(const PlatformPaths& paths, std::string_view platform) {
  for (const auto& [key, path] : paths)
    if (key == platform) return path;
  return {};
}

// The static empty list lets a missing platform still return a reference.
const std::vector<std::string>& variants_for(const PlatformPathVariants& variants,
                                             std::string_view platform) {
  static const std::vector<std::string> kNone;
  for (const auto& [key, list] : variants)
    if (key == platform) return list;
  return kNone;
}

// Because ordered_json keeps insertion order, the keys come out in the order written below. A site
// with no paths gives {} rather than null, because both maps start as objects.
nlohmann::ordered_json site_json(const Site& site) {
  nlohmann::ordered_json paths = nlohmann::ordered_json::object();
  for (const auto& [platform, path] : site.hh_paths) paths[platform] = path;
  nlohmann::ordered_json variants = nlohmann::ordered_json::object();
  for (const auto& [platform, list] : site.hh_path_variants) variants[platform] = list;

  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["key"] = site.key;
  out["name"] = site.name;
  out["tier"] = site.tier;
  out["hud_allowed"] = site.hud_allowed;
  out["hh_available"] = site.hh_available;
  out["parser_status"] = site.parser_status;
  out["notes"] = site.notes;
  out["hh_paths"] = std::move(paths);
  out["hh_path_variants"] = std::move(variants);
  return out;
}

}  // namespace feltwise

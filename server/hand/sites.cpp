/*
 * Keeps a fixed registry of poker sites, each with a tier, HUD and hand-history flags, a parser
 * status, notes and per-platform hand-history folder templates, and turns those templates into
 * real folders on disk. registry() builds the rows once and every lookup reads that one list, so
 * returned Site pointers and path views stay valid for the program's life. A folder search runs
 * folder_templates (the site's variants or single path for the current platform, plus Wine copies
 * where Windows programs run under Wine), then template_path (separators, environment variables,
 * expand_home), then template_folders, which widens each angle-bracketed segment to every visible
 * subfolder.
 */
#include "hand/sites.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "base/paths.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

// The PokerStars client folders: the main client, then the regional ones.
constexpr std::string_view kStarsClients[] = {"PokerStars", "PokerStarsUK", "PokerStarsBE",
                                              "PokerStarsDE", "PokerStarsNJ"};

// The "<screen>" segment is left in so that before_screen can cut the template there and the
// screen folders can be listed below it.
std::string stars_mac_path(std::string_view client) {
  return "~/Library/Application Support/" + std::string(client) + "/HandHistory/<screen>/";
}

std::string stars_win_path(std::string_view client) {
  return "%LOCALAPPDATA%\\" + std::string(client) + "\\HandHistory\\<screen>\\";
}

// hh_paths holds only the main client's folder, while hh_path_variants starts with empty lists for
// "mac" at index 0 and "win" at index 1 that the loop fills.
Site pokerstars() {
  Site s{"pokerstars",
         "PokerStars",
         "GREEN",
         true,
         true,
         "implemented",
         "Approved-tools regime: basic-stat HUDs OK, must be on observed hands only. "
         "2026 tightening: register tools, no datamining, no advanced pattern-recognition, "
         "no mass HH sharing. Our model fits.",
         {{"mac", stars_mac_path("PokerStars")}, {"win", stars_win_path("PokerStars")}},
         {{"mac", {}}, {"win", {}}}};
  // The indexes 0 and 1 rely on the initializer order above; five clients give five templates per
  // platform, the first equal to the hh_paths entry.
  for (std::string_view client : kStarsClients) {
    s.hh_path_variants[0].second.push_back(stars_mac_path(client));
    s.hh_path_variants[1].second.push_back(stars_win_path(client));
  }
  return s;
}

// The registry keeps this row order; only supported_sites reorders. Rows with empty path lists
// give no folder templates, so folder searches find nothing for them.
std::vector<Site> build_registry() {
  std::vector<Site> rows;
  rows.push_back(pokerstars());
  rows.push_back({"ipoker",
                  "iPoker Network",
                  "GREEN",
                  true,
                  true,
                  "planned",
                  "HUDs allowed; must enable 'Store Hand History Locally' + English client. "
                  "Skins vary (e.g. bet365, RedStar).",
                  {{"mac", "~/Documents/<iPoker skin>/HandHistory"}},
                  {}});
  rows.push_back({"winamax",
                  "Winamax",
                  "GREEN",
                  true,
                  true,
                  "planned",
                  "HUDs supported, auto-saves HH. English client needed. EU-facing.",
                  {{"mac", "~/Documents/Winamax Poker"}},
                  {}});
  rows.push_back({"acr_wpn",
                  "ACR / Winning Poker Network",
                  "GREEN",
                  true,
                  true,
                  "planned",
                  "HUDs allowed; enable 'Save Hand History' in client. US-facing.",
                  {{"win", "C:\\AmericasCardroom\\handHistory"}},
                  {}});
  rows.push_back({"888poker",
                  "888poker",
                  "AMBER",
                  true,
                  true,
                  "planned",
                  "External HUDs allowed on regular cash, NOT on SNAP fast-fold. Built-in basic "
                  "HUD also exists. Gate HUD off on SNAP.",
                  {},
                  {}});
  rows.push_back({"chico",
                  "Chico Network (BetOnline/Tiger/SB)",
                  "AMBER",
                  true,
                  true,
                  "planned",
                  "HUDs broadly used, but HH converters have an ambiguous status and are "
                  "officially discouraged; the native format needs a converter. Proceed with "
                  "caution and check the current ToS.",
                  {},
                  {}});
  // A "RED" tier ranks 2 in tier_rank, so supported_sites leaves this row and the two after it
  // out, and hud_allowed answers false from the flag.
  rows.push_back({"ggpoker",
                  "GGPoker",
                  "RED",
                  false,
                  false,
                  "none",
                  "Hard ban: no 3rd-party HUDs, no importing/converting HH or PokerCraft data, "
                  "anonymised tables, session-only built-in Smart HUD. We CANNOT support without "
                  "violating ToS. Do not parse.",
                  {},
                  {}});
  rows.push_back({"partypoker",
                  "partypoker",
                  "RED",
                  false,
                  false,
                  "none",
                  "HUD ban; no local HH download (in-client viewer only); converters to bypass "
                  "are prohibited. Not supportable.",
                  {},
                  {}});
  rows.push_back({"wptglobal",
                  "WPT Global",
                  "RED",
                  false,
                  false,
                  "none",
                  "HUD ban, no built-in HUD, blocks 3rd-party converters, HH only via email "
                  "export, no local folder, no sharing. Not supportable.",
                  {},
                  {}});
  return rows;
}

// Any text other than "GREEN" or "AMBER" ranks 2, the same as "RED", so a misspelled tier drops
// the site from supported_sites.
int tier_rank(std::string_view tier) {
  if (tier == "GREEN") return 0;
  if (tier == "AMBER") return 1;
  return 2;
}

}  // namespace

// Built on the first call; a function-local static is initialized once even under concurrent first
// calls.
const std::vector<Site>& registry() {
  static const std::vector<Site> rows = build_registry();
  return rows;
}

// Linear scan; on duplicate keys the first row wins, and an unknown key gives nullptr.
const Site* find_site(std::string_view key) {
  for (const Site& s : registry())
    if (s.key == key) return &s;
  return nullptr;
}

// Sorted by tier, then by name as bytes, so every "GREEN" site precedes every "AMBER" one and,
// within a tier, uppercase letters sort before lowercase.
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

// An unknown key counts as not allowed.
bool hud_allowed(std::string_view key) {
  const Site* s = find_site(key);
  return s != nullptr && s->hud_allowed;
}

// The first entry for the platform wins; an absent platform gives an empty view, which
// folder_templates takes as no folder.
std::string_view path_for(const PlatformPaths& paths, std::string_view platform) {
  for (const auto& [key, path] : paths)
    if (key == platform) return path;
  return {};
}

const std::vector<std::string>& variants_for(const PlatformPathVariants& variants,
                                             std::string_view platform) {
  // A static empty list so the returned reference stays valid when no platform matches.
  static const std::vector<std::string> kNone;
  for (const auto& [key, list] : variants)
    if (key == platform) return list;
  return kNone;
}

// ordered_json keeps insertion order, so the object's keys appear in the order written here; a
// platform listed twice keeps its last path.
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

// Every build that is not for Apple reports "win", Linux included, which is what lets
// folder_templates add Wine copies there.
std::string_view current_platform() {
#ifdef __APPLE__
  return "mac";
#else
  return "win";
#endif
}

namespace {

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Three forms are replaced: %NAME% (name characters and parentheses), ${NAME}, and $NAME whose
// first character is not a digit. Text that fits no form stays literal, e.g. "%%", "${}" or "$5".
// With LOCALAPPDATA set to "C:\L", "%LOCALAPPDATA%\x" gives "C:\L\x".
std::optional<std::string> expand_env(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::string name;
    size_t next = i + 1;
    if (c == '%') {
      const size_t close = text.find('%', i + 1);
      // "%%" has nothing inside, so the first "%" is kept literally and the scan restarts at the
      // second, which may then open a name: "%%A%" keeps one "%" and expands A.
      if (close != std::string_view::npos && close > i + 1) {
        const std::string_view inner = text.substr(i + 1, close - i - 1);
        if (std::all_of(inner.begin(), inner.end(),
                        [](char ch) { return is_name_char(ch) || ch == '(' || ch == ')'; })) {
          name = inner;
          next = close + 1;
        }
      }
    } else if (c == '$' && i + 1 < text.size()) {
      if (text[i + 1] == '{') {
        const size_t close = text.find('}', i + 2);
        if (close != std::string_view::npos && close > i + 2) {
          const std::string_view inner = text.substr(i + 2, close - i - 2);
          if (std::all_of(inner.begin(), inner.end(), is_name_char)) {
            name = inner;
            next = close + 1;
          }
        }
      } else if (is_name_char(text[i + 1]) && !(text[i + 1] >= '0' && text[i + 1] <= '9')) {
        size_t end = i + 1;
        while (end < text.size() && is_name_char(text[end])) ++end;
        name = text.substr(i + 1, end - i - 1);
        next = end;
      }
    }
    if (name.empty()) {
      out += c;
      ++i;
      continue;
    }
    const char* value = std::getenv(name.c_str());
    // One unset variable fails the whole text, so template_path gives nothing and that template
    // yields no folders.
    if (value == nullptr) return std::nullopt;
    out += value;
    i = next;
  }
  return out;
}

// Backslashes become "/" before expansion on non-Windows systems, so variable values are not
// converted.
std::optional<std::filesystem::path> template_path(std::string_view folder_template) {
  std::string text(folder_template);
#ifndef _WIN32
  std::replace(text.begin(), text.end(), '\\', '/');
#endif
  std::optional<std::string> expanded = expand_env(text);
  if (!expanded) return std::nullopt;
  return expand_home(std::filesystem::path(*expanded));
}

namespace {

// Whether Windows programs run here under Wine rather than natively.
#if defined(_WIN32) || defined(__APPLE__)
constexpr bool kUnderWine = false;
#else
// Any Unix other than Apple's is taken to run Windows clients under Wine.
constexpr bool kUnderWine = true;
#endif

// The usual Wine prefixes, each a folder holding "drive_c": the one WINEPREFIX names, Wine's
// default, the bottles of Bottles (native and Flatpak), the games of Lutris (its default
// prefix location), PlayOnLinux's prefixes and Steam's compatibility data (Proton).
constexpr std::string_view kWinePrefixes[] = {
    "$WINEPREFIX",
    "~/.wine",
    "~/.local/share/bottles/bottles/<bottle>",
    "~/.var/app/com.usebottles.bottles/data/bottles/bottles/<bottle>",
    "~/Games/<game>",
    "~/.PlayOnLinux/wineprefix/<prefix>",
    "~/.steam/steam/steamapps/compatdata/<appid>/pfx",
    "~/.local/share/Steam/steamapps/compatdata/<appid>/pfx",
};

// The roots of Windows folder templates and where they lie inside a Wine prefix.
constexpr std::pair<std::string_view, std::string_view> kWineRoots[] = {
    {"%LOCALAPPDATA%\\", "/drive_c/users/<user>/AppData/Local/"},
    {"C:\\", "/drive_c/"},
};

// `windows_template` inside the Wine prefix `prefix`, with "/" separators; nothing when it
// starts with none of kWineRoots.
std::optional<std::string> wine_template(std::string_view prefix,
                                         std::string_view windows_template) {
  // The first root the template starts with wins. Example: prefix "~/.wine" and "C:\Foo\hh" give
  // "~/.wine/drive_c/Foo/hh". A "$WINEPREFIX" prefix is expanded later, and when unset that copy
  // is dropped.
  for (const auto& [root, inside] : kWineRoots) {
    if (!windows_template.starts_with(root)) continue;
    std::string out = std::string(prefix) + std::string(inside) +
                      std::string(windows_template.substr(root.size()));
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
  }
  return std::nullopt;
}

// Whether a template segment stands for every visible subfolder ("<user>", "<screen>").
bool is_any_folder(std::string_view segment) {
  // Any bracketed segment counts ("<user>", "<bottle>", "<appid>"); "<>" alone is literal.
  return segment.size() > 2 && segment.front() == '<' && segment.back() == '>';
}

// The visible subfolders of `parent` as (name, path), sorted by name; none when it cannot be
// listed.
std::vector<std::pair<std::string, fs::path>> visible_subfolders(const fs::path& parent) {
  std::vector<std::pair<std::string, fs::path>> out;
  std::error_code ec;
  // Listing stops at the first error and keeps what it found; a folder that does not exist gives
  // none, which prunes that branch of template_folders.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Names starting with "." are skipped, as are entries whose type cannot be read.
    if (name.empty() || name[0] == '.') continue;
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    out.emplace_back(std::move(name), it->path());
  }
  // Sorted by name so results come in the same order on every run.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// The part of `folder_template` before "<screen>" (the whole template when it has none).
std::string_view before_screen(std::string_view folder_template) {
  // find gives npos when the placeholder is missing, and substr(0, npos) is the whole template.
  return folder_template.substr(0, folder_template.find(kScreenPlaceholder));
}

}  // namespace

std::vector<std::string> folder_templates(std::string_view key) {
  const Site* site = find_site(key);
  if (site == nullptr) return {};
  const std::string_view platform = current_platform();
  std::vector<std::string> out = variants_for(site->hh_path_variants, platform);
  if (out.empty()) {
    const std::string_view single = path_for(site->hh_paths, platform);
    if (single.empty()) return {};
    out.emplace_back(single);
  }
  // Only the native templates are copied (their count is frozen first), and copies come after all
  // natives. Five "win" templates starting with "%LOCALAPPDATA%\" and eight prefixes give forty
  // copies, forty-five templates in all.
  if (kUnderWine && platform == "win") {
    const size_t native = out.size();
    for (std::string_view prefix : kWinePrefixes)
      for (size_t i = 0; i < native; ++i)
        if (std::optional<std::string> inside = wine_template(prefix, out[i]))
          out.push_back(std::move(*inside));
  }
  return out;
}

std::vector<fs::path> template_folders(std::string_view folder_template) {
  const std::optional<fs::path> path = template_path(folder_template);
  if (!path) return {};
  // Starts from one empty path; a literal segment extends every candidate, a bracketed one
  // replaces each candidate by its visible subfolders, so candidates may multiply or vanish.
  std::vector<fs::path> found{fs::path()};
  for (const fs::path& part : *path) {
    const std::string segment = part.string();
    if (segment.empty()) continue;  // a trailing separator
    std::vector<fs::path> next;
    for (const fs::path& base : found) {
      if (!is_any_folder(segment)) {
        next.push_back(base / part);
        continue;
      }
      for (auto& [name, sub] : visible_subfolders(base)) next.push_back(std::move(sub));
    }
    found = std::move(next);
  }
  // Candidates made only of literal segments are never checked on the way, so the ones that are
  // not folders are dropped here.
  std::erase_if(found, [](const fs::path& p) { return !is_folder(p); });
  return found;
}

std::vector<ScreenFolder> find_screen_folders(std::string_view key) {
  std::vector<ScreenFolder> out;
  // Screens are deduplicated by folder name alone, so a screen found under several templates is
  // reported once, from the earliest template, natives before Wine copies.
  std::set<std::string> seen;
  for (const std::string& folder_template : folder_templates(key)) {
    for (const fs::path& parent : template_folders(before_screen(folder_template))) {
      for (auto& [name, path] : visible_subfolders(parent)) {
        if (!seen.insert(name).second) continue;  // found through an earlier template
        out.push_back({std::move(name), std::move(path)});
      }
    }
  }
  return out;
}

std::optional<fs::path> find_screen_folder(std::string_view key, std::string_view screen) {
  for (const std::string& folder_template : folder_templates(key)) {
    const bool has_screen = folder_template.find(kScreenPlaceholder) != std::string::npos;
    for (const fs::path& parent : template_folders(before_screen(folder_template))) {
      // What follows "<screen>" in a template is its closing separator.
      fs::path folder = has_screen ? parent / std::string(screen) : parent;
      if (is_folder(folder)) return folder;
    }
  }
  return std::nullopt;
}

}  // namespace feltwise

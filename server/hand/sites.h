// sites: the fixed registry of poker sites.
//
// One row per site with what the system knows about it: whether a HUD is permitted there,
// whether the site writes hand histories to a local folder, how far support for its format has
// come, a note on its rules for tracking tools, and where its hand-history folders lie per
// platform. Only PokerStars is parsed today; the other rows record the state of the others.
//
// A folder template may hold "<screen>" (the user's screen name); a leading "~" stands for the
// home folder and "%LOCALAPPDATA%" for that Windows environment variable. Where a Windows
// program runs under Wine (Linux and the other systems but macOS), each Windows template is
// also tried inside the usual Wine prefixes of the user: ~/.wine, $WINEPREFIX, the bottles of
// Bottles (also its Flatpak), the Lutris games under ~/Games, the PlayOnLinux prefixes and
// Steam's compatibility data. Looked up on disk, a template segment in angle brackets ("<user>",
// "<bottle>", "<screen>") stands for every visible subfolder there.
//
// Threading: the registry is built once on first use and never changed; every function may be
// called from any thread. The folder look-ups read the environment and the file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace feltwise {

// Platform key ("mac", "win") to a folder template, in insertion order.
using PlatformPaths = std::vector<std::pair<std::string, std::string>>;
// Platform key to alternative folder templates tried in order, in insertion order.
using PlatformPathVariants = std::vector<std::pair<std::string, std::vector<std::string>>>;

// One registry row. Rows are only read through const references.
struct Site {
  std::string key;
  std::string name;
  std::string tier;           // "GREEN", "AMBER" or "RED"
  bool hud_allowed = false;   // a HUD may be used at this site
  bool hh_available = false;  // hand histories can be obtained locally
  std::string parser_status;  // "implemented", "planned" or "none"
  std::string notes;
  PlatformPaths hh_paths;
  PlatformPathVariants hh_path_variants;
};

// The registry table: every row in registry order ("pokerstars" first). The reference stays
// valid for the life of the process.
const std::vector<Site>& registry();

// The registry as a module constant (bound to registry(), so it is safe to read from any
// static initialiser as well).
inline const std::vector<Site>& kRegistry = registry();

// The registry row of `key`, or nullptr when the key is not in the registry.
const Site* find_site(std::string_view key);

// The GREEN and AMBER rows: GREEN first, each tier ordered by `name` (byte-wise comparison).
std::vector<const Site*> supported_sites();

// Whether `key` is in the registry and its site allows a HUD; false for an unknown key.
bool hud_allowed(std::string_view key);

// The folder template of `platform` ("mac", "win") in `paths`, or "" when it has none.
std::string_view path_for(const PlatformPaths& paths, std::string_view platform);

// The alternative templates of `platform` in `variants`; empty when it has none.
const std::vector<std::string>& variants_for(const PlatformPathVariants& variants,
                                             std::string_view platform);

// What stands for the user's screen name in a folder template.
inline constexpr std::string_view kScreenPlaceholder = "<screen>";

// The platform whose folder templates apply on this machine: "mac" on macOS, else "win" (the
// Windows templates also name the folders of a Windows program run here, see template_path).
std::string_view current_platform();

// `text` with its environment variables replaced: "%NAME%" (the Windows form; NAME of letters,
// digits, "_", "(" and ")"), "$NAME" and "${NAME}". Nothing when a named variable is unset, so
// the caller can skip a template it cannot resolve. A "%" or "$" that starts no variable stays.
std::optional<std::string> expand_env(std::string_view text);

// A folder template made into a path of this machine: its environment variables expanded
// (nothing when one is unset), then a leading "~". Off Windows the "\" separators of the
// Windows templates become "/", so those templates name real folders here as well.
std::optional<std::filesystem::path> template_path(std::string_view folder_template);

// The hand-history folder templates of site `key` on this machine's platform: its variants,
// else its one template, else none (also for a key not in the registry). Under Wine the
// Windows templates are followed by their forms inside each Wine prefix ("$WINEPREFIX" first),
// each prefix with all the templates in order.
std::vector<std::string> folder_templates(std::string_view key);

// The folders of this machine that `folder_template` names, in template order: the template
// made into a path as template_path does, each segment in angle brackets matched against the
// visible subfolders there (sorted by name). Only existing folders; none when a variable is
// unset.
std::vector<std::filesystem::path> template_folders(std::string_view folder_template);

// One screen name's hand-history folder found on this machine.
struct ScreenFolder {
  std::string screen;
  std::filesystem::path folder;
};

// The screen folders of site `key` on this machine: the visible subfolders of the folders its
// templates name before "<screen>", template by template, each screen name once (with the
// folder found first).
std::vector<ScreenFolder> find_screen_folders(std::string_view key);

// The hand-history folder of `screen` at site `key`: `screen` (taken as it is, hidden or not)
// below the first folder a template names before "<screen>" that holds it as a folder; nothing
// when none does.
std::optional<std::filesystem::path> find_screen_folder(std::string_view key,
                                                        std::string_view screen);

// `site` as a JSON object with its nine fields in declaration order; the platform maps become
// objects keyed "mac" then "win" as entered.
nlohmann::ordered_json site_json(const Site& site);

}  // namespace feltwise

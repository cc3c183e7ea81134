// sites: the fixed registry of poker sites.
//
// One row per site with what the system knows about it: whether a HUD is permitted there,
// whether the site writes hand histories to a local folder, how far support for its format has
// come, a note on its rules for tracking tools, and where its hand-history folders lie per
// platform. Only PokerStars is parsed today; the other rows record the state of the others.
//
// A folder template may hold "<screen>" (the user's screen name); a leading "~" stands for the
// home folder and "%LOCALAPPDATA%" for that Windows environment variable.
//
// Threading: the registry is built once on first use and never changed; every function may be
// called from any thread.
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
// else its one template, else none (also for a key not in the registry).
std::vector<std::string> folder_templates(std::string_view key);

// `site` as a JSON object with its nine fields in declaration order; the platform maps become
// objects keyed "mac" then "win" as entered.
nlohmann::ordered_json site_json(const Site& site);

}  // namespace feltwise

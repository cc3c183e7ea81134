// The setup endpoints: the first-run onboarding (hero name, skill level, hand-history folder,
// with the detection of PokerStars screen names and folders on this machine), the settings
// page, the import of uploaded hand files, the watched folder and its status, and the list of
// poker sites.
//
// Settings live in the store as text: `hero_name` (default ""), `skill_level` (default
// "intermediate"), `hh_watch_dir` (default "") and `onboarded` ("true" once onboarding was
// completed or skipped). Every request opens its own store and closes it before answering.
//
// An import receives its file parts into a temporary folder as they arrive (api/uploads.h),
// ingests the files written whole and names those that could not be written: one bad file
// costs only itself.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "api/handlers.h"
#include "api/uploads.h"
#include "base/paths.h"
#include "base/timestamps.h"
#include "base/utf8.h"
#include "hand/hand_json.h"
#include "hand/history_files.h"
#include "hand/sites.h"
#include "live/watcher.h"
#include "store/ingestion.h"
#include "store/store.h"

namespace feltwise::api {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::string_view kSkillLevel = "skill_level";
constexpr std::string_view kOnboarded = "onboarded";
constexpr std::string_view kDefaultSkill = "intermediate";

constexpr std::array<std::string_view, 3> kSkillLevels = {"beginner", "intermediate", "advanced"};

// The body's skill level, the default when it is left out; 422 naming the accepted values for
// any other text, before anything is stored.
std::string skill_level_of(Call& call) {
  std::string level = call.body_text("skill_level").value_or(std::string(kDefaultSkill));
  if (std::find(kSkillLevels.begin(), kSkillLevels.end(), level) == kSkillLevels.end())
    invalid("skill_level must be one of beginner, intermediate, advanced; got '" + level + "'");
  return level;
}

// The setting `key`, or `fallback` when it is unset or empty.
std::string setting_or(Store& store, std::string_view key, std::string_view fallback) {
  std::optional<std::string> value = store.get_setting(key);
  if (!value || value->empty()) return std::string(fallback);
  return std::move(*value);
}

void put_setting(Store& store, std::string_view key, std::string_view value) {
  store.set_setting(key, value, iso_utc());
}

// The three values the settings page shows, read with their defaults.
Json settings_json(Store& store) {
  Json out = Json::object();
  out["hero_name"] = setting_or(store, kHeroNameSetting, "");
  out["skill_level"] = setting_or(store, kSkillLevel, kDefaultSkill);
  out["hh_folder"] = setting_or(store, kWatchDirSetting, "");
  return out;
}

// Starts a one-shot background pass over the folder of `watcher`, beside its own loop (the
// watcher keeps the two scans from overlapping).
void first_scan_in_background(std::string thread_name, std::shared_ptr<FolderWatcher> watcher) {
  run_detached(std::move(thread_name), [watcher = std::move(watcher)] { watcher->scan_once(); });
}

// Number of hand-history files in `folder` and its subfolders (those listed before an error).
int64_t count_hand_files(const fs::path& folder) {
  std::error_code ec;
  return static_cast<int64_t>(hand_history_files(folder, ec).size());
}

// `path` as text without trailing separators (the root stays "/").
std::string without_trailing_separator(const fs::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && (text.back() == '/' || text.back() == fs::path::preferred_separator))
    text.pop_back();
  return text;
}

}  // namespace

// --- onboarding ---------------------------------------------------------------------------

void get_onboarding(RequestContext& context, Call& call) {
  App& app = context.app();
  // The desktop shell's readiness probe: one store, four settings and the count.
  Json out = Json::object();
  {
    Store store = app.open_store();
    out["onboarded"] = !store.get_setting(kOnboarded).value_or("").empty();
    out["hero_name"] = setting_or(store, kHeroNameSetting, "");
    out["skill_level"] = setting_or(store, kSkillLevel, kDefaultSkill);
    out["hh_folder"] = setting_or(store, kWatchDirSetting, "");
    out["hand_count"] = store.count();
  }
  call.json(out);
}

void get_detect_screens(RequestContext&, Call& call) {
  struct Screen {
    std::string name;
    std::string folder;
    int64_t hand_files;
  };
  std::vector<Screen> screens;
  for (ScreenFolder& found : find_screen_folders("pokerstars")) {
    const int64_t files = count_hand_files(found.folder);
    screens.push_back({std::move(found.screen), found.folder.string(), files});
  }
  std::stable_sort(screens.begin(), screens.end(),
                   [](const Screen& a, const Screen& b) { return a.hand_files > b.hand_files; });

  Json list = Json::array();
  for (const Screen& s : screens) {
    Json item = Json::object();
    item["screen"] = s.name;
    item["folder"] = s.folder;
    item["hand_files"] = s.hand_files;
    list.push_back(std::move(item));
  }
  Json out = Json::object();
  out["screens"] = std::move(list);
  call.json(out);
}

void get_detect_folder(RequestContext&, Call& call) {
  const std::string name = call.required_query("name");
  const std::optional<fs::path> folder = find_screen_folder("pokerstars", name);
  const std::string found = folder ? without_trailing_separator(*folder) : "";
  Json out = Json::object();
  out["folder"] = found;
  call.json(out);
}

void post_check_folder(RequestContext&, Call& call) {
  const std::string path(utf8::trim(call.body_text("path", kMaxFolderChars).value_or("")));
  Json out = Json::object();
  if (path.empty()) {
    out["exists"] = false;
    out["hand_files"] = 0;
    out["folder"] = "";
  } else {
    const fs::path folder = expand_home(fs::path(path));
    const bool exists = is_folder(folder);
    out["exists"] = exists;
    out["hand_files"] = exists ? count_hand_files(folder) : 0;
    out["folder"] = folder.string();
  }
  call.json(out);
}

void post_onboarding(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string hero_name = call.body_text("hero_name", kMaxNameChars).value_or("");
  const std::string skill_level = skill_level_of(call);
  const std::string hh_folder = call.body_text("hh_folder", kMaxFolderChars).value_or("");
  {
    Store store = app.open_store();
    if (!hero_name.empty()) put_setting(store, kHeroNameSetting, hero_name);
    put_setting(store, kSkillLevel, skill_level);
    if (!hh_folder.empty()) {
      // Stored as entered; the watcher expands "~" and copes with a missing folder.
      put_setting(store, kWatchDirSetting, hh_folder);
      first_scan_in_background("onboarding-first-scan", app.start_watcher(hh_folder));
    }
    put_setting(store, kOnboarded, "true");
  }
  Json out = Json::object();
  out["onboarded"] = true;
  out["hero_name"] = hero_name;
  out["skill_level"] = skill_level;
  out["hh_folder"] = hh_folder;
  call.json(out);
}

void post_onboarding_complete(RequestContext& context, Call& call) {
  App& app = context.app();
  {
    Store store = app.open_store();
    put_setting(store, kOnboarded, "true");
  }
  Json out = Json::object();
  out["onboarded"] = true;
  call.json(out);
}

// --- settings -----------------------------------------------------------------------------

void get_settings(RequestContext& context, Call& call) {
  App& app = context.app();
  Json out;
  {
    Store store = app.open_store();
    out = settings_json(store);
  }
  call.json(out);
}

void put_settings(RequestContext& context, Call& call) {
  App& app = context.app();
  // Left out (or null) means unchanged, except the skill level, which defaults.
  const std::optional<std::string> hero_name = call.body_text("hero_name", kMaxNameChars);
  const std::string skill_level = skill_level_of(call);
  const std::optional<std::string> hh_folder = call.body_text("hh_folder", kMaxFolderChars);
  Json out;
  {
    Store store = app.open_store();
    if (hero_name) put_setting(store, kHeroNameSetting, *hero_name);
    put_setting(store, kSkillLevel, skill_level);
    if (hh_folder) {
      if (hh_folder->empty()) {
        store.clear_setting(kWatchDirSetting);
      } else {
        put_setting(store, kWatchDirSetting, *hh_folder);
      }
    }
    out = settings_json(store);
  }
  if (hh_folder) {
    if (hh_folder->empty()) {
      app.stop_watcher();
    } else {
      // A folder of a year of hands takes a minute or more: the first pass runs beside the
      // answer, and the sync status shows its progress.
      first_scan_in_background("settings-first-scan", app.start_watcher(*hh_folder));
    }
  }
  call.json(out);
}

// --- import and sync ----------------------------------------------------------------------

void post_import(RequestContext& context, Call& call) {
  App& app = context.app();
  UploadFolder upload;
  call.receive_files(upload.receiver());
  upload.finish();
  if (upload.file_parts() == 0)
    invalid("no files uploaded: send one or more file parts named \"files\"");
  IngestResult result;
  if (!upload.written().empty()) result = app.ingestion().ingest_paths(upload.written());

  Json failed = Json::array();
  for (const UploadFailure& failure : upload.failures()) {
    Json item = Json::object();
    item["name"] = utf8::repaired(failure.name);  // names are bytes as sent
    item["error"] = failure.reason;
    failed.push_back(std::move(item));
  }
  Json out = Json::object();
  out["parsed"] = result.parsed;
  out["inserted"] = result.inserted;
  out["skipped"] = result.skipped;
  out["failed_files"] = std::move(failed);
  out["not_imported"] = skipped_hands_json(result.not_imported);
  call.json(out);
}

void get_sync_status(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::shared_ptr<FolderWatcher> watcher = app.watcher();
  const HandsPtr cache = app.peek_hands();  // never loads
  std::string folder;
  int64_t db_count = 0;
  std::optional<std::string> last_db_id;
  {
    Store store = app.open_store();
    folder = setting_or(store, kWatchDirSetting, "");
    db_count = store.count();
    last_db_id = store.latest_hand_id();
  }
  const int64_t cache_count = cache ? static_cast<int64_t>(cache->size()) : 0;

  Json out = Json::object();
  out["active"] = watcher != nullptr && watcher->active();
  out["folder"] = folder;
  out["last_scan"] = watcher ? watcher->last_scan() : 0.0;
  out["lifetime_inserted"] = watcher ? watcher->lifetime_inserted() : int64_t{0};
  out["db_count"] = db_count;
  out["cache_loaded"] = cache != nullptr;
  out["cache_count"] = cache_count;
  out["cache_stale"] = cache != nullptr && cache_count != db_count;
  out["last_cache_hand_id"] = cache && !cache->hands.empty()
                                  ? Json(std::string(cache->hands.back()->hand_id()))
                                  : Json(nullptr);
  out["last_db_hand_id"] = last_db_id ? Json(*last_db_id) : Json(nullptr);
  if (watcher) {
    const FirstPass pass = watcher->first_pass();
    Json first = Json::object();
    first["running"] = pass.running;
    first["done"] = pass.done;
    first["files_done"] = pass.files_done;
    first["files_total"] = pass.files_total;
    first["hands_read"] = pass.hands_read;
    first["hands_stored"] = pass.hands_stored;
    first["bytes_done"] = pass.bytes_done;
    first["bytes_total"] = pass.bytes_total;
    first["error"] = pass.error.empty() ? Json(nullptr) : Json(pass.error);
    out["first_scan"] = std::move(first);
  } else {
    out["first_scan"] = nullptr;
  }
  call.json(out);
}

void post_sync_folder(RequestContext& context, Call& call) {
  App& app = context.app();
  const std::string folder(utf8::trim(call.required_body_text("value", kMaxFolderChars)));
  Json out = Json::object();
  if (folder.empty()) {
    {
      Store store = app.open_store();
      store.clear_setting(kWatchDirSetting);
    }
    app.stop_watcher();
    out["active"] = false;
    out["folder"] = "";
  } else {
    {
      Store store = app.open_store();
      put_setting(store, kWatchDirSetting, folder);
    }
    std::shared_ptr<FolderWatcher> watcher = app.start_watcher(folder);
    const int64_t inserted = watcher->lifetime_inserted();
    first_scan_in_background("sync-first-scan", std::move(watcher));
    out["active"] = true;
    out["folder"] = folder;
    out["lifetime_inserted"] = inserted;
  }
  call.json(out);
}

// --- sites --------------------------------------------------------------------------------

void get_sites(RequestContext&, Call& call) {
  Json out = Json::array();
  for (const Site& site : kRegistry) out.push_back(site_json(site));
  call.json(out);
}

}  // namespace feltwise::api

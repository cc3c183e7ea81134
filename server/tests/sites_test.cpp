// Tests of the site registry: row order and contents, supported sites, HUD permission, the
// PokerStars folder templates, the JSON form, and the screen folders found on disk (under Wine
// prefixes in a private HOME).
#include "hand/sites.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "temp_folder.h"

namespace feltwise {
namespace {

// One expected registry row, with the fields in the same order as the Site fields they are checked
// against; the notes are left out here and are checked by NotesQuoteTheSiteRules instead.
struct Row {
  const char* key;
  const char* name;
  const char* tier;
  bool hud_allowed;
  bool hh_available;
  const char* parser_status;
};

// The order of these rows is part of what is tested: registry() must return them in exactly this
// order, so a row added or moved in the registry must be added or moved here too.
const Row kRows[] = {
    {"pokerstars", "PokerStars", "GREEN", true, true, "implemented"},
    {"ipoker", "iPoker Network", "GREEN", true, true, "planned"},
    {"winamax", "Winamax", "GREEN", true, true, "planned"},
    {"acr_wpn", "ACR / Winning Poker Network", "GREEN", true, true, "planned"},
    {"888poker", "888poker", "AMBER", true, true, "planned"},
    {"chico", "Chico Network (BetOnline/Tiger/SB)", "AMBER", true, true, "planned"},
    {"ggpoker", "GGPoker", "RED", false, false, "none"},
    {"partypoker", "partypoker", "RED", false, false, "none"},
    {"wptglobal", "WPT Global", "RED", false, false, "none"},
};

// The sizes are asserted first so that the loop below, which indexes both arrays with the same i,
// never reads past the end of kRows.
TEST(Sites, RegistryRowsInOrder) {
  const auto& rows = registry();
  ASSERT_EQ(rows.size(), std::size(kRows));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(kRows[i].key);
    EXPECT_EQ(rows[i].key, kRows[i].key);
    EXPECT_EQ(rows[i].name, kRows[i].name);
    EXPECT_EQ(rows[i].tier, kRows[i].tier);
    EXPECT_EQ(rows[i].hud_allowed, kRows[i].hud_allowed);
    EXPECT_EQ(rows[i].hh_available, kRows[i].hh_available);
    EXPECT_EQ(rows[i].parser_status, kRows[i].parser_status);
    // Every row must carry some notes, including the Chico row whose exact text is not pinned down
    // below.
    EXPECT_FALSE(rows[i].notes.empty());
    // Lookup by key finds this very row.
    EXPECT_EQ(find_site(kRows[i].key), &rows[i]);
    // hud_allowed(key) must agree with the row's own field for every key, banned ones included.
    EXPECT_EQ(hud_allowed(kRows[i].key), kRows[i].hud_allowed);
  }
}

// Eight of the nine notes must match word for word, so any change to a note's text must be copied
// here.
TEST(Sites, NotesQuoteTheSiteRules) {
  EXPECT_EQ(find_site("pokerstars")->notes,
            "Approved-tools regime: basic-stat HUDs OK, must be on observed hands only. 2026 "
            "tightening: register tools, no datamining, no advanced pattern-recognition, no mass "
            "HH sharing. Our model fits.");
  EXPECT_EQ(find_site("ipoker")->notes,
            "HUDs allowed; must enable 'Store Hand History Locally' + English client. Skins vary "
            "(e.g. bet365, RedStar).");
  EXPECT_EQ(find_site("winamax")->notes,
            "HUDs supported, auto-saves HH. English client needed. EU-facing.");
  EXPECT_EQ(find_site("acr_wpn")->notes,
            "HUDs allowed; enable 'Save Hand History' in client. US-facing.");
  EXPECT_EQ(find_site("888poker")->notes,
            "External HUDs allowed on regular cash, NOT on SNAP fast-fold. Built-in basic HUD "
            "also exists. Gate HUD off on SNAP.");
  EXPECT_EQ(find_site("ggpoker")->notes,
            "Hard ban: no 3rd-party HUDs, no importing/converting HH or PokerCraft data, "
            "anonymised tables, session-only built-in Smart HUD. We CANNOT support without "
            "violating ToS. Do not parse.");
  EXPECT_EQ(find_site("partypoker")->notes,
            "HUD ban; no local HH download (in-client viewer only); converters to bypass are "
            "prohibited. Not supportable.");
  EXPECT_EQ(find_site("wptglobal")->notes,
            "HUD ban, no built-in HUD, blocks 3rd-party converters, HH only via email export, no "
            "local folder, no sharing. Not supportable.");
  // The Chico notes are only required to mention "converter" and "ToS" somewhere; the rest of the
  // text may change freely.
  const std::string& chico = find_site("chico")->notes;
  EXPECT_NE(chico.find("converter"), std::string::npos) << chico;
  EXPECT_NE(chico.find("ToS"), std::string::npos) << chico;
}

// RED rows never appear in this list. GREEN rows come before AMBER rows, so "888poker" follows
// "iPoker Network" even though a digit sorts before every letter.
TEST(Sites, SupportedSitesGreenThenAmberEachByName) {
  std::vector<std::string> names;
  for (const Site* s : supported_sites()) names.push_back(s->name);
  // Byte-wise order: upper-case letters sort before lower-case ones, digits before both.
  EXPECT_EQ(names, (std::vector<std::string>{"ACR / Winning Poker Network", "PokerStars", "Winamax",
                                             "iPoker Network", "888poker",
                                             "Chico Network (BetOnline/Tiger/SB)"}));
}

// Holds for every row: a RED tier goes with both permissions false, and any other tier with both
// true.
TEST(Sites, TiersAgreeWithPermissions) {
  for (const Site& s : registry()) {
    SCOPED_TRACE(s.key);
    const bool red = s.tier == "RED";
    EXPECT_EQ(s.hud_allowed, !red);
    EXPECT_EQ(s.hh_available, !red);
  }
}

// Unknown keys, the empty key and a key with the wrong case all answer false rather than failing.
TEST(Sites, HudAllowedUnknownAndBannedKeys) {
  EXPECT_TRUE(hud_allowed("pokerstars"));
  EXPECT_FALSE(hud_allowed("ggpoker"));
  EXPECT_FALSE(hud_allowed("nosuchsite"));
  EXPECT_FALSE(hud_allowed(""));
  EXPECT_FALSE(hud_allowed("PokerStars"));  // keys are exact, not display names
  // find_site reports an unknown key as nullptr, so callers must check before dereferencing.
  EXPECT_EQ(find_site("nosuchsite"), nullptr);
}

// hh_paths is an ordered list of (platform, template) pairs, and <screen> stands for the player's
// screen-name folder.
TEST(Sites, PokerStarsFolderTemplates) {
  const Site& stars = *find_site("pokerstars");
  // Asserted before the indexing below, so a shorter list fails here instead of reading out of
  // range.
  ASSERT_EQ(stars.hh_paths.size(), 2u);
  EXPECT_EQ(stars.hh_paths[0].first, "mac");
  EXPECT_EQ(stars.hh_paths[1].first, "win");
  EXPECT_EQ(path_for(stars.hh_paths, "mac"),
            "~/Library/Application Support/PokerStars/HandHistory/<screen>/");
  EXPECT_EQ(path_for(stars.hh_paths, "win"), "%LOCALAPPDATA%\\PokerStars\\HandHistory\\<screen>\\");
  // A platform with no template gives an empty string rather than an error.
  EXPECT_EQ(path_for(stars.hh_paths, "linux"), "");

  // Each platform lists five client folders: the plain client first, then the UK, BE, DE and NJ
  // clients in that order.
  ASSERT_EQ(stars.hh_path_variants.size(), 2u);
  EXPECT_EQ(stars.hh_path_variants[0].first, "mac");
  EXPECT_EQ(stars.hh_path_variants[1].first, "win");
  EXPECT_EQ(variants_for(stars.hh_path_variants, "mac"),
            (std::vector<std::string>{
                "~/Library/Application Support/PokerStars/HandHistory/<screen>/",
                "~/Library/Application Support/PokerStarsUK/HandHistory/<screen>/",
                "~/Library/Application Support/PokerStarsBE/HandHistory/<screen>/",
                "~/Library/Application Support/PokerStarsDE/HandHistory/<screen>/",
                "~/Library/Application Support/PokerStarsNJ/HandHistory/<screen>/"}));
  EXPECT_EQ(variants_for(stars.hh_path_variants, "win"),
            (std::vector<std::string>{"%LOCALAPPDATA%\\PokerStars\\HandHistory\\<screen>\\",
                                      "%LOCALAPPDATA%\\PokerStarsUK\\HandHistory\\<screen>\\",
                                      "%LOCALAPPDATA%\\PokerStarsBE\\HandHistory\\<screen>\\",
                                      "%LOCALAPPDATA%\\PokerStarsDE\\HandHistory\\<screen>\\",
                                      "%LOCALAPPDATA%\\PokerStarsNJ\\HandHistory\\<screen>\\"}));
  // For a platform with no entry, variants_for returns an empty list.
  EXPECT_TRUE(variants_for(stars.hh_path_variants, "linux").empty());
}

// Only ipoker, winamax and acr_wpn have a single template each, five sites have none, and only
// PokerStars has variants.
TEST(Sites, OtherSitesFolderTemplates) {
  EXPECT_EQ(path_for(find_site("ipoker")->hh_paths, "mac"),
            "~/Documents/<iPoker skin>/HandHistory");
  EXPECT_EQ(path_for(find_site("winamax")->hh_paths, "mac"), "~/Documents/Winamax Poker");
  EXPECT_EQ(path_for(find_site("acr_wpn")->hh_paths, "win"), "C:\\AmericasCardroom\\handHistory");
  for (const char* key : {"ipoker", "winamax", "acr_wpn"})
    EXPECT_EQ(find_site(key)->hh_paths.size(), 1u) << key;
  for (const char* key : {"888poker", "chico", "ggpoker", "partypoker", "wptglobal"})
    EXPECT_TRUE(find_site(key)->hh_paths.empty()) << key;
  for (const Site& s : registry()) {
    if (s.key != "pokerstars") {
      EXPECT_TRUE(s.hh_path_variants.empty()) << s.key;
    }
  }
}

// site_json writes the nine fields in the Site order, and turns each list of (platform, template)
// pairs into a JSON object keyed by platform.
TEST(Sites, JsonHasNineFieldsInOrder) {
  const nlohmann::ordered_json stars = site_json(*find_site("pokerstars"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : stars.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"key", "name", "tier", "hud_allowed", "hh_available",
                                      "parser_status", "notes", "hh_paths", "hh_path_variants"}));
  EXPECT_EQ(stars["hud_allowed"], true);
  // Each template holds single backslashes; the doubled backslashes in this raw string are JSON's
  // escapes in the dumped text.
  EXPECT_EQ(stars["hh_paths"].dump(),
            R"({"mac":"~/Library/Application Support/PokerStars/HandHistory/<screen>/",)"
            R"("win":"%LOCALAPPDATA%\\PokerStars\\HandHistory\\<screen>\\"})");
  // Each platform's variants become an array of five strings.
  ASSERT_TRUE(stars["hh_path_variants"]["win"].is_array());
  EXPECT_EQ(stars["hh_path_variants"]["win"].size(), 5u);
  // The first key being "mac" shows that the list order survives in the JSON object.
  EXPECT_EQ(stars["hh_path_variants"].begin().key(), "mac");

  // A site without templates writes empty objects, not nulls.
  const nlohmann::ordered_json gg = site_json(*find_site("ggpoker"));
  EXPECT_EQ(gg["hh_paths"].dump(), "{}");
  EXPECT_EQ(gg["hh_path_variants"].dump(), "{}");
  // The permission fields still appear for a banned site, with false and "none".
  EXPECT_EQ(gg["hud_allowed"], false);
  EXPECT_EQ(gg["parser_status"], "none");
}

// Sets an environment variable (or unsets it for nullptr) until the end of the scope.
class ScopedEnv {
 public:
  // The old value is saved only if the variable was set, so an unset variable stays unset
  // afterwards rather than becoming an empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  // Puts back the saved value, or removes the variable again if there was none before.
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
  // Copying is forbidden so that the old value is restored exactly once.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // nullptr removes the variable; any other value overwrites it, because the third argument to
  // setenv is 1.
  void set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Only the pointer is kept, so the name it points to must stay valid until the destructor runs.
  const char* name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> old_;
};

// The PokerStars screen folder of `screen` for Windows user `user` inside the Wine prefix
// `prefix` (relative to the test's folder).
std::string stars(const std::string& prefix, const std::string& user, const std::string& screen,
                  const std::string& client = "PokerStars") {
  // For example, stars("home/.wine", "alice", "Alice") gives
  // "home/.wine/drive_c/users/alice/AppData/Local/PokerStars/HandHistory/Alice".
  return prefix + "/drive_c/users/" + user + "/AppData/Local/" + client + "/HandHistory/" + screen;
}

// One scenario: the folders to create, the WINEPREFIX value to set, and the (screen, folder) pairs
// the search must return, in order.
struct WineCase {
  const char* name;
  std::vector<std::string> made;  // folders made below the test's folder
  const char* wineprefix;         // WINEPREFIX below the test's folder; nullptr leaves it unset
  std::vector<std::pair<std::string, std::string>> want;  // (screen, folder) in order found
};

// HOME is "home" below the test's folder.
const std::vector<WineCase>& wine_cases() {
  // The folders are made afresh for each case. Folders whose names start with a dot are never
  // returned, whether they are screens or bottles. In the last case WINEPREFIX is searched first,
  // so "Alice" comes from "mine", and the copies of "Alice" under .wine and Games/a are dropped.
  // "Cat" comes last because it was found last.
  static const std::vector<WineCase> cases = {
      {"nothing anywhere", {"home"}, nullptr, {}},
      {"WINEPREFIX names a missing folder", {"home"}, "gone", {}},
      {"prefixes without a PokerStars client",
       {"home/.wine/drive_c/users/alice/AppData/Local/Other/HandHistory/Alice",
        "home/Games/poker/drive_c/users/alice/AppData/Local",
        "home/.steam/steam/steamapps/compatdata/1/pfx/drive_c",
        "home/.local/share/bottles/bottles/Poker"},
       nullptr,
       {}},
      {"Wine's default prefix",
       {stars("home/.wine", "alice", "Alice")},
       nullptr,
       {{"Alice", stars("home/.wine", "alice", "Alice")}}},
      {"the prefix WINEPREFIX names",
       {stars("elsewhere/poker", "alice", "Alice")},
       "elsewhere/poker",
       {{"Alice", stars("elsewhere/poker", "alice", "Alice")}}},
      {"WINEPREFIX unset: a prefix elsewhere is not seen",
       {stars("elsewhere/poker", "alice", "Alice")},
       nullptr,
       {}},
      {"a bottle of Bottles",
       {stars("home/.local/share/bottles/bottles/Stars", "alice", "Alice")},
       nullptr,
       {{"Alice", stars("home/.local/share/bottles/bottles/Stars", "alice", "Alice")}}},
      {"a bottle of Bottles installed from Flatpak",
       {stars("home/.var/app/com.usebottles.bottles/data/bottles/bottles/Stars", "alice", "Bo")},
       nullptr,
       {{"Bo",
         stars("home/.var/app/com.usebottles.bottles/data/bottles/bottles/Stars", "alice", "Bo")}}},
      {"a Lutris game",
       {stars("home/Games/pokerstars", "alice", "Alice")},
       nullptr,
       {{"Alice", stars("home/Games/pokerstars", "alice", "Alice")}}},
      {"a PlayOnLinux prefix",
       {stars("home/.PlayOnLinux/wineprefix/PokerStars", "alice", "Alice")},
       nullptr,
       {{"Alice", stars("home/.PlayOnLinux/wineprefix/PokerStars", "alice", "Alice")}}},
      {"Steam's compatibility data, both places",
       {stars("home/.steam/steam/steamapps/compatdata/22/pfx", "steamuser", "Ann"),
        stars("home/.local/share/Steam/steamapps/compatdata/33/pfx", "steamuser", "Ben")},
       nullptr,
       {{"Ann", stars("home/.steam/steam/steamapps/compatdata/22/pfx", "steamuser", "Ann")},
        {"Ben", stars("home/.local/share/Steam/steamapps/compatdata/33/pfx", "steamuser", "Ben")}}},
      {"a regional client, two users, hidden folders skipped",
       {stars("home/.wine", "alice", "Uk", "PokerStarsUK"), stars("home/.wine", "Public", "Pub"),
        stars("home/.wine", "alice", ".hidden"),
        stars("home/.local/share/bottles/bottles/.trash", "alice", "Trash")},
       nullptr,
       {{"Pub", stars("home/.wine", "Public", "Pub")},
        {"Uk", stars("home/.wine", "alice", "Uk", "PokerStarsUK")}}},
      {"several prefixes: WINEPREFIX first, a screen once with the folder found first",
       {stars("home/.wine", "alice", "Alice"), stars("home/Games/a", "alice", "Alice"),
        stars("home/Games/b", "alice", "Cat"), stars("mine", "alice", "Alice"),
        stars("mine", "alice", "Dan")},
       "mine",
       {{"Alice", stars("mine", "alice", "Alice")},
        {"Dan", stars("mine", "alice", "Dan")},
        {"Cat", stars("home/Games/b", "alice", "Cat")}}},
  };
  return cases;
}

// Runs only on systems where Windows clients live inside Wine prefixes.
TEST(Sites, ScreenFoldersFoundInWinePrefixes) {
#if defined(__APPLE__) || defined(_WIN32)
  GTEST_SKIP() << "Windows programs run under Wine on the other systems only";
#endif
  for (const WineCase& c : wine_cases()) {
    SCOPED_TRACE(c.name);
    // A new temporary folder for each case keeps one case's folders out of the next case.
    TempFolder root("sites_test");
    // create_directories also creates every parent, so listing the deepest folder builds the whole
    // path.
    for (const std::string& folder : c.made)
      std::filesystem::create_directories(root.path() / folder);
    const std::string home = (root.path() / "home").string();
    // The path is made absolute under the temporary folder; a null wineprefix becomes nullopt,
    // which unsets the variable.
    const std::optional<std::string> prefix =
        c.wineprefix ? std::optional((root.path() / c.wineprefix).string()) : std::nullopt;
    // These are declared after root, so they are destroyed first: the environment is restored
    // before the temporary folder goes away.
    ScopedEnv home_env("HOME", home.c_str());
    ScopedEnv prefix_env("WINEPREFIX", prefix ? prefix->c_str() : nullptr);
    // LOCALAPPDATA is unset so that a value from the surrounding environment cannot add folders to
    // the result.
    ScopedEnv appdata_env("LOCALAPPDATA", nullptr);

    std::vector<std::pair<std::string, std::string>> found;
    // Paths are compared relative to the temporary folder, whose own location changes from run to
    // run.
    for (const ScreenFolder& s : find_screen_folders("pokerstars"))
      found.emplace_back(s.screen, std::filesystem::relative(s.folder, root.path()).string());
    // The order of the results is checked too, not just which pairs appear.
    EXPECT_EQ(found, c.want);

    // Each screen found is also the folder looked up by its name; a name not found has none.
    for (const auto& [screen, folder] : c.want)
      EXPECT_EQ(find_screen_folder("pokerstars", screen), root.path() / folder) << screen;
    // No case creates a screen named "Nobody", so this lookup must find nothing.
    EXPECT_EQ(find_screen_folder("pokerstars", "Nobody"), std::nullopt);
  }
}

}  // namespace
}  // namespace feltwise

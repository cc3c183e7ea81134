// app: the application frame every endpoint group shares — the cache of all parsed hands and
// its refresh on new hands, the derived caches that depend on it, the ingestion pipeline and
// its subscribers, the folder-watcher slot, and one short-lived store per use. Who the hero is
// is settled per request (request_context.h).
//
// The hand cache is one slot, empty until first used. `hands()` fills it from the store
// (numeric hand id order) and hands every caller the same immutable snapshot; a change
// publishes a new snapshot and never touches a published one, so a request keeps a consistent
// list for as long as it holds it. New hands are merged in (a richer copy replaces the cached
// one) and the list is put in the order of play (hand/play_order.h); a failed merge is logged
// and leaves the previous snapshot, which may then be stale.
//
// Threading: every member may be called from any thread. Loading and merging hold one
// re-entrant lock, so requests that arrive during a load wait for that load; `peek_hands` and
// the counters never wait for it. The watcher slot is changed one change at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/ai_texts.h"
#include "hand/hand_list.h"
#include "hand/model.h"
#include "live/watcher.h"
#include "stats/currency.h"
#include "stats/filters.h"
#include "stats/series.h"
#include "stats/stats.h"
#include "store/ingestion.h"
#include "store/store.h"

namespace feltwise::api {

// One published list of hands. Immutable once published; `hands` points into `storage`.
struct HandSnapshot {
  std::vector<std::shared_ptr<const std::vector<Hand>>> storage;
  std::vector<const Hand*> hands;
  // Bumped by every publication (and by clearing), so a derived result can tell which list it
  // was computed from.
  uint64_t generation = 0;
  // Whether `hands` is in the order of play (hand/play_order.h), as after a merge.
  bool stamp_ordered = false;

  HandList list() const { return hands; }
  size_t size() const { return hands.size(); }
};
using HandsPtr = std::shared_ptr<const HandSnapshot>;

// One merge of new hands into the cache, as the derived caches follow it.
struct ListChange {
  uint64_t from_generation = 0;                               // the list it started from
  uint64_t to_generation = 0;                                 // the list it published
  std::vector<const Hand*> added;                             // hands new to the list
  std::vector<std::pair<const Hand*, const Hand*>> replaced;  // (cached hand, its richer copy)
  bool reordered = false;  // the list before was not in the order of play and was sorted whole
};

struct HudIndex;  // hud_index.h
struct LiveHud;   // live_hud.h

// The setting that holds the watched hand-history folder.
inline constexpr std::string_view kWatchDirSetting = "hh_watch_dir";

// The cached copy of `probe` (same hand id) in `list`, or null.
const Hand* find_in(const HandSnapshot& list, const Hand& probe);

// What the frame is built with.
struct AppConfig {
  std::filesystem::path db_path;  // the database file
  std::filesystem::path web_dir;  // the server's copy of the web pages; may not exist
  int port = 8765;                // the port the server listens on (for the origin rules)
  // Monotonic seconds for the AI back-off; empty means the steady clock (tests inject one).
  std::function<double()> monotonic_clock;
};

class App {
 public:
  // Builds the frame: the empty caches, the ingestion pipeline with the cache's subscriber,
  // and a running watcher on the saved `hh_watch_dir` setting when there is one. Throws
  // StoreError when the database cannot be opened.
  explicit App(AppConfig config);
  ~App();  // stops the watcher
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppConfig& config() const { return config_; }

  // Opens a new store on the database; the caller closes it (or lets it go) before answering.
  // When the database file was deleted (or replaced) since the frame last looked, the new
  // file is taken on: the watched folder the frame runs is saved in it again, so the sync
  // status and the settings still show it.
  Store open_store() const;
  // The number of stored hands, through a store opened for the purpose.
  int64_t store_count() const;

  // The shared list of all hands; loads it on first use (other callers wait for that load).
  HandsPtr hands();
  // The published list without loading: nothing when the cache is empty. Never waits for a
  // load in progress.
  HandsPtr peek_hands() const;
  // Merges the hands of `result` into the cache (the ingestion subscriber). Does nothing when
  // the cache is empty or nothing is new; logs and keeps the old list when the merge fails.
  void merge_new_hands(const IngestResult& result);
  // Empties the hand cache and every derived cache.
  void clear_hands();

  // The ingestion pipeline (whose store factory opens a new store on the database per call).
  Ingestion& ingestion() { return *ingestion_; }
  // Waits until the review inbox has flagged the hands ingested so far (it runs on a thread of
  // its own); the review endpoints call it before reading the flag.
  void settle_reviews();
  // Adds a subscriber after the frame's own; used by later parts of the server.
  void subscribe(IngestSubscriber subscriber);

  // Replaces the running watcher (stopped first, waiting at most 2 s) by a started one on
  // `folder`, and returns it.
  std::shared_ptr<FolderWatcher> start_watcher(const std::string& folder);
  // Stops the running watcher, if any, and empties the slot.
  void stop_watcher();
  // The watcher in the slot, or null.
  std::shared_ptr<FolderWatcher> watcher() const;

  // The all-in adjusted curve of `hero` over the hands of `hands` that pass `filter`, its cents
  // those of the filter's currency, or of his most-played currency when the filter names none,
  // computed once per published list, hero and filter and then served from a single-entry
  // cache until the hand cache changes.
  std::shared_ptr<const std::vector<AllInPoint>> allin_curve(const HandsPtr& hands,
                                                             const std::string& hero,
                                                             const HandFilter& filter = {});

  // The winnings curve of `hero` over the hands of `hands` that pass `filter`, its cents those
  // of the hands in `currency`, cached like allin_curve (one entry, for one published list,
  // hero, filter and currency).
  std::shared_ptr<const std::vector<WinningsPoint>> winnings_curve(
      const HandsPtr& hands, const std::string& hero, const HandFilter& filter,
      const std::string& currency = "");

  // The hero's currencies over `hands` (hero_currencies of stats/currency.h), cached like
  // allin_curve (one entry, for one published list and hero).
  std::shared_ptr<const std::vector<CurrencyHands>> hero_currencies(const HandsPtr& hands,
                                                                    const std::string& hero);
  // The money currency of an answer over `hands` for `hero` (money_currency of
  // stats/currency.h): `asked` as a currency code when given, else from the cached currencies.
  std::string money_currency(const HandsPtr& hands, const std::string& hero,
                             std::string_view asked = "");

  // The statistics of every player of `hands` but `hero` with at least `min_hands` hands
  // (opponent_stats): over every hand, or over the hands in `currency` alone when one is given,
  // cached like allin_curve (one entry, for one published list, hero, least number of hands
  // and currency).
  std::shared_ptr<const std::vector<PlayerStats>> opponents(const HandsPtr& hands,
                                                            const std::string& hero,
                                                            int64_t min_hands,
                                                            const std::string& currency = "");

  // The live HUD's index of stored hands per player over `hands`, covering at least
  // `players`. The index of the published list is kept and carried forward through the merges
  // that follow, so new hands cost only the entries of their players; a clear, or a list
  // other than the published one, builds one anew.
  // `unlisted` (the HUD's hero) gets his counts and latest hand but no hand list.
  std::shared_ptr<const HudIndex> hud_index(const HandsPtr& hands, std::span<const Name> players,
                                            Name unlisted = Name());

  // The live HUD endpoint's state: the HUD core, its lock and the per-table memory.
  LiveHud& live_hud() { return *live_hud_; }
  // How many times the hand cache was emptied (a clear makes stored hands unknown again).
  uint64_t clear_count() const;

  // The back-off table of the tilt and study notes, shared by every request of this run.
  AiBackoff& ai_backoff() { return ai_backoff_; }

 private:
  struct Cache;  // the hand slot, its locks and the derived caches; shared with the subscriber
  AppConfig config_;
  std::shared_ptr<Cache> cache_;
  std::shared_ptr<Ingestion> ingestion_;
  mutable std::mutex watcher_mu_;  // orders changes of the slot
  std::shared_ptr<FolderWatcher> watcher_;
  std::string watch_folder_;  // the folder of watcher_ as it was given; guarded by watcher_mu_
  AiBackoff ai_backoff_;
  std::unique_ptr<LiveHud> live_hud_;
  struct ReviewFlagger;  // the review inbox's thread
  std::shared_ptr<ReviewFlagger> reviews_;
  // A store held open and never used, for the life of the frame: while one connection stays
  // open the database's write-ahead log and its shared-memory index stay in place, so that a
  // request's store opens without creating files, which a full disk or a file system remounted
  // read-only would refuse (every read would fail then). Reopened on a new database file.
  // Guarded by keeper_mu_, which is taken before watcher_mu_ and never while holding it.
  mutable std::mutex keeper_mu_;
  mutable std::optional<Store> keeper_;
  mutable std::optional<std::pair<uint64_t, uint64_t>> db_file_;  // device and inode
  // Takes on a database file other than the one the keeper holds (see open_store).
  void follow_database_file() const;
};

// Runs `body` on a detached background thread named `name` (at most 15 characters are shown
// by the system); an exception it throws is logged.
void run_detached(std::string name, std::function<void()> body);

}  // namespace feltwise::api

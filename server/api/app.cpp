#include "api/app.h"

#include <fmt/format.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "api/hud_index.h"
#include "api/live_hud.h"
#include "api/request_context.h"
#include "api/store_answer.h"
#include "base/log.h"
#include "base/timestamps.h"
#include "coach/reviews.h"
#include "hand/play_order.h"

namespace feltwise::api {

namespace {

const Logger& logger() { return get_logger("api"); }

// The position of the hand with id `id` in `hands`, or nothing. `hands` is in the order of play
// (`stamp_ordered`, searched with `probe`'s key, which a richer copy of a hand shares) or in
// numeric id order.
std::optional<size_t> find_hand(const std::vector<const Hand*>& hands, bool stamp_ordered,
                                const Hand& probe) {
  const std::string_view id = probe.hand_id();
  std::vector<const Hand*>::const_iterator it;
  if (stamp_ordered) {
    const PlayKey key = play_key(&probe);
    it = std::lower_bound(hands.begin(), hands.end(), key, [](const Hand* h, const PlayKey& k) {
      return key_before(play_key(h), k);
    });
  } else {
    it = std::lower_bound(hands.begin(), hands.end(), id, [](const Hand* h, std::string_view v) {
      return hand_id_less(h->hand_id(), v);
    });
  }
  if (it != hands.end() && (*it)->hand_id() == id) return static_cast<size_t>(it - hands.begin());
  return std::nullopt;
}

// One result derived from a published list for a key (a hero, a hero and a filter): computed
// once per list and key, then served from here until the frame clears it. The lock orders the
// computation, so requests that ask meanwhile wait for it instead of repeating it.
template <typename Key, typename Value>
struct DerivedSlot {
  std::mutex mu;
  uint64_t generation = 0;
  Key key{};
  std::shared_ptr<const Value> value;

  void clear() {
    std::lock_guard lock(mu);
    value.reset();
    key = Key{};
  }

  // The value of `key` over `hands`: the kept one when it was computed for both, else
  // `compute()`, kept only while `hands` is still the list `published()` returns.
  template <typename Compute, typename Published>
  std::shared_ptr<const Value> get(const HandsPtr& hands, const Key& wanted, Compute compute,
                                   Published published) {
    std::lock_guard lock(mu);
    if (value && generation == hands->generation && key == wanted) return value;
    auto computed = std::make_shared<const Value>(compute());
    if (const HandsPtr current = published(); current && current->generation == hands->generation) {
      value = computed;
      generation = hands->generation;
      key = wanted;
    }
    return computed;
  }
};

}  // namespace

const Hand* find_in(const HandSnapshot& list, const Hand& probe) {
  const auto at = find_hand(list.hands, list.stamp_ordered, probe);
  return at ? list.hands[*at] : nullptr;
}

// The hand slot, its locks and the derived caches. The ingestion subscriber holds it weakly,
// so a watcher thread that outlives the frame merges nothing.
struct App::Cache {
  std::filesystem::path db_path;

  std::recursive_mutex load_mu;  // held while loading, merging and emptying
  mutable std::mutex published_mu;
  HandsPtr published;       // guarded by published_mu; replaced, never changed
  uint64_t generation = 0;  // guarded by load_mu
  std::atomic<uint64_t> clears{0};

  // Each keyed by what it is computed from, the money currency included.
  DerivedSlot<std::pair<std::string, HandFilter>, std::vector<AllInPoint>> allin;  // hero, filter
  DerivedSlot<std::tuple<std::string, HandFilter, std::string>, std::vector<WinningsPoint>>
      winnings;  // hero, filter
  DerivedSlot<std::tuple<std::string, int64_t, std::string>, std::vector<PlayerStats>> opponents;
  DerivedSlot<std::string, std::vector<CurrencyHands>> currencies;  // hero

  // The live HUD's index and the merges since the list it indexes, in order.
  static constexpr size_t kMaxChanges = 512;
  std::mutex hud_mu;
  std::shared_ptr<const HudIndex> hud_index;
  std::vector<ListChange> changes;

  void record_change(ListChange change) {
    std::lock_guard lock(hud_mu);
    if (!hud_index) return;
    if (changes.size() >= kMaxChanges) {  // rebuilding is cheaper than replaying this many
      hud_index.reset();
      changes.clear();
      return;
    }
    changes.push_back(std::move(change));
  }

  HandsPtr peek() const {
    std::lock_guard lock(published_mu);
    return published;
  }

  void publish(HandsPtr snapshot) {
    {
      std::lock_guard lock(published_mu);
      published = std::move(snapshot);
    }
    clear_derived();
  }

  void clear_derived() {
    allin.clear();
    winnings.clear();
    currencies.clear();
    opponents.clear();
  }

  // Rows of the store the cache reflects: every row numbered up to `mark.last_row`, and the
  // rows above it in `rows_above` (ascending) that the frame's own ingestions merged since.
  // Guarded by load_mu. Any other row above the mark was stored by someone else (StoredHand);
  // a change of `mark.deleted` means hands the cache holds may be gone.
  StoreMark mark;
  std::vector<int64_t> rows_above;
  // The store's mark when reading the changes after `mark` last failed; guarded by load_mu.
  std::optional<StoreMark> failed_at;
  // The published list's hands in numeric hand id order (hand_id_less), to find a hand by its
  // id whatever its stamp says. Changed in place by each merge (no reader holds it), so a new
  // hand costs a move of pointers rather than a copy; guarded by load_mu.
  std::vector<const Hand*> by_id;

  HandsPtr load() {
    if (auto current = peek()) return current;
    std::lock_guard lock(load_mu);
    if (auto current = peek()) return current;  // loaded while this caller waited
    Store store = feltwise::open_store(db_path);
    StoreMark loaded;
    auto storage = std::make_shared<const std::vector<Hand>>(store.load_hands(&loaded));
    store.close();
    auto snapshot = std::make_shared<HandSnapshot>();
    snapshot->hands = hand_refs(*storage);
    index_by_id(*snapshot);
    snapshot->storage.push_back(std::move(storage));
    snapshot->generation = ++generation;
    mark = loaded;
    rows_above.clear();
    HandsPtr result = snapshot;
    publish(result);
    logger().info(fmt::format("hand cache loaded: {} hands", result->size()));
    return result;
  }

  static bool id_less(const Hand* a, const Hand* b) {
    return hand_id_less(a->hand_id(), b->hand_id());
  }

  // Publishes `current` (the published list) with the hands of `chunk` (distinct ids) put in:
  // a hand whose id the list holds replaces the cached one, the others are added, and the list
  // is in the order of play afterwards. Caller holds load_mu; throws on failure, leaving the
  // slot as it was.
  void put_in(const HandSnapshot& current, std::shared_ptr<const std::vector<Hand>> chunk) {
    try {
      put_in_indexed(current, std::move(chunk));
    } catch (...) {
      index_by_id(current);  // the index may hold hands of the chunk, which is dropped
      throw;
    }
  }

  // Builds `by_id` for `list`.
  void index_by_id(const HandSnapshot& list) {
    by_id = list.hands;
    if (!std::is_sorted(by_id.begin(), by_id.end(), id_less))
      std::sort(by_id.begin(), by_id.end(), id_less);
  }

  void put_in_indexed(const HandSnapshot& current, std::shared_ptr<const std::vector<Hand>> chunk) {
    auto snapshot = std::make_shared<HandSnapshot>();
    snapshot->storage = current.storage;
    snapshot->storage.push_back(chunk);
    // Room for the new hands up front: one copy of the list, no growth while inserting.
    std::vector<const Hand*> hands;
    hands.reserve(current.hands.size() + chunk->size());
    hands.assign(current.hands.begin(), current.hands.end());
    ListChange change;
    std::vector<const Hand*> added;   // hands new to the list
    std::vector<const Hand*> placed;  // hands to insert in the order of play: new or moved
    for (const Hand& hand : *chunk) {
      const auto it = std::lower_bound(by_id.begin(), by_id.end(), &hand, id_less);
      if (it == by_id.end() || (*it)->hand_id() != hand.hand_id()) {
        added.push_back(&hand);
        placed.push_back(&hand);
        continue;
      }
      // Found by its id, which a copy shares whatever its stamp says.
      const Hand* cached = *it;
      *it = &hand;
      change.replaced.emplace_back(cached, &hand);
      const auto at = find_hand(hands, current.stamp_ordered, *cached);
      if (!at) throw std::logic_error("a cached hand is missing from the order of play");
      if (!current.stamp_ordered || cached->datetime_et() == hand.datetime_et()) {
        hands[*at] = &hand;  // the richer copy replaces the cached one, in its place
      } else {
        // A copy stamped otherwise (another time zone's form) takes its own place.
        hands.erase(hands.begin() + static_cast<std::ptrdiff_t>(*at));
        placed.push_back(&hand);
        change.reordered = true;
      }
    }
    if (added.size() <= 64) {
      for (const Hand* hand : added)
        by_id.insert(std::upper_bound(by_id.begin(), by_id.end(), hand, id_less), hand);
    } else {
      std::vector<const Hand*> sorted = added;
      std::sort(sorted.begin(), sorted.end(), id_less);
      const auto middle = by_id.insert(by_id.end(), sorted.begin(), sorted.end());
      std::inplace_merge(by_id.begin(), middle, by_id.end(), id_less);
    }
    if (current.stamp_ordered && placed.size() <= 64) {
      for (const Hand* hand : placed) {
        const PlayKey key = play_key(hand);
        const auto at = std::upper_bound(
            hands.begin(), hands.end(), key,
            [](const PlayKey& k, const Hand* h) { return key_before(k, play_key(h)); });
        hands.insert(at, hand);
      }
    } else {
      hands.insert(hands.end(), placed.begin(), placed.end());
      sort_in_play_order(hands);
    }
    snapshot->hands = std::move(hands);
    snapshot->stamp_ordered = true;
    snapshot->generation = ++generation;
    change.from_generation = current.generation;
    change.to_generation = snapshot->generation;
    change.added = std::move(added);
    change.reordered = change.reordered || !current.stamp_ordered;
    std::string ids;
    for (size_t i = 0; i < chunk->size() && i < 3; ++i)
      ids += (i ? ", '" : "'") + std::string((*chunk)[i].hand_id()) + "'";
    const size_t size = snapshot->size();
    // Recorded before the list is published, so whoever sees the list can follow the change.
    record_change(std::move(change));
    publish(std::move(snapshot));
    logger().info(
        fmt::format("cache updated: +{} hands (cache={}, ids=[{}])", chunk->size(), size, ids));
  }

  // Whether the cache already reflects store row `row`. Caller holds load_mu.
  bool reflects(int64_t row) const {
    return row <= mark.last_row || std::binary_search(rows_above.begin(), rows_above.end(), row);
  }

  void merge(const IngestResult& result) {
    if (result.new_hand_ids.empty()) return;
    std::lock_guard lock(load_mu);
    const HandsPtr current = peek();
    if (!current) return;  // the next load reads everything fresh
    try {
      // One ingestion may store a hand twice (a copy, then a richer one): fetch each id once.
      std::unordered_set<std::string_view> seen;
      std::vector<Hand> fetched;
      std::vector<int64_t> rows;
      {
        Store store = feltwise::open_store(db_path);
        for (const std::string& id : result.new_hand_ids) {
          if (!seen.insert(id).second) continue;
          auto stored = store.stored_hand(id);
          // A row the cache reflects was taken in by a refresh already.
          if (!stored || reflects(stored->row)) continue;
          rows.push_back(stored->row);
          fetched.push_back(std::move(stored->hand));
        }
      }
      if (!fetched.empty())
        put_in(*current, std::make_shared<const std::vector<Hand>>(std::move(fetched)));
      for (const int64_t row : rows)
        rows_above.insert(std::upper_bound(rows_above.begin(), rows_above.end(), row), row);
    } catch (...) {
      logger().error("merge_new_hands FAILED — cache is stale: " + current_exception_text());
    }
  }

  // Takes in the hands another process stored (or replaced, or cleared) since the cache last
  // looked, when the store's row numbers or count say there are any. Never waits for a load or
  // merge in progress: the next call looks again.
  void refresh() {
    if (!peek()) return;
    try {
      Store store = feltwise::open_store(db_path);
      std::unique_lock lock(load_mu, std::try_to_lock);
      if (!lock.owns_lock()) return;
      const HandsPtr current = peek();
      if (!current) return;
      // Read under the lock, after any merge that moved the mark: a mark read before could be
      // older than the cache's and look like a deletion.
      const int64_t count = store.count();
      const StoreMark now_mark = store.mark();
      if (now_mark == mark && count == static_cast<int64_t>(current->size())) return;
      if (failed_at == now_mark) return;  // logged once; the next change is tried again
      failed_at.reset();
      if (now_mark.deleted != mark.deleted || now_mark.last_row < mark.last_row) {
        logger().info(
            "hands were deleted from the store by another process; the hand cache "
            "reloads");
        clear();
        return;
      }
      StoreChanges changes;
      try {
        changes = store.changes_after(mark.last_row, rows_above);
      } catch (...) {
        failed_at = now_mark;  // a hand that cannot be decoded fails every later try alike
        throw;
      }
      store.close();
      if (changes.mark.deleted != mark.deleted) {  // deleted since the first look
        clear();
        return;
      }
      if (!changes.hands.empty()) {
        std::vector<Hand> hands;
        hands.reserve(changes.hands.size());
        for (StoredHand& stored : changes.hands) hands.push_back(std::move(stored.hand));
        put_in(*current, std::make_shared<const std::vector<Hand>>(std::move(hands)));
      }
      mark = changes.mark;
      rows_above.clear();
      const HandsPtr now = peek();
      if (now && static_cast<int64_t>(now->size()) != changes.count) {
        logger().warning(
            fmt::format("hand cache out of step with the store ({} cached, {} stored); it reloads",
                        now->size(), changes.count));
        clear();
      }
    } catch (...) {
      logger().error("refreshing the hand cache FAILED — cache may be stale: " +
                     current_exception_text());
    }
  }

  void clear() {
    std::lock_guard lock(load_mu);
    mark = {};
    rows_above.clear();
    failed_at.reset();
    by_id.clear();
    ++generation;
    ++clears;
    publish(nullptr);
    std::lock_guard hud_lock(hud_mu);
    hud_index.reset();
    changes.clear();
  }
};

// Runs the review inbox's flagging on its own thread: a request made while it runs makes it
// run once more afterwards, so a burst of ingestions costs one or two runs.
struct App::ReviewFlagger {
  std::mutex mu;
  std::condition_variable cv;
  bool requested = false, running = false, stopping = false;
  std::thread thread;

  void request() {
    std::lock_guard lock(mu);
    requested = true;
    cv.notify_all();
  }

  void settle() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return stopping || (!requested && !running); });
  }

  void stop() {
    {
      std::lock_guard lock(mu);
      stopping = true;
      cv.notify_all();
    }
    if (thread.joinable()) thread.join();
  }

  void run(const std::function<void()>& flag) {
    std::unique_lock lock(mu);
    while (true) {
      cv.wait(lock, [&] { return stopping || requested; });
      if (stopping) return;
      requested = false;
      running = true;
      lock.unlock();
      try {
        flag();
      } catch (...) {
        get_logger("api").error("review inbox failed: " + current_exception_text());
      }
      lock.lock();
      running = false;
      cv.notify_all();
    }
  }
};

App::App(AppConfig config)
    : config_(std::move(config)),
      cache_(std::make_shared<Cache>()),
      ai_backoff_(config_.monotonic_clock),
      live_hud_(std::make_unique<LiveHud>()) {
  cache_->db_path = config_.db_path;
  const auto path = config_.db_path;
  std::weak_ptr<Cache> weak = cache_;
  ingestion_ = std::make_shared<Ingestion>([path] { return feltwise::open_store(path); },
                                           [weak](const IngestResult& result) {
                                             if (auto cache = weak.lock()) cache->merge(result);
                                           });
  // The review inbox: it needs every stored hand, which the cache already holds once loaded
  // (the frame's own subscriber has merged the new hands by then); before that it reads them.
  // Grouping a large history into sessions takes a while, so it runs on a thread of its own,
  // once for a burst of ingestions, and the ingesting caller (a live HUD poll) does not wait.
  reviews_ = std::make_shared<ReviewFlagger>();
  reviews_->thread = std::thread([flagger = reviews_, weak, path] {
    pthread_setname_np(pthread_self(), "review-inbox");
    // Background work: it takes the CPU only when the requests leave it idle.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    flagger->run([weak, path] {
      const StoreFactory factory = [path] { return feltwise::open_store(path); };
      const auto cache = weak.lock();
      if (const HandsPtr snapshot = cache ? cache->peek() : nullptr) {
        Store store = factory();
        flag_latest_session(store, snapshot->list(), hero_of(store, snapshot->list()));
      } else {
        IngestResult any;
        any.inserted = 1;
        feltwise::flag_review_after_ingest(factory, any);
      }
    });
  });
  ingestion_->subscribe([flagger = reviews_](const IngestResult& result) {
    if (result.inserted > 0) flagger->request();
  });
  keeper_ = feltwise::open_store(config_.db_path);
  follow_database_file();  // notes the file the keeper holds
  const std::string folder = keeper_->get_setting(kWatchDirSetting).value_or("");
  if (!folder.empty()) start_watcher(folder);
}

App::~App() {
  stop_watcher();
  reviews_->stop();
}

void App::settle_reviews() { reviews_->settle(); }

uint64_t App::clear_count() const { return cache_->clears.load(); }

Store App::open_store() const {
  Store store = feltwise::open_store(config_.db_path);
  follow_database_file();
  return store;
}

void App::follow_database_file() const {
  struct stat st {};
  if (::stat(config_.db_path.c_str(), &st) != 0) return;  // in memory, or gone again
  const std::pair<uint64_t, uint64_t> file{st.st_dev, st.st_ino};
  std::lock_guard lock(keeper_mu_);
  if (db_file_ == file) return;
  const bool replaced = db_file_.has_value();
  db_file_ = file;
  if (!replaced) return;  // the file the constructor's keeper opened
  keeper_.reset();
  keeper_ = feltwise::open_store(config_.db_path);
  std::string folder;
  {
    std::lock_guard watcher_lock(watcher_mu_);
    if (watcher_) folder = watch_folder_;
  }
  logger().warning(
      "the database " + config_.db_path.string() +
      " was deleted or replaced while the server ran; the new one is used" +
      (folder.empty() ? "" : ", and the watched folder " + folder + " is saved in it"));
  if (folder.empty() || keeper_->get_setting(kWatchDirSetting)) return;
  write_on_the_side("the watched folder",
                    [&] { keeper_->set_setting(kWatchDirSetting, folder, iso_utc()); });
}

int64_t App::store_count() const { return open_store().count(); }

HandsPtr App::hands() {
  cache_->refresh();
  return cache_->load();
}

HandsPtr App::peek_hands() const { return cache_->peek(); }

void App::merge_new_hands(const IngestResult& result) { cache_->merge(result); }

void App::clear_hands() { cache_->clear(); }

void App::subscribe(IngestSubscriber subscriber) { ingestion_->subscribe(std::move(subscriber)); }

std::shared_ptr<FolderWatcher> App::start_watcher(const std::string& folder) {
  std::lock_guard lock(watcher_mu_);
  if (watcher_) {
    watcher_->stop();
    watcher_.reset();
  }
  auto watcher = std::make_shared<FolderWatcher>(ingestion_, folder);
  watcher->start();
  watcher_ = watcher;
  watch_folder_ = folder;
  return watcher;
}

void App::stop_watcher() {
  std::lock_guard lock(watcher_mu_);
  if (watcher_) {
    watcher_->stop();
    watcher_.reset();
  }
}

std::shared_ptr<FolderWatcher> App::watcher() const {
  std::lock_guard lock(watcher_mu_);
  return watcher_;
}

std::shared_ptr<const std::vector<AllInPoint>> App::allin_curve(const HandsPtr& hands,
                                                                const std::string& hero,
                                                                const HandFilter& filter) {
  Cache& cache = *cache_;
  // Asked before the slot is locked: the currencies have a slot of their own.
  const std::string money = filter.currency.empty() ? money_currency(hands, hero) : filter.currency;
  return cache.allin.get(
      hands, std::make_pair(hero, filter),
      [&] {
        return allin_ev_curve(filter_hands(hands->list(), hero, filter), hero, MoneyScope(money));
      },
      [&] { return cache.peek(); });
}

std::shared_ptr<const std::vector<WinningsPoint>> App::winnings_curve(const HandsPtr& hands,
                                                                      const std::string& hero,
                                                                      const HandFilter& filter,
                                                                      const std::string& currency) {
  Cache& cache = *cache_;
  return cache.winnings.get(
      hands, std::make_tuple(hero, filter, currency),
      [&] {
        return feltwise::winnings_curve(filter_hands(hands->list(), hero, filter), hero,
                                        MoneyScope(currency));
      },
      [&] { return cache.peek(); });
}

std::shared_ptr<const std::vector<CurrencyHands>> App::hero_currencies(const HandsPtr& hands,
                                                                       const std::string& hero) {
  Cache& cache = *cache_;
  return cache.currencies.get(
      hands, hero, [&] { return feltwise::hero_currencies(hands->list(), hero); },
      [&] { return cache.peek(); });
}

std::string App::money_currency(const HandsPtr& hands, const std::string& hero,
                                std::string_view asked) {
  if (!asked.empty()) return feltwise::money_currency({}, hands->list(), asked);
  return feltwise::money_currency(*hero_currencies(hands, hero), hands->list(), asked);
}

std::shared_ptr<const std::vector<PlayerStats>> App::opponents(const HandsPtr& hands,
                                                               const std::string& hero,
                                                               int64_t min_hands,
                                                               const std::string& currency) {
  Cache& cache = *cache_;
  return cache.opponents.get(
      hands, std::make_tuple(hero, min_hands, currency),
      [&] {
        if (currency.empty()) return opponent_stats(hands->list(), hero, min_hands);
        HandFilter only;
        only.currency = currency;
        return opponent_stats(filter_hands(hands->list(), "", only), hero, min_hands,
                              MoneyScope(currency));
      },
      [&] { return cache.peek(); });
}

std::shared_ptr<const HudIndex> App::hud_index(const HandsPtr& hands, std::span<const Name> players,
                                               Name unlisted) {
  Cache& cache = *cache_;
  std::lock_guard lock(cache.hud_mu);
  HudIndexPtr index = cache.hud_index;
  if (index && index->hands->generation < hands->generation) {
    // Carry the kept index through the merges since its list, when they lead to this one.
    std::vector<ListChange> chain;
    uint64_t at = index->hands->generation;
    for (const ListChange& change : cache.changes) {
      if (change.from_generation != at) continue;
      chain.push_back(change);
      at = change.to_generation;
      if (at == hands->generation) break;
    }
    index = at == hands->generation ? advance_index(*index, hands, chain) : nullptr;
  }
  if (index && (index->hands->generation != hands->generation || index->unlisted != unlisted))
    index = nullptr;
  index = extend_index(index, hands, players, unlisted);
  if (const auto current = cache.peek(); current && current->generation == hands->generation) {
    cache.hud_index = index;
    std::erase_if(cache.changes,
                  [&](const ListChange& c) { return c.to_generation <= hands->generation; });
  }
  return index;
}

void run_detached(std::string name, std::function<void()> body) {
  std::thread([name = std::move(name), body = std::move(body)] {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    try {
      body();
    } catch (...) {
      get_logger("api").error(name + " failed: " + current_exception_text());
    }
  }).detach();
}

}  // namespace feltwise::api

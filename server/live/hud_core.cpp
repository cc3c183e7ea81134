// hud_core: the live per-table state behind the HUD (see live/hud_core.h).
#include "live/hud_core.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "base/utf8.h"
#include "hand/hand_list.h"
#include "hand/history_files.h"
#include "hand/parser.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

// Whether a folder of `folders` (path text, write time in ns) was written since, or is gone: a
// file was added to it, removed or renamed, so a listing of it is out of date.
bool folders_changed(const std::vector<std::pair<std::string, int64_t>>& folders) {
  // Each folder's current write time is compared with the one recorded when it was listed; the
  // first mismatch or failed stat ends the loop.
  for (const auto& [path, written_ns] : folders) {
    struct stat st {};
    // A folder that can no longer be stat'ed (removed, for instance) counts as changed, so the
    // next listing walks the tree again.
    if (::stat(path.c_str(), &st) != 0) return true;
    // Seconds and nanoseconds are joined into one nanosecond count, e.g. 2 s and 5 ns give
    // 2000000005. Any difference from the recorded value, earlier or later, counts as a change.
    const int64_t seen_ns =
        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (seen_ns != written_ns) return true;
  }
  return false;
}

}  // namespace

// Duplicate ids can arise when a hand is replaced for one player but a stale copy lingers in
// another's list; the result keeps one entry per id.
std::vector<LiveHand> TableState::all_hands() const {
  std::vector<LiveHand> out;
  // The keys view ids inside hands held by `seats`, which outlive this call.
  std::unordered_map<std::string_view, size_t> index;  // hand id → its place in `out`
  for (const std::string& player : player_order) {
    const auto it = seats.find(player);
    if (it == seats.end()) continue;
    for (const LiveHand& hand : it->second) {
      // Example: player A holds h1, h2 and player B holds h2', h3 (same id as h2). The result is
      // h1, h2', h3: the later entry overwrites in place and keeps the first position.
      const auto [at, inserted] = index.try_emplace(hand->hand_id(), out.size());
      if (inserted) {
        out.push_back(hand);
      } else {
        out[at->second] = hand;
      }
    }
  }
  return out;
}

HudCore::HudCore(std::string hero, Clock clock, CursorLimits limits, Clock monotonic)
    : hero_(std::move(hero)),
      clock_(std::move(clock)),
      monotonic_(std::move(monotonic)),
      limits_(limits) {}

// An injected clock wins; otherwise system-clock seconds since the epoch, as a double.
double HudCore::now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double HudCore::monotonic_now() const {
  if (monotonic_) return monotonic_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A missing key and an empty key share the "" buffer.
int HudCore::feed(std::string_view text, std::optional<std::string> key) {
  Pending& buffer = pending_[key ? *key : std::string()];
  buffer.last_fed = now();
  std::string storage;
  const std::string_view chunk = utf8::history_view(text, storage);
  std::string joined;
  joined.reserve(buffer.text.size() + chunk.size());
  // Pending text goes first, so a hand cut between two feeds is parsed whole.
  joined.append(buffer.text).append(chunk);
  std::string_view rest;
  // Fed text passes no file key, so its tables gain no `files` entries and never pass the
  // file-filtered recent_tables.
  const int fresh = ingest_text(without_boms(joined), rest, nullptr);
  // `rest` views `joined`, so it must be copied into the buffer before `joined` goes out of scope.
  buffer.text.assign(bounded_pending(rest, limits_));
  return fresh;
}

int HudCore::poll(const fs::path& path) {
  // The first poll of a path creates its cursor; the map key, stable for the entry's life, is what
  // tables record in `files`.
  auto [entry, created] = files_.try_emplace(path.string(), FileState{FileCursor(limits_)});
  FileState& file = entry->second;
  int fresh = 0;
  for (;;) {
    const CursorPiece piece = file.cursor.read(path);
    if (!piece.found) {
      // Only an entry created by this call is erased; a known file that vanished keeps its state
      // and offset.
      if (created) files_.erase(entry);  // a missing file leaves no trace
      return fresh;
    }
    created = false;
    // last_read advances only when bytes arrived, so forget_idle_tables can drop the pending text
    // of a file that stopped growing.
    if (piece.new_bytes > 0) file.last_read = now();
    std::string_view rest = piece.text;
    // With no new text, `rest` stays the whole piece, so everything remains pending for the next
    // read.
    if (!piece.new_text().empty()) fresh += ingest_text(piece.text, rest, &entry->first);
    file.cursor.consume(piece, rest);
    // Reading continues while pieces bring bytes and the cursor has not reached the file's current
    // end.
    if (piece.at_end || piece.new_bytes == 0) return fresh;
  }
}

int HudCore::ingest_text(std::string_view text, std::string_view& rest, const std::string* file) {
  const HandBlocks blocks = hand_blocks(text);
  if (blocks.last.empty()) {
    // No hand start yet: hold the text (its end may be the beginning of one), bounded.
    rest = text;
    return 0;
  }
  int fresh = 0;
  // Each completed block is ingested; only ids never seen before add to the count.
  for (std::string_view block : blocks.done) fresh += ingest_block(block, file);
  // The last hand may still grow: ingest it once it has its summary, and keep it pending so
  // that its complete form replaces this one when the next hand starts.
  if (blocks.last_has_summary()) fresh += ingest_block(blocks.last, file);
  // `rest` views `text`; the caller must copy or consume it before `text` is gone.
  rest = blocks.last;
  return fresh;
}

int HudCore::ingest_block(std::string_view block, const std::string* file) {
  std::optional<Hand> parsed = parse_whole_hand(block, nullptr);
  // An unparsable block changes no state and counts nothing.
  if (!parsed) return 0;
  const LiveHand hand = std::make_shared<const Hand>(std::move(*parsed));
  // A repeated id is not counted again, but its recorded table is updated to the newer version's.
  const auto [seen, fresh] = seen_ids_.try_emplace(std::string(hand->hand_id()), hand->table());
  if (!fresh) seen->second = hand->table();
  if (hero_.empty() && !hand->hero().empty()) hero_ = hand->hero().str();

  TableState& table = table_for(hand->table().str());
  // Every ingestion, repeats included, refreshes the table's recency and bumps its version.
  table.last_polled = now();
  if (file != nullptr) table.files.insert(*file);
  // The latest seating replaces the previous one; it is not merged with it.
  table.last_players.clear();
  table.last_seating.clear();
  for (const Seat& seat : hand->seats()) {
    table.last_players.emplace_back(seat.player.str());
    table.last_seating.emplace_back(seat.seat_no, seat.player.str());
  }
  table.last_button = hand->button_seat();
  table.last_max_seats = hand->max_seats() == 0 ? 6 : hand->max_seats();
  ++table.version;

  for (const std::string& player : table.last_players) {
    // player_order records each player only at first seating, which is the order all_hands walks.
    const auto [entry, new_player] = table.seats.try_emplace(player);
    if (new_player) table.player_order.push_back(player);
    std::vector<LiveHand>& list = entry->second;
    // Comparing pointers catches a second seat line for the same name in this very hand.
    if (!list.empty() && list.back() == hand) continue;  // a name seated twice
    if (!fresh) {
      // The hand being replaced is nearly always the player's latest.
      const auto old = std::find_if(list.rbegin(), list.rend(), [&](const LiveHand& h) {
        return h->hand_id() == hand->hand_id();
      });
      if (old != list.rend()) {
        *old = hand;
        continue;
      }
    }
    // Reached for new hands, and for a repeat when this player's list holds no earlier version of
    // it.
    list.push_back(hand);
  }
  // Provisional and complete versions of one hand together contribute 1.
  return fresh ? 1 : 0;
}

TableState& HudCore::table_for(std::string_view name) {
  if (const auto it = by_name_.find(name); it != by_name_.end()) return *it->second;
  // Boxing keeps each TableState, and the `table` string that by_name_ keys view, at a fixed
  // address while tables_ grows.
  auto table = std::make_unique<TableState>();
  table->table = std::string(name);
  TableState& ref = *table;
  tables_.push_back(std::move(table));
  // The key views ref.table, not `name`, which may not outlive the call.
  by_name_.emplace(ref.table, &ref);
  return ref;
}

const TableState* HudCore::find_table(std::string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

std::vector<std::string> HudCore::tables() const {
  std::vector<std::string> names;
  names.reserve(tables_.size());
  for (const auto& t : tables_) names.push_back(t->table);
  return names;
}

std::vector<std::string> HudCore::recent_tables(int max_age_seconds) const {
  // Inclusive window: with now 1000 and age 600 the cutoff is 400, and a table polled at 400 still
  // counts.
  const double cutoff = now() - max_age_seconds;
  std::vector<std::string> names;
  for (const auto& t : tables_) {
    if (t->last_polled >= cutoff) names.push_back(t->table);
  }
  return names;
}

std::vector<std::string> HudCore::recent_tables(int max_age_seconds,
                                                const std::vector<fs::path>& files) const {
  std::unordered_set<std::string> keys;
  // Paths match by their text only, so one file spelled two ways does not match.
  for (const fs::path& file : files) keys.insert(file.string());
  const double cutoff = now() - max_age_seconds;
  std::vector<std::string> names;
  for (const auto& t : tables_) {
    if (t->last_polled < cutoff) continue;
    if (std::any_of(t->files.begin(), t->files.end(),
                    [&](const std::string& file) { return keys.contains(file); }))
      names.push_back(t->table);
  }
  return names;
}

std::vector<fs::path> HudCore::live_files(const fs::path& location, int max_age_seconds) {
  std::error_code ec;
  if (!fs::is_directory(location, ec)) {
    // An existing non-folder is its own single live file; a missing location gives none.
    if (fs::exists(location, ec)) return {location};
    return {};
  }
  // A renewal already done is taken up first, without waiting, so the reuse check below sees it.
  take_renewed_listing(false);
  const double at = monotonic_now();
  const bool same = listing_ && listing_->location == location &&
                    listing_->max_age_seconds == max_age_seconds &&
                    !folders_changed(listing_->folders);
  if (!same) {
    // Made here; a renewal still being made is older and will be dropped when it is done.
    listing_ = list_live_files(location, max_age_seconds, now());
    listing_->listed_at = at;
  } else if ((at - listing_->listed_at >= kListingSeconds || at < listing_->listed_at) &&
             !renewing_.valid()) {
    // Aged only: renewed on the core's thread while this poll goes on with the old listing.
    renewing_ = std::async(std::launch::async, [location, max_age_seconds, wall = now(), at] {
      Listing renewed = list_live_files(location, max_age_seconds, wall);
      // The renewal is stamped with the time it began, not when it finished.
      renewed.listed_at = at;
      return renewed;
    });
  }
  // While a renewal runs, the caller gets the old listing's files.
  return listing_->files;
}

void HudCore::settle_listing() { take_renewed_listing(true); }

void HudCore::take_renewed_listing(bool wait) {
  if (!renewing_.valid()) return;
  // A zero wait only checks whether the result is ready.
  if (!wait && renewing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  // get() also rethrows any exception the listing thread stored.
  Listing renewed = renewing_.get();
  // Taken up only to replace the listing it renews: not one of another folder or age, nor one
  // made in a poll since it was begun (its folders changed).
  if (listing_ && listing_->location == renewed.location &&
      listing_->max_age_seconds == renewed.max_age_seconds &&
      renewed.listed_at > listing_->listed_at)
    listing_ = std::move(renewed);
}

HudCore::Listing HudCore::list_live_files(const fs::path& location, int max_age_seconds,
                                          double now) {
  Listing listing{location, max_age_seconds, 0.0, {}, {}};
  const double cutoff = now - max_age_seconds;
  // Example: now 1000 s and age 600 give a cutoff of 400 s, i.e. 400000000000 ns.
  const auto cutoff_ns = static_cast<int64_t>(cutoff * 1e9);
  std::vector<std::pair<int64_t, std::string>> found;  // (written, path text)
  std::error_code ec;
  visit_hand_history_files(location, true, ec, [&](const HistoryFileVisit& file) {
    // Every folder walked is recorded with its write time for folders_changed; files are kept only
    // when written at or after the cutoff.
    if (file.folder) {
      listing.folders.emplace_back(file.path, file.written_ns);
    } else if (file.written_ns >= cutoff_ns) {
      found.emplace_back(file.written_ns, file.path);
    }
  });
  // Newest first; equal times in path order (component by component: the separator sorts
  // before every other character).
  const auto path_less = [](std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      if (a[i] == b[i]) continue;
      // So "a/b" sorts before "a-b", although '-' is a lower byte than '/'.
      if (a[i] == '/') return true;
      if (b[i] == '/') return false;
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    // A path that is a prefix of the other sorts first.
    return a.size() < b.size();
  };
  const auto newer = [&](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : path_less(a.second, b.second);
  };
  const size_t keep = std::min(found.size(), kMaxLiveFiles);
  // Only the first `keep` entries are ordered; the rest are left unsorted and dropped.
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                    newer);
  listing.files.reserve(keep);
  for (size_t i = 0; i < keep; ++i) listing.files.emplace_back(std::move(found[i].second));
  return listing;
}

std::map<std::string, PlayerStats> HudCore::table_state(std::string_view table) const {
  std::map<std::string, PlayerStats> out;
  const TableState* t = find_table(table);
  if (t == nullptr) return out;
  std::vector<const Hand*> refs;
  for (const std::string& player : t->last_players) {
    const auto it = t->seats.find(player);
    // Players with no hands and names already done (a name seated twice) are skipped.
    if (it == t->seats.end() || it->second.empty() || out.contains(player)) continue;
    refs.clear();
    // The raw pointers stay valid because `seats` holds the shared hands for the whole call.
    for (const LiveHand& h : it->second) refs.push_back(h.get());
    out.emplace(player, compute_player_stats(refs, player));
  }
  return out;
}

Seating HudCore::table_seating(std::string_view table) const {
  const TableState* t = find_table(table);
  return t == nullptr ? Seating{} : t->last_seating;
}

std::vector<LiveHand> HudCore::live_hands_for(std::string_view table,
                                              std::string_view player) const {
  const TableState* t = find_table(table);
  if (t == nullptr) return {};
  // The player map is keyed by std::string, hence the conversion.
  const auto it = t->seats.find(std::string(player));
  return it == t->seats.end() ? std::vector<LiveHand>{} : it->second;
}

int32_t HudCore::table_button(std::string_view table) const {
  const TableState* t = find_table(table);
  return t == nullptr ? 0 : t->last_button;
}

int32_t HudCore::table_max_seats(std::string_view table) const {
  const TableState* t = find_table(table);
  // 6 matches TableState's default for a table seen without a size.
  return t == nullptr ? 6 : t->last_max_seats;
}

uint64_t HudCore::table_version(std::string_view table) const {
  const TableState* t = find_table(table);
  return t == nullptr ? 0 : t->version;
}

size_t HudCore::forget_idle_tables(double max_idle_seconds) {
  const double cutoff = now() - max_idle_seconds;
  std::unordered_set<uint32_t> dropped;  // Name ids of the dropped tables' names
  std::erase_if(tables_, [&](const std::unique_ptr<TableState>& t) {
    if (t->last_polled >= cutoff) return false;
    // The dropped table's name is matched against seen_ids_ by the id of its interned Name.
    dropped.insert(Name::intern(t->table).id());
    // by_name_ is erased before the box is destroyed, while the viewed key string still exists.
    by_name_.erase(t->table);
    return true;
  });
  if (!dropped.empty()) {
    // Forgetting the ids means those hands count as new if their text is ever read again.
    std::erase_if(seen_ids_,
                  [&](const auto& entry) { return dropped.contains(entry.second.id()); });
  }
  // Idle files keep their offsets, so their old hands are not read again.
  for (auto& [key, file] : files_) {
    if (file.last_read < cutoff) file.cursor.forget_pending();
  }
  // Idle feed buffers are dropped whole, not trimmed.
  std::erase_if(pending_, [&](const auto& entry) { return entry.second.last_fed < cutoff; });
  return dropped.size();
}

size_t HudCore::pending_bytes() const {
  size_t n = 0;
  for (const auto& [key, buffer] : pending_) n += buffer.text.size();
  for (const auto& [key, file] : files_) {
    // A file cursor adds both its pending text and the bytes of a cut character it holds back.
    n += file.cursor.pending().size() + file.cursor.held_bytes().size();
  }
  return n;
}

}  // namespace feltwise

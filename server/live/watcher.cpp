// watcher: polls the hand-history folder and feeds the bytes appended to its files, cut into
// hands, to the ingestion pipeline.
//
// Each file is read through its FileCursor (live/file_cursor.h), piece by piece. The pending
// text is the block of the hand that may still be growing plus the line after the last line
// break, which is not parsed until its line break arrives (so a hand is never built from half a
// line, e.g. "Rake $0.0" of "Rake $0.02").
//
// The store keeps the longer of two versions of a hand, which is not always the later one: a
// hand parsed right after its "*** SUMMARY ***" line has a total pot of 0, as long as the
// final one when the pot is one digit. So the last hand of the text is stored only once a
// blank line follows it (the client ends every hand with blank lines) or another hand begins,
// or, for a file that ends without them, at the first scan that finds the file unchanged.
#include "live/watcher.h"
#include "base/paths.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "hand/history_files.h"
#include "hand/parser.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
const Logger& logger() { return get_logger("watcher"); }

constexpr auto kStopWait = std::chrono::duration<double>(2.0);

// `seconds` as Python prints a float: 5.0 gives "5.0", 0.5 gives "0.5".
std::string float_text(double seconds) {
  std::string text = fmt::format("{}", seconds);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

double wall_clock_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Whether an unfinished last line can still turn out to be (or already is) a hand start.
bool may_start_hand(std::string_view line) {
  if (line.empty()) return false;
  const std::string_view text = without_boms(line);
  return is_hand_start(text) ||
         std::any_of(std::begin(kHandStartPrefixes), std::end(kHandStartPrefixes),
                     [&](std::string_view start) { return start.starts_with(text); });
}

// Whether the last line of `lines` (text that ends with a line break) is blank.
bool ends_with_blank_line(std::string_view lines) {
  if (lines.ends_with('\n')) lines.remove_suffix(1);
  if (lines.ends_with('\r')) lines.remove_suffix(1);
  const size_t line_start = lines.find_last_of("\r\n");
  if (line_start == std::string_view::npos) return false;
  return utf8::is_blank(lines.substr(line_start + 1));
}

// What the watcher knows of one file.
struct WatchedFile {
  FileCursor cursor;
  bool last_hand_waiting = false;  // the pending hand has a summary but is not yet stored
  std::set<std::string, std::less<>> reasons_logged;  // why hands of the file were not stored
};

// Logs, once per file and reason, why hands of `path` were not stored.
void log_skipped(WatchedFile& file, const SkippedHands& skipped, const fs::path& path) {
  for (const SkippedHands::Entry& e : skipped.entries()) {
    if (file.reasons_logged.insert(e.first).second)
      logger().info(fmt::format("not imported from {}: {}", path.filename().string(), e.first));
  }
}

}  // namespace

struct FolderWatcher::State {
  std::shared_ptr<Ingestion> pipeline;
  fs::path folder;
  double interval = 5.0;
  CursorLimits limits;

  std::mutex scan_mu;  // one scan at a time; guards files
  std::map<std::string, WatchedFile> files;

  std::mutex mu;  // guards stop_requested; pairs with cv for the wait and for the thread's end
  std::condition_variable cv;
  bool stop_requested = false;
  std::atomic<bool> alive{false};

  std::mutex life_mu;  // guards thread (start and stop)
  std::thread thread;

  std::atomic<uint64_t> stops{0};  // calls of stop, so that a scan can see one made meanwhile
  std::atomic<double> last_scan{0.0};
  std::atomic<int64_t> lifetime_inserted{0};
  std::atomic<int64_t> bytes_read{0};

  mutable std::mutex pass_mu;  // guards first_pass
  FirstPass first_pass;
  bool in_first_pass = false;  // guarded by scan_mu: the running scan is the first pass

  // Adds to the first pass's counts while it runs.
  void count_pass(int64_t files, int64_t bytes, int64_t hands_read, int64_t hands_stored) {
    if (!in_first_pass) return;
    std::lock_guard lock(pass_mu);
    first_pass.files_done += files;
    first_pass.bytes_done += bytes;
    first_pass.hands_read += hands_read;
    first_pass.hands_stored += hands_stored;
  }

  int64_t scan();
  int64_t tail(const fs::path& path);
  int64_t take_piece(WatchedFile& file, const CursorPiece& piece, const fs::path& path);
  int64_t store_waiting_hand(WatchedFile& file);
  static void run(std::shared_ptr<State> self);
};

void FolderWatcher::State::run(std::shared_ptr<State> self) {
  pthread_setname_np(pthread_self(), "hh-watcher");
  const auto interval = std::chrono::duration<double>(std::max(self->interval, 0.0));
  for (;;) {
    {
      std::lock_guard lock(self->mu);
      if (self->stop_requested) break;
    }
    try {
      self->scan();
    } catch (...) {
      logger().warning(fmt::format("watcher scan error: {}", current_exception_text()));
    }
    std::unique_lock lock(self->mu);
    if (self->cv.wait_for(lock, interval, [&] { return self->stop_requested; })) break;
  }
  {
    std::lock_guard lock(self->mu);
    self->alive = false;
  }
  self->cv.notify_all();
}

int64_t FolderWatcher::State::scan() {
  std::lock_guard scan_lock(scan_mu);
  last_scan = wall_clock_seconds();

  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    files.clear();  // a folder that comes back is read afresh
    return 0;
  }
  const std::vector<fs::path> listed = hand_history_files(folder, ec);

  // Files no longer listed are forgotten, so one that reappears is read from its first byte.
  // A listing cut short by an error (a subfolder removed meanwhile) forgets nothing.
  if (!ec) {
    std::set<std::string> keys;
    for (const fs::path& path : listed) keys.insert(path.string());
    std::erase_if(files, [&](const auto& entry) { return !keys.contains(entry.first); });
  }

  // The first pass over the folder is counted, so that a large folder shows its progress.
  in_first_pass = false;
  {
    std::lock_guard lock(pass_mu);
    if (!first_pass.done) {
      first_pass = FirstPass{.running = true,
                             .files_total = static_cast<int64_t>(listed.size()),
                             .error = std::move(first_pass.error)};
      for (const fs::path& path : listed) {
        std::error_code size_ec;
        const uintmax_t size = fs::file_size(path, size_ec);
        if (!size_ec) first_pass.bytes_total += static_cast<int64_t>(size);
      }
      in_first_pass = true;
    }
  }
  struct PassEnd {  // a pass cut short by an error is counted afresh by the next scan
    State& state;
    bool completed = false;
    std::optional<std::string> error;  // why the pass failed, when it did
    ~PassEnd() {
      if (!state.in_first_pass) return;
      std::lock_guard lock(state.pass_mu);
      state.first_pass.running = false;
      state.first_pass.done = completed;
      if (completed) state.first_pass.error.clear();
      if (error) state.first_pass.error = std::move(*error);
      state.in_first_pass = false;
    }
  } pass_end{*this, false, std::nullopt};

  int64_t stored = 0;
  const uint64_t stops_at_start = stops;
  try {
    for (const fs::path& path : listed) {
      // A scan running when its watcher is stopped (a first pass on a thread of its own, or the
      // loop's) ends between two files.
      if (stops != stops_at_start) return stored;
      stored += tail(path);
      count_pass(1, 0, 0, 0);
    }
  } catch (...) {
    pass_end.error = current_exception_text();
    throw;
  }
  pass_end.completed = true;
  return stored;
}

int64_t FolderWatcher::State::tail(const fs::path& path) {
  WatchedFile& file =
      files.try_emplace(path.string(), WatchedFile{FileCursor(limits), false, {}}).first->second;
  int64_t stored = 0;
  // Piece after piece up to the size the file has now; each is consumed once it is stored.
  for (bool first = true;; first = false) {
    CursorPiece piece;
    try {
      piece = file.cursor.read(path);
    } catch (const fs::filesystem_error& e) {
      logger().warning(
          fmt::format("watcher read failed for {}: {}", path.string(), e.code().message()));
      return stored;
    }
    if (!piece.found) return stored;  // vanished since the listing: next scan
    bytes_read += piece.new_bytes;
    count_pass(0, piece.new_bytes, 0, 0);
    // A hand of the old text waiting for its end is stored as it stands before the file is read
    // again; so is one of a file unchanged since the last scan.
    if (piece.restarted && file.last_hand_waiting) stored += store_waiting_hand(file);
    if (piece.new_bytes == 0 && !piece.restarted) {
      if (first && file.last_hand_waiting) stored += store_waiting_hand(file);
      file.cursor.consume(piece, piece.text);
      return stored;
    }
    stored += take_piece(file, piece, path);
    if (piece.at_end || piece.new_bytes == 0) return stored;
  }
}

int64_t FolderWatcher::State::take_piece(WatchedFile& file, const CursorPiece& piece,
                                         const fs::path& path) {
  // Only whole lines are parsed; the unfinished last line stays pending.
  const std::string_view combined = piece.text;
  const size_t line_end = combined.find_last_of("\r\n");
  const size_t cut = line_end == std::string_view::npos ? 0 : line_end + 1;
  const std::string_view whole_lines = combined.substr(0, cut);
  const std::string_view last_line = combined.substr(cut);

  std::vector<Hand> hands;
  std::string_view tail;
  bool last_hand_waiting = file.last_hand_waiting;
  const bool next_hand_begun = is_hand_start(last_line);
  if (piece.new_text().find_first_of("\r\n") != std::string_view::npos ||
      (last_hand_waiting && next_hand_begun)) {
    const HandBlocks blocks = hand_blocks(whole_lines);
    SkippedHands skipped;
    for (std::string_view block : blocks.done) {
      if (std::optional<Hand> hand = parse_whole_hand(block, &skipped))
        hands.push_back(std::move(*hand));
    }
    log_skipped(file, skipped, path);
    // The last hand with its summary is stored once a blank line or the next hand after it
    // shows that its summary is complete; until then a later summary line may still change
    // it without lengthening it (the total pot arrives after "*** SUMMARY ***").
    last_hand_waiting = false;
    if (blocks.last_has_summary()) {
      if (std::optional<Hand> hand = parse_whole_hand(blocks.last, nullptr)) {
        if (next_hand_begun || ends_with_blank_line(whole_lines)) {
          hands.push_back(std::move(*hand));
        } else {
          last_hand_waiting = true;
        }
      }
    }
    tail = blocks.last;
  } else {
    // No new line: the whole lines are the pending hand block, parsed (and stored unless it
    // waits) already.
    tail = whole_lines;
  }
  std::string pending(tail);
  if (!pending.empty() || may_start_hand(last_line)) pending.append(last_line);

  int64_t inserted = 0;
  if (!hands.empty()) {
    // Throws when the hands cannot be stored: the piece then stays unconsumed.
    inserted = pipeline->ingest_hands(hands).inserted;
    lifetime_inserted += inserted;
    count_pass(0, 0, static_cast<int64_t>(hands.size()), inserted);
  }
  file.cursor.consume(piece, pending);
  file.last_hand_waiting = last_hand_waiting;
  return inserted;
}

int64_t FolderWatcher::State::store_waiting_hand(WatchedFile& file) {
  // The file has stopped growing: its pending text is taken as it stands.
  const std::vector<Hand> hands = parse_text_partial(file.cursor.pending()).hands;
  int64_t inserted = 0;
  if (!hands.empty()) {
    inserted = pipeline->ingest_hands(hands).inserted;  // throws: the hand keeps waiting
    lifetime_inserted += inserted;
    count_pass(0, 0, static_cast<int64_t>(hands.size()), inserted);
  }
  file.last_hand_waiting = false;
  return inserted;
}

FolderWatcher::FolderWatcher(std::shared_ptr<Ingestion> pipeline, const fs::path& folder,
                             double interval_seconds, CursorLimits limits)
    : state_(std::make_shared<State>()) {
  state_->pipeline = std::move(pipeline);
  state_->folder = expand_home(folder);
  state_->interval = interval_seconds;
  state_->limits = limits;
}

FolderWatcher::~FolderWatcher() { stop(); }

void FolderWatcher::start() {
  std::lock_guard life(state_->life_mu);
  if (state_->alive) return;
  if (state_->thread.joinable()) state_->thread.join();  // ended on its own
  {
    std::lock_guard lock(state_->mu);
    state_->stop_requested = false;
  }
  state_->alive = true;
  try {
    state_->thread = std::thread(&State::run, state_);
  } catch (...) {
    state_->alive = false;
    throw;
  }
  logger().info(fmt::format("watcher started on {} (every {}s)", state_->folder.string(),
                            float_text(state_->interval)));
}

void FolderWatcher::stop() {
  std::lock_guard life(state_->life_mu);
  ++state_->stops;
  {
    std::lock_guard lock(state_->mu);
    state_->stop_requested = true;
  }
  state_->cv.notify_all();
  if (!state_->thread.joinable()) return;
  if (state_->thread.get_id() == std::this_thread::get_id()) {
    state_->thread.detach();  // stopped from its own scan (a subscriber): it ends after it
    return;
  }
  bool ended = false;
  {
    std::unique_lock lock(state_->mu);
    ended = state_->cv.wait_for(lock, kStopWait, [&] { return !state_->alive; });
  }
  // A thread still inside a scan is let go; it holds the state and ends after that scan.
  if (ended) {
    state_->thread.join();
  } else {
    state_->thread.detach();
  }
}

bool FolderWatcher::active() const { return state_->alive; }

const fs::path& FolderWatcher::folder() const { return state_->folder; }

int64_t FolderWatcher::scan_once() { return state_->scan(); }

double FolderWatcher::last_scan() const { return state_->last_scan; }

int64_t FolderWatcher::lifetime_inserted() const { return state_->lifetime_inserted; }

int64_t FolderWatcher::bytes_read() const { return state_->bytes_read; }

FirstPass FolderWatcher::first_pass() const {
  std::lock_guard lock(state_->pass_mu);
  return state_->first_pass;
}

std::optional<FileProgress> FolderWatcher::progress(const fs::path& file) const {
  std::lock_guard scan_lock(state_->scan_mu);
  const auto it = state_->files.find(file.string());
  if (it == state_->files.end()) return std::nullopt;
  const FileCursor& cursor = it->second.cursor;
  return FileProgress{cursor.offset(), cursor.pending(), cursor.held_bytes()};
}

}  // namespace feltwise

// watcher: polls the hand-history folder and feeds the bytes appended to its files, cut into
// hands, to the ingestion pipeline.
//
// Per file the watcher keeps the bytes consumed, the raw bytes of a UTF-8 character that a
// read cut in two, and the pending text: the block of the hand that may still be growing plus
// the line after the last line break, which is not parsed until its line break arrives (so a
// hand is never built from half a line, e.g. "Rake $0.0" of "Rake $0.02").
//
// The store keeps the longer of two versions of a hand, which is not always the later one: a
// hand parsed right after its "*** SUMMARY ***" line has a total pot of 0, as long as the
// final one when the pot is one digit. So the last hand of the text is stored only once a
// blank line follows it (the client ends every hand with blank lines) or another hand begins,
// or, for a file that ends without them, at the first scan that finds the file unchanged.
#include "base/paths.h"
#include "live/watcher.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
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
#include "hand/parser.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

const Logger& logger() { return get_logger("watcher"); }

constexpr auto kStopWait = std::chrono::duration<double>(2.0);
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kSummaryMarker = "*** SUMMARY ***";



// `seconds` as Python prints a float: 5.0 gives "5.0", 0.5 gives "0.5".
std::string float_text(double seconds) {
  std::string text = fmt::format("{}", seconds);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

double wall_clock_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// `line` without the byte-order marks that open the file's text when `at_text_start`.
std::string_view without_boms(std::string_view line, bool at_text_start) {
  if (at_text_start) {
    while (line.starts_with(kBom)) line.remove_prefix(kBom.size());
  }
  return line;
}

// Whether an unfinished last line can still turn out to be (or already is) a hand start.
// `at_text_start`: the line opens the file's text.
bool may_start_hand(std::string_view line, bool at_text_start) {
  line = without_boms(line, at_text_start);
  if (line.empty()) return false;
  return std::any_of(std::begin(kHandStartPrefixes), std::end(kHandStartPrefixes), [&](std::string_view start) {
    return line.starts_with(start) || start.starts_with(line);
  });
}

// Whether an unfinished last line already begins with a hand start.
bool starts_hand(std::string_view line, bool at_text_start) {
  line = without_boms(line, at_text_start);
  return std::any_of(std::begin(kHandStartPrefixes), std::end(kHandStartPrefixes),
                     [&](std::string_view start) { return line.starts_with(start); });
}

// Whether the last line of `lines` (text that ends with a line break) is blank.
bool ends_with_blank_line(std::string_view lines) {
  if (lines.ends_with('\n')) lines.remove_suffix(1);
  if (lines.ends_with('\r')) lines.remove_suffix(1);
  const size_t line_start = lines.find_last_of("\r\n");
  if (line_start == std::string_view::npos) return false;
  return utf8::is_blank(lines.substr(line_start + 1));
}

// What reading one file's new bytes gave.
enum class ReadOutcome { OK, VANISHED, FAILED };

// Reads exactly `length` bytes of `path` from `offset` into `out`; on failure `error` says why.
ReadOutcome read_range(const std::string& path, uint64_t offset, uint64_t length, std::string& out,
                       std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadOutcome::VANISHED;
    error = std::strerror(errno);
    return ReadOutcome::FAILED;
  }
  out.resize(length);
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "the file ended before its measured size";
      ::close(fd);
      return ReadOutcome::FAILED;
    }
    done += static_cast<uint64_t>(n);
  }
  ::close(fd);
  return ReadOutcome::OK;
}

// What the watcher knows of one file.
struct FileState {
  uint64_t offset = 0;  // bytes consumed, `held` included
  dev_t device = 0;     // identity of the file the offset belongs to
  ino_t inode = 0;
  std::string held;     // raw bytes of a character cut by the last read
  std::string pending;  // text not yet consumed: a growing hand and an unfinished line
  bool last_hand_waiting = false;  // the pending hand has a summary but is not yet stored
};

}  // namespace

struct FolderWatcher::State {
  std::shared_ptr<Ingestion> pipeline;
  fs::path folder;
  double interval = 5.0;

  std::mutex scan_mu;  // one scan at a time; guards files
  std::map<std::string, FileState> files;

  std::mutex mu;  // guards stop_requested; pairs with cv for the wait and for the thread's end
  std::condition_variable cv;
  bool stop_requested = false;
  std::atomic<bool> alive{false};

  std::mutex life_mu;  // guards thread (start and stop)
  std::thread thread;

  std::atomic<double> last_scan{0.0};
  std::atomic<int64_t> lifetime_inserted{0};
  std::atomic<int64_t> bytes_read{0};

  int64_t scan();
  int64_t tail(const fs::path& path);
  int64_t store_waiting_hand(FileState& known);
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
  std::vector<fs::path> listed;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (!it->path().filename().string().ends_with(".txt")) continue;
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) listed.push_back(it->path());
  }
  std::sort(listed.begin(), listed.end());

  // Files no longer listed are forgotten, so one that reappears is read from its first byte.
  // A listing cut short by an error (a subfolder removed meanwhile) forgets nothing.
  if (!ec) {
    std::set<std::string> keys;
    for (const fs::path& path : listed) keys.insert(path.string());
    std::erase_if(files, [&](const auto& entry) { return !keys.contains(entry.first); });
  }

  int64_t stored = 0;
  for (const fs::path& path : listed) stored += tail(path);
  return stored;
}

int64_t FolderWatcher::State::tail(const fs::path& path) {
  const std::string key = path.string();
  struct stat info {};
  if (::stat(key.c_str(), &info) != 0) return 0;  // vanished since the listing: next scan
  const auto size = static_cast<uint64_t>(info.st_size);

  FileState& known = files[key];
  if (size < known.offset || known.device != info.st_dev || known.inode != info.st_ino) {
    known = FileState{};  // replaced or truncated: start again from its first byte
    known.device = info.st_dev;
    known.inode = info.st_ino;
  }
  if (size <= known.offset) return known.last_hand_waiting ? store_waiting_hand(known) : 0;

  std::string bytes;
  std::string error;
  switch (read_range(key, known.offset, size - known.offset, bytes, error)) {
    case ReadOutcome::VANISHED:
      return 0;
    case ReadOutcome::FAILED:
      logger().warning(fmt::format("watcher read failed for {}: {}", key, error));
      return 0;
    case ReadOutcome::OK:
      break;
  }
  bytes_read += static_cast<int64_t>(bytes.size());

  // Decode everything but a character the read cut in two; its bytes wait for the next piece.
  std::string raw = known.held + bytes;
  const size_t cut_char = utf8::incomplete_char_length(raw);
  std::string held = raw.substr(raw.size() - cut_char);
  raw.resize(raw.size() - cut_char);
  std::string repaired_storage;
  const std::string_view text = utf8::valid_view(raw, repaired_storage);

  // Only whole lines are parsed; the unfinished last line stays pending.
  const std::string combined = known.pending + std::string(text);
  const size_t line_end = combined.find_last_of("\r\n");
  const size_t cut = line_end == std::string::npos ? 0 : line_end + 1;
  const std::string_view whole_lines = std::string_view(combined).substr(0, cut);
  const std::string_view last_line = std::string_view(combined).substr(cut);

  PartialParse parsed;
  bool last_hand_waiting = known.last_hand_waiting;
  const bool next_hand_begun = starts_hand(last_line, cut == 0);
  if (text.find_first_of("\r\n") != std::string_view::npos || (last_hand_waiting && next_hand_begun)) {
    parsed = parse_text_partial(whole_lines);
    // The last hand with its summary is stored once a blank line or the next hand after it
    // shows that its summary is complete; until then a later summary line may still change
    // it without lengthening it (the total pot arrives after "*** SUMMARY ***").
    last_hand_waiting = false;
    if (!parsed.tail.empty() && !parsed.hands.empty() && !next_hand_begun &&
        !ends_with_blank_line(whole_lines) && parsed.tail.find(kSummaryMarker) != std::string::npos &&
        parse_hand(parsed.tail)) {
      parsed.hands.pop_back();
      last_hand_waiting = true;
    }
  } else {
    // No new line: the whole lines are the pending hand block, parsed (and stored unless it
    // waits) already.
    parsed.tail.assign(whole_lines);
  }
  std::string pending = std::move(parsed.tail);
  if (last_line.size() < kMaxTailChars &&
      (!pending.empty() || may_start_hand(last_line, cut == 0))) {
    pending.append(last_line);
  }

  int64_t inserted = 0;
  if (!parsed.hands.empty()) {
    // Throws when the hands cannot be stored: the piece then stays unconsumed.
    inserted = pipeline->ingest_hands(parsed.hands).inserted;
    lifetime_inserted += inserted;
  }
  known.offset = size;
  known.held = std::move(held);
  known.pending = std::move(pending);
  known.last_hand_waiting = last_hand_waiting;
  return inserted;
}

int64_t FolderWatcher::State::store_waiting_hand(FileState& known) {
  // The file has stopped growing: its pending text is taken as it stands.
  const std::vector<Hand> hands = parse_text_partial(known.pending).hands;
  int64_t inserted = 0;
  if (!hands.empty()) {
    inserted = pipeline->ingest_hands(hands).inserted;  // throws: the hand keeps waiting
    lifetime_inserted += inserted;
  }
  known.last_hand_waiting = false;
  return inserted;
}

FolderWatcher::FolderWatcher(std::shared_ptr<Ingestion> pipeline, const fs::path& folder,
                             double interval_seconds)
    : state_(std::make_shared<State>()) {
  state_->pipeline = std::move(pipeline);
  state_->folder = expand_home(folder);
  state_->interval = interval_seconds;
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

std::optional<FileProgress> FolderWatcher::progress(const fs::path& file) const {
  std::lock_guard scan_lock(state_->scan_mu);
  const auto it = state_->files.find(file.string());
  if (it == state_->files.end()) return std::nullopt;
  return FileProgress{static_cast<int64_t>(it->second.offset), it->second.pending,
                      it->second.held};
}

}  // namespace feltwise

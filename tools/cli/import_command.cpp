// feltwise-cli import: hand-history files and folders into the database.
//
// Hands enter in batches, each one transaction: a batch takes whole files, in path order,
// and is closed at the end of the file that brings it to --batch-hands hands or more (50000
// by default). A file is therefore stored whole or not at all, a killed import keeps every
// batch committed before it, and running the same import again completes it (hands already
// stored are skipped). One thread reads and parses the next batch while the main thread
// stores the current one through a single connection.
//
// On a terminal, standard error shows a progress line redrawn several times a second while
// the import runs, also inside a single large file (import_progress.h); log lines (the tool
// logs at WARNING unless FELTWISE_LOG_LEVEL says otherwise) are written above it.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "commands.h"
#include "hand/hand_json.h"
#include "hand/history_files.h"
#include "hand/parser.h"
#include "import_progress.h"
#include "store/store.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: feltwise-cli import [--db PATH] [--batch-hands N] PATH...\n"
    "\n"
    "  PATH             a hand-history file, or a folder whose \".txt\" files (subfolders\n"
    "                   included) are imported in path order\n"
    "  --db PATH        the database (default ~/.feltwise/feltwise.db; ~/.feltwise is\n"
    "                   created when missing)\n"
    "  --batch-hands N  hands per transaction (default 50000): a batch takes whole files and\n"
    "                   ends with the file that brings it to N hands or more, so each file\n"
    "                   is stored whole or not at all and an interrupted import keeps every\n"
    "                   earlier batch; importing again completes it\n"
    "\n"
    "Hands already stored are skipped (a longer version of a stored hand replaces it).\n"
    "On a terminal, progress is shown on standard error.\n"
    "Prints {\"files\", \"parsed\", \"inserted\", \"skipped\", \"not_imported\"}, the last\n"
    "being each reason a hand start gave no hand (\"unsupported game: Razz Limit\", \"play\n"
    "money\", \"cancelled\", \"incomplete hand\" …) to its count; on a terminal the reasons are\n"
    "also shown on standard error, one line each. Exits 2 on bad input (a path that\n"
    "names nothing, a database that cannot be opened) before storing anything, 1 when the\n"
    "import fails on the way (the batches committed before stay).\n";

constexpr int64_t kDefaultBatchHands = 50000;

int fail(const std::string& message) {
  std::fprintf(stderr, "feltwise-cli import: %s\n", message.c_str());
  return 2;
}

struct InputFile {
  fs::path path;
  uintmax_t bytes = 0;
};

// The files to import from `paths`: a file is itself, a folder gives its hand-history files
// (hand/history_files.h: at any depth, sorted by path). Sets `error` and returns nothing when a
// path names neither a file nor a folder; throws std::filesystem::filesystem_error when a
// folder cannot be listed.
std::optional<std::vector<InputFile>> gather_files(const std::vector<fs::path>& paths,
                                                   std::string& error) {
  std::vector<InputFile> files;
  for (const fs::path& p : paths) {
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (fs::is_regular_file(status)) {
      const uintmax_t bytes = fs::file_size(p, ec);
      files.push_back({p, ec ? 0 : bytes});
    } else if (fs::is_directory(status)) {
      for (fs::path& found : feltwise::hand_history_files(p)) {
        std::error_code size_ec;
        const auto size = fs::file_size(found, size_ec);
        files.push_back({std::move(found), size_ec ? 0 : size});
      }
    } else {
      error = (status.type() == fs::file_type::not_found ? "no such file or folder: "
               : ec                                      ? "cannot read " + ec.message() + ": "
                                                         : "not a file or folder: ") +
              p.string();
      return std::nullopt;
    }
  }
  return files;
}

// A batch of parsed hands: whole files, one transaction.
struct Batch {
  std::vector<feltwise::Hand> hands;
  feltwise::SkippedHands not_imported;  // the files' hand starts that gave no hand
  int64_t files = 0;
  uintmax_t bytes = 0;
};

// Parses the files on a thread of its own and hands out batches in file order, at most two
// waiting, so memory stays bounded while the store works. A read error ends the batches and
// is rethrown by next(). Tells `progress` the bytes read as it goes.
class BatchReader {
 public:
  // Starts reading `files`; `batch_hands` is at least 1. `progress` outlives the reader.
  BatchReader(const std::vector<InputFile>& files, int64_t batch_hands, ImportProgress& progress)
      : progress_(progress), thread_([this, &files, batch_hands] { run(files, batch_hands); }) {}

  ~BatchReader() {
    {
      std::lock_guard lock(mu_);
      cancelled_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  // The next batch, or nothing after the last; rethrows the reader's error.
  std::optional<Batch> next() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return !ready_.empty() || done_; });
    if (!ready_.empty()) {
      Batch b = std::move(ready_.front());
      ready_.pop_front();
      cv_.notify_all();
      return b;
    }
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
  }

 private:
  static constexpr size_t kMaxWaiting = 2;

  void run(const std::vector<InputFile>& files, int64_t batch_hands) {
    try {
      Batch batch;
      uintmax_t bytes_before = 0;  // of the files before `f`
      for (const InputFile& f : files) {
        std::vector<feltwise::Hand> hands = feltwise::parse_file(
            f.path,
            [&](size_t parsed) {
              // A file that grew since it was measured counts its measured size only.
              progress_.set_bytes_read(bytes_before + std::min<uintmax_t>(parsed, f.bytes));
            },
            &batch.not_imported);
        bytes_before += f.bytes;
        if (batch.hands.empty()) {
          batch.hands = std::move(hands);
        } else {
          batch.hands.insert(batch.hands.end(), std::make_move_iterator(hands.begin()),
                             std::make_move_iterator(hands.end()));
        }
        ++batch.files;
        batch.bytes += f.bytes;
        if (static_cast<int64_t>(batch.hands.size()) >= batch_hands) {
          if (!push(std::move(batch))) return;
          batch = Batch{};
        }
      }
      if (batch.files > 0 && !push(std::move(batch))) return;
    } catch (...) {
      std::lock_guard lock(mu_);
      error_ = std::current_exception();
    }
    std::lock_guard lock(mu_);
    done_ = true;
    cv_.notify_all();
  }

  // Queues `batch`, waiting while the queue is full; false when the reader was cancelled.
  bool push(Batch batch) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return ready_.size() < kMaxWaiting || cancelled_; });
    if (cancelled_) return false;
    ready_.push_back(std::move(batch));
    cv_.notify_all();
    return true;
  }

  ImportProgress& progress_;
  std::mutex mu_;  // guards everything below
  std::condition_variable cv_;
  std::deque<Batch> ready_;
  bool done_ = false;
  bool cancelled_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: starts after the members it uses
};

// The whole text as a number of at least 1, or nothing.
std::optional<int64_t> to_count(std::string_view text) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1)
    return std::nullopt;
  return value;
}

}  // namespace

int import_command(int argc, char** argv) {
  std::optional<fs::path> db;
  int64_t batch_hands = kDefaultBatchHands;
  std::vector<fs::path> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg.starts_with("--")) {
      // Accept both "--flag value" and "--flag=value".
      std::string_view flag = arg, value;
      bool has_value = false;
      if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
        flag = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
      if (flag != "--db" && flag != "--batch-hands")
        return fail("unknown option '" + std::string(arg) + "' (try --help)");
      if (!has_value) {
        if (i + 1 >= argc) return fail(std::string(flag) + " needs a value");
        value = argv[++i];
      }
      if (flag == "--db") {
        if (value.empty()) return fail("--db needs a path");
        db = feltwise::expand_home(fs::path(std::string(value)));
      } else {
        const std::optional<int64_t> n = to_count(value);
        if (!n)
          return fail("--batch-hands needs a whole number of at least 1, not '" +
                      std::string(value) + "'");
        batch_hands = *n;
      }
      continue;
    }
    paths.push_back(feltwise::expand_home(fs::path(std::string(arg))));
  }
  if (paths.empty()) return fail("no files or folders given (try --help)");
  const bool on_terminal = isatty(STDERR_FILENO) == 1;

  std::string error;
  const std::optional<std::vector<InputFile>> files = gather_files(paths, error);
  if (!files) return fail(error);

  if (!db) {
    fs::path dir;
    try {
      dir = feltwise::ensure_data_folder();
    } catch (const std::runtime_error& e) {
      return fail(std::string(e.what()) + ": give --db PATH");
    }
    db = dir / "feltwise.db";
  }
  // Open once up front, so that a database that cannot be opened is bad input, not a failure
  // halfway through.
  try {
    feltwise::open_store(*db).close();
  } catch (const feltwise::StoreError& e) {
    return fail("cannot open database " + db->string() + ": " + e.what());
  }

  uintmax_t total_bytes = 0;
  for (const InputFile& f : *files) total_bytes += f.bytes;
  ImportProgress progress(on_terminal, static_cast<int64_t>(files->size()), total_bytes);

  // One connection for the whole import: its page cache stays warm from batch to batch, and
  // the log is checkpointed as it grows rather than emptied by a close after every batch.
  feltwise::Store store = feltwise::open_store(*db);
  feltwise::ImportResult total;
  total.files = static_cast<int64_t>(files->size());
  feltwise::SkippedHands not_imported;
  int64_t files_done = 0;
  uintmax_t bytes_done = 0;
  {
    BatchReader reader(*files, batch_hands, progress);
    while (std::optional<Batch> batch = reader.next()) {
      // The batch's bytes count in proportion to its hands gone through.
      const double bytes_per_hand =
          batch->hands.empty()
              ? 0.0
              : static_cast<double>(batch->bytes) / static_cast<double>(batch->hands.size());
      const feltwise::InsertResult r = store.insert_hands(batch->hands, [&](int64_t done) {
        const double bytes = bytes_per_hand * static_cast<double>(done);
        progress.set_stored(total.parsed + done, bytes_done + static_cast<uintmax_t>(bytes));
      });
      total.parsed += static_cast<int64_t>(batch->hands.size());
      total.inserted += r.stored;
      total.skipped += r.skipped;
      not_imported.add(batch->not_imported);
      files_done += batch->files;
      bytes_done += batch->bytes;
      progress.set_stored(total.parsed, bytes_done);
      progress.set_files_done(files_done);
    }
  }
  store.close();
  progress.finish();
  if (on_terminal) {
    for (const feltwise::SkippedHands::Entry& e : not_imported.entries())
      std::fprintf(stderr, "not imported: %lld hand%s, %s\n", static_cast<long long>(e.second),
                   e.second == 1 ? "" : "s", e.first.c_str());
  }

  const nlohmann::ordered_json report = {
      {"files", total.files},
      {"parsed", total.parsed},
      {"inserted", total.inserted},
      {"skipped", total.skipped},
      {"not_imported", feltwise::skipped_hands_json(not_imported)}};
  std::cout << report.dump() << '\n';
  return 0;
}

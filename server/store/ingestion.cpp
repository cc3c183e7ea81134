// ingestion: stores hands through a fresh store per call and tells the subscribers in order.
#include "store/ingestion.h"

#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "base/paths.h"
#include "hand/history_files.h"
#include "hand/parser.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

const Logger& logger() { return get_logger("ingestion"); }

// The files `path` contributes to an import: itself when it is a file (whatever its name), its
// hand-history files when it is a folder, nothing when it names nothing.
void collect_files(const fs::path& path, std::vector<fs::path>& out) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return;
  if (!fs::is_directory(status)) {
    out.push_back(path);
    return;
  }
  // A folder that cannot be listed to its end gives the files found until then.
  const std::vector<fs::path> found = hand_history_files(path, ec);
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

Ingestion::Ingestion(StoreFactory factory, IngestSubscriber first) : factory_(std::move(factory)) {
  if (first) subscribers_.push_back(std::move(first));
}

void Ingestion::subscribe(IngestSubscriber subscriber) {
  if (!subscriber) return;
  std::lock_guard lock(mu_);
  subscribers_.push_back(std::move(subscriber));
}

IngestResult Ingestion::ingest_hands(std::span<const Hand> hands) {
  IngestResult result;
  {
    Store store = factory_();  // closed by its destructor when insert_hands throws
    InsertResult inserted = store.insert_hands(hands);
    store.close();
    result.parsed = static_cast<int64_t>(hands.size());
    result.inserted = inserted.stored;
    result.skipped = inserted.skipped;
    result.new_hand_ids = std::move(inserted.ids);
  }
  if (result.inserted == 0) return result;

  std::vector<IngestSubscriber> subscribers;
  {
    std::lock_guard lock(mu_);
    subscribers = subscribers_;
  }
  for (const IngestSubscriber& subscriber : subscribers) {
    try {
      subscriber(result);
    } catch (...) {
      logger().warning(fmt::format("ingest subscriber failed: {}", current_exception_text()));
    }
  }
  return result;
}

IngestResult Ingestion::ingest_paths(std::span<const fs::path> paths) {
  std::vector<fs::path> files;
  for (const fs::path& path : paths) collect_files(expand_home(path), files);
  SkippedHands not_imported;
  const std::vector<Hand> hands = parse_files(files, &not_imported);
  IngestResult result = ingest_hands(hands);
  result.not_imported = std::move(not_imported);
  logger().info(fmt::format("import: {} file(s), {} parsed, {} new, {} already present",
                            files.size(), result.parsed, result.inserted, result.skipped));
  for (const SkippedHands::Entry& e : result.not_imported.entries())
    logger().info(fmt::format("import: {} hand(s) not imported: {}", e.second, e.first));
  return result;
}

}  // namespace feltwise

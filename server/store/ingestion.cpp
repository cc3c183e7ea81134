// ingestion: stores hands through a fresh store per call and tells the subscribers in order.
#include "store/ingestion.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "base/paths.h"
#include "hand/parser.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

const Logger& logger() { return get_logger("ingestion"); }



// The files `path` contributes to an import: itself when it is a file, its top-level ".txt"
// files sorted by name when it is a folder, nothing when it names nothing.
void collect_files(const fs::path& path, std::vector<fs::path>& out) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return;
  if (!fs::is_directory(status)) {
    out.push_back(path);
    return;
  }
  std::vector<fs::path> found;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    if (!entry.filename().string().ends_with(".txt")) continue;
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) found.push_back(entry);
  }
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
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
  const std::vector<Hand> hands = parse_files(files);
  return ingest_hands(hands);
}

}  // namespace feltwise

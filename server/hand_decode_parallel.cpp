// ParallelHandDecoder: batches of blobs decoded on worker threads, put back in order.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "hand_codec.h"

namespace feltwise {

struct ParallelHandDecoder::Impl {
  // Rows per batch: large enough that handing a batch over costs little, small enough that
  // the copied blobs waiting for a worker stay a few megabytes.
  static constexpr size_t kBatchRows = 1024;
  // Batches waiting beyond this make the adding thread decode one itself.
  static constexpr size_t kMaxWaiting = 4;

  struct Batch {
    std::string ids, blobs;
    std::vector<uint32_t> id_ends, blob_ends;
    std::vector<Hand> hands;
    bool failed = false;
    std::string error, error_id;
  };

  std::deque<Batch> batches;  // in add order; addresses stay put
  Batch* filling = nullptr;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Batch*> waiting;  // guarded by mu
  bool closed = false;         // guarded by mu: no more batches will come
  bool aborted = false;        // guarded by mu: drop what is left
  std::vector<std::thread> workers;
  HandDecoder own_decoder;  // the adding thread's

  static void decode(Batch& b, HandDecoder& decoder) {
    const size_t n = b.blob_ends.size();
    b.hands.reserve(n);
    uint32_t blob_start = 0, id_start = 0;
    for (size_t i = 0; i < n; ++i) {
      const std::string_view blob(b.blobs.data() + blob_start, b.blob_ends[i] - blob_start);
      try {
        b.hands.push_back(decoder.decode(blob));
      } catch (const HandDecodeError& e) {
        b.failed = true;
        b.error = e.what();
        b.error_id.assign(b.ids, id_start, b.id_ends[i] - id_start);
        break;
      }
      blob_start = b.blob_ends[i];
      id_start = b.id_ends[i];
    }
    std::string().swap(b.blobs);  // the copies are no longer needed
  }

  // The next waiting batch, or nullptr once closed and drained (or aborted).
  Batch* next(bool wait) {
    std::unique_lock<std::mutex> lock(mu);
    if (wait) cv.wait(lock, [&] { return !waiting.empty() || closed || aborted; });
    if (aborted || waiting.empty()) return nullptr;
    Batch* b = waiting.front();
    waiting.pop_front();
    return b;
  }

  void work() {
    HandDecoder decoder;
    while (Batch* b = next(true)) decode(*b, decoder);
  }

  void submit() {
    if (filling == nullptr) return;
    size_t depth;
    {
      std::lock_guard<std::mutex> lock(mu);
      waiting.push_back(filling);
      depth = waiting.size();
    }
    filling = nullptr;
    if (workers.empty()) return;
    cv.notify_one();
    if (depth > kMaxWaiting) {
      if (Batch* b = next(false)) decode(*b, own_decoder);
    }
  }
};

ParallelHandDecoder::ParallelHandDecoder(unsigned workers) : impl_(std::make_unique<Impl>()) {
  for (unsigned i = 0; i < workers; ++i) impl_->workers.emplace_back([this] { impl_->work(); });
}

ParallelHandDecoder::~ParallelHandDecoder() {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->aborted = true;
  }
  impl_->cv.notify_all();
  for (std::thread& t : impl_->workers)
    if (t.joinable()) t.join();
}

void ParallelHandDecoder::add(std::string_view hand_id, std::string_view blob) {
  Impl& m = *impl_;
  if (m.filling != nullptr && m.filling->blob_ends.size() >= Impl::kBatchRows) m.submit();
  if (m.filling == nullptr) m.filling = &m.batches.emplace_back();
  Impl::Batch& b = *m.filling;
  b.ids.append(hand_id);
  b.id_ends.push_back(static_cast<uint32_t>(b.ids.size()));
  b.blobs.append(blob);
  b.blob_ends.push_back(static_cast<uint32_t>(b.blobs.size()));
}

std::vector<Hand> ParallelHandDecoder::finish() {
  Impl& m = *impl_;
  m.submit();
  {
    std::lock_guard<std::mutex> lock(m.mu);
    m.closed = true;
  }
  m.cv.notify_all();
  while (Impl::Batch* b = m.next(false)) Impl::decode(*b, m.own_decoder);
  for (std::thread& t : m.workers) t.join();
  m.workers.clear();

  size_t total = 0;
  for (const Impl::Batch& b : m.batches) {
    if (b.failed) throw HandDecodeError(b.error, b.error_id);
    total += b.hands.size();
  }
  std::vector<Hand> out;
  out.reserve(total);
  for (Impl::Batch& b : m.batches) {
    for (Hand& h : b.hands) out.push_back(std::move(h));
    std::vector<Hand>().swap(b.hands);
  }
  return out;
}

}  // namespace feltwise

/*
 * Keeps the process-wide table behind Name, which maps each distinct text to a 32-bit id. Texts
 * are copied into storage that never moves: small ones go into 64 KiB chunks, and large ones get
 * their own buffers. Their entries sit in fixed blocks of 16384 entries, published through atomic
 * pointers, so str reads an entry without the mutex, while intern, find, size and bytes take it.
 * Name::intern first tries a per-thread direct-mapped cache and goes to the locked table only on a
 * miss. Id 0 is always the empty text.
 */
#include "base/names.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace feltwise {
namespace {

// Points into chunk or big-buffer storage owned by the table; size is the byte length, so texts
// may hold zero bytes.
struct Entry {
  const char* data;
  uint32_t size;
};

// 14 bits give blocks of 16384 entries, and 65536 blocks cap the table at 2^30 ids.
constexpr uint32_t kBlockBits = 14;
constexpr uint32_t kBlockSize = 1u << kBlockBits;
constexpr uint32_t kMaxBlocks = 1u << 16;
constexpr size_t kChunkBytes = 64 * 1024;

// The table: entries in fixed blocks that never move, so `str` reads them without a lock.
class Table {
 public:
  // Id 0 is the empty text, both as an entry and in the index, so a default Name reads as "" and
  // interning "" directly also yields 0.
  Table() {
    Entry* first = add_block(0);
    first[0] = Entry{"", 0};
    count_ = 1;
    index_.emplace(std::string_view(), 0);
  }

  // The high bits pick the block and the low 14 bits the slot: id 20000 is block 1, slot 3616.
  // There is no bounds check, so the id must have come from this table.
  std::string_view get(uint32_t id) const {
    const Entry* block = blocks_[id >> kBlockBits].load(std::memory_order_acquire);
    const Entry& e = block[id & (kBlockSize - 1)];
    return {e.data, e.size};
  }

  // An existing text keeps its id. A new one takes the next id, and a fresh block is made whenever
  // that id is a multiple of 16384. The index key views the stored copy, not the caller's bytes,
  // so it stays valid after the caller's buffer goes.
  uint32_t intern(std::string_view text) {
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = index_.find(text); it != index_.end()) return it->second;
    const uint32_t id = count_;
    if ((id >> kBlockBits) >= kMaxBlocks) std::abort();  // 2^30 distinct texts: out of ids
    if ((id & (kBlockSize - 1)) == 0) add_block(id >> kBlockBits);
    const char* stored = store_bytes(text);
    Entry* block = blocks_[id >> kBlockBits].load(std::memory_order_relaxed);
    block[id & (kBlockSize - 1)] = Entry{stored, static_cast<uint32_t>(text.size())};
    count_ = id + 1;
    bytes_ += text.size();
    index_.emplace(std::string_view(stored, text.size()), id);
    return id;
  }

  std::optional<uint32_t> find(std::string_view text) {
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = index_.find(text); it != index_.end()) return it->second;
    return std::nullopt;
  }

  size_t size() {
    std::lock_guard<std::mutex> lock(mu_);
    return count_;
  }
  size_t bytes() {
    std::lock_guard<std::mutex> lock(mu_);
    return bytes_;
  }

 private:
  // owned_blocks_ owns the memory. The release store pairs with the acquire load in get, so a
  // reader that sees the pointer sees an allocated block.
  Entry* add_block(uint32_t index) {
    owned_blocks_.push_back(std::make_unique<Entry[]>(kBlockSize));
    Entry* block = owned_blocks_.back().get();
    blocks_[index].store(block, std::memory_order_release);
    return block;
  }

  // Texts over 16384 bytes (a quarter chunk) get their own buffer. Others are bump-allocated, and
  // when the current chunk cannot hold the text, its remainder is abandoned: with 100 bytes left,
  // a 200-byte text starts a new chunk.
  const char* store_bytes(std::string_view text) {
    if (text.size() > kChunkBytes / 4) {
      big_.push_back(std::make_unique<char[]>(text.size()));
      std::memcpy(big_.back().get(), text.data(), text.size());
      return big_.back().get();
    }
    if (chunk_left_ < text.size()) {
      chunks_.push_back(std::make_unique<char[]>(kChunkBytes));
      chunk_pos_ = chunks_.back().get();
      chunk_left_ = kChunkBytes;
    }
    char* out = chunk_pos_;
    std::memcpy(out, text.data(), text.size());
    chunk_pos_ += text.size();
    chunk_left_ -= text.size();
    return out;
  }

  // 65536 atomic pointers, all null until add_block fills one.
  std::atomic<Entry*> blocks_[kMaxBlocks] = {};
  std::mutex mu_;
  uint32_t count_ = 0;
  size_t bytes_ = 0;
  std::unordered_map<std::string_view, uint32_t> index_;
  std::vector<std::unique_ptr<Entry[]>> owned_blocks_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<std::unique_ptr<char[]>> big_;
  char* chunk_pos_ = nullptr;
  size_t chunk_left_ = 0;
};

Table& table() {
  // Never destroyed: Names may be read by threads that outlive static destruction.
  alignas(Table) static unsigned char storage[sizeof(Table)];
  static Table* t = ::new (storage) Table();
  return *t;
}

// A small per-thread cache in front of the locked table: most lookups are names seen moments ago.
struct CacheSlot {
  // An id of 0 marks a slot never filled, since the empty text never reaches the cache.
  size_t hash = 0;
  uint32_t id = 0;
};
// A power of two, so the hash is reduced with a mask.
constexpr size_t kCacheSlots = 4096;
thread_local CacheSlot t_cache[kCacheSlots];

// A cheap hash for the per-thread cache (names are short); the table itself uses std::hash.
size_t quick_hash(std::string_view text) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t tail = 0;
  // The last 0 to 7 bytes are copied into a zeroed word, so any length is read without going past
  // the text.
  std::memcpy(&tail, text.data() + i, text.size() - i);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace

Name Name::intern(std::string_view text) {
  if (text.empty()) return Name();
  const size_t hash = quick_hash(text);
  CacheSlot& slot = t_cache[hash & (kCacheSlots - 1)];
  Table& t = table();
  // A hit needs the same hash and the same stored text. On a collision the lookup falls through to
  // the table, and the slot is overwritten with the newer text.
  if (slot.id != 0 && slot.hash == hash && t.get(slot.id) == text) return Name(slot.id);
  const uint32_t id = t.intern(text);
  slot = CacheSlot{hash, id};
  return Name(id);
}

std::optional<Name> Name::find(std::string_view text) {
  // Goes straight to the locked table, skipping the cache, so it never adds an entry.
  if (auto id = table().find(text)) return Name(*id);
  return std::nullopt;
}

std::string_view Name::str() const { return table().get(id_); }

size_t Name::table_size() { return table().size(); }
size_t Name::table_bytes() { return table().bytes(); }

}  // namespace feltwise

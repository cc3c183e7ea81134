// hud_core: the live per-table state behind the HUD (see live/hud_core.h).
#include "live/hud_core.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <unordered_set>

#include "base/utf8.h"
#include "hand/hand_list.h"
#include "hand/parser.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kSummaryMarker = "*** SUMMARY ***";

// Whether `text` begins with one of the two hand-start prefixes.
bool starts_hand(std::string_view text) {
  return std::any_of(std::begin(kHandStartPrefixes), std::end(kHandStartPrefixes),
                     [&](std::string_view prefix) { return text.starts_with(prefix); });
}

// `text` without the byte-order marks it begins with.
std::string_view without_boms(std::string_view text) {
  while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

// The last at most `max` bytes of valid UTF-8 `text`, beginning at the first line start (after
// a line feed) inside that window, or at a character boundary when the window holds none.
std::string_view bounded_tail(std::string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t start = text.size() - max;
  const size_t lf = text.find('\n', start - 1);
  if (lf != std::string_view::npos) return text.substr(lf + 1);
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return text.substr(start);
}

// The bytes of `path` from `offset` to `size` (fewer if the file shrank meanwhile). Throws
// std::filesystem::filesystem_error when the file cannot be opened.
std::string read_range(const fs::path& path, int64_t offset, uintmax_t size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw fs::filesystem_error("cannot open hand-history file", path,
                               std::error_code(errno ? errno : EIO, std::generic_category()));
  }
  in.seekg(offset);
  std::string bytes(static_cast<size_t>(size - static_cast<uintmax_t>(offset)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

}  // namespace

std::vector<LiveHand> TableState::all_hands() const {
  std::vector<LiveHand> out;
  std::unordered_map<std::string_view, size_t> index;  // hand id → its place in `out`
  for (const std::string& player : player_order) {
    const auto it = seats.find(player);
    if (it == seats.end()) continue;
    for (const LiveHand& hand : it->second) {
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

HudCore::HudCore(std::string hero, Clock clock) : hero_(std::move(hero)), clock_(std::move(clock)) {}

double HudCore::now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int HudCore::feed(std::string_view text, std::optional<std::string> key) {
  Pending& buffer = pending_[key ? *key : std::string()];
  buffer.last_fed = now();
  std::string storage;
  const std::string_view chunk = utf8::valid_view(text, storage);
  std::string joined;
  joined.reserve(buffer.text.size() + chunk.size());
  joined.append(buffer.text).append(chunk);
  const std::string_view all = without_boms(joined);

  std::vector<std::string_view> blocks = split_hand_blocks(all);
  if (!blocks.empty() && !starts_hand(blocks.front())) blocks.erase(blocks.begin());
  if (blocks.empty()) {
    // No hand start yet: hold the text (its end may be the beginning of one), bounded.
    buffer.text.assign(bounded_tail(all, kMaxPendingBytes));
    return 0;
  }
  int fresh = 0;
  for (size_t i = 0; i + 1 < blocks.size(); ++i) fresh += ingest_block(blocks[i]);
  // The last hand may still grow: ingest it once it has its summary, and keep it pending so
  // that its complete form replaces this one when the next hand starts.
  const std::string_view last = blocks.back();
  if (last.find(kSummaryMarker) != std::string_view::npos) fresh += ingest_block(last);
  buffer.text.assign(last);
  return fresh;
}

int HudCore::poll(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return 0;
  if (ec) throw fs::filesystem_error("cannot inspect hand-history file", path, ec);
  const uintmax_t size = fs::file_size(path);

  const std::string key = path.string();
  FileState& file = files_[key];
  if (size < static_cast<uintmax_t>(file.offset)) {  // truncated or replaced: read it again
    file.offset = 0;
    file.held_bytes.clear();
    pending_.erase(key);
  }
  if (size == static_cast<uintmax_t>(file.offset)) return 0;
  std::string raw = read_range(path, file.offset, size);
  if (raw.empty()) return 0;
  file.offset += static_cast<int64_t>(raw.size());
  file.last_read = now();

  // Decode all but a character the read cut in two; its bytes wait for the next read.
  raw.insert(0, file.held_bytes);
  const size_t cut = utf8::incomplete_char_length(raw);
  file.held_bytes.assign(raw, raw.size() - cut, cut);
  raw.resize(raw.size() - cut);
  if (raw.empty()) return 0;
  return feed(raw, key);
}

int HudCore::ingest_block(std::string_view block) {
  std::optional<Hand> parsed = parse_hand(block);
  if (!parsed) return 0;
  const LiveHand hand = std::make_shared<const Hand>(std::move(*parsed));
  const auto [seen, fresh] = seen_ids_.try_emplace(std::string(hand->hand_id()), hand->table());
  if (!fresh) seen->second = hand->table();
  if (hero_.empty() && !hand->hero().empty()) hero_ = hand->hero().str();

  TableState& table = table_for(hand->table().str());
  table.last_polled = now();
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
    const auto [entry, new_player] = table.seats.try_emplace(player);
    if (new_player) table.player_order.push_back(player);
    std::vector<LiveHand>& list = entry->second;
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
    list.push_back(hand);
  }
  return fresh ? 1 : 0;
}

TableState& HudCore::table_for(std::string_view name) {
  if (const auto it = by_name_.find(name); it != by_name_.end()) return *it->second;
  auto table = std::make_unique<TableState>();
  table->table = std::string(name);
  TableState& ref = *table;
  tables_.push_back(std::move(table));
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
  const double cutoff = now() - max_age_seconds;
  std::vector<std::string> names;
  for (const auto& t : tables_) {
    if (t->last_polled >= cutoff) names.push_back(t->table);
  }
  return names;
}

std::map<std::string, PlayerStats> HudCore::table_state(std::string_view table) const {
  std::map<std::string, PlayerStats> out;
  const TableState* t = find_table(table);
  if (t == nullptr) return out;
  std::vector<const Hand*> refs;
  for (const std::string& player : t->last_players) {
    const auto it = t->seats.find(player);
    if (it == t->seats.end() || it->second.empty() || out.contains(player)) continue;
    refs.clear();
    for (const LiveHand& h : it->second) refs.push_back(h.get());
    out.emplace(player, compute_player_stats(refs, player));
  }
  return out;
}

Seating HudCore::table_seating(std::string_view table) const {
  const TableState* t = find_table(table);
  return t == nullptr ? Seating{} : t->last_seating;
}

std::vector<LiveHand> HudCore::live_hands_for(std::string_view table, std::string_view player) const {
  const TableState* t = find_table(table);
  if (t == nullptr) return {};
  const auto it = t->seats.find(std::string(player));
  return it == t->seats.end() ? std::vector<LiveHand>{} : it->second;
}

int32_t HudCore::table_button(std::string_view table) const {
  const TableState* t = find_table(table);
  return t == nullptr ? 0 : t->last_button;
}

int32_t HudCore::table_max_seats(std::string_view table) const {
  const TableState* t = find_table(table);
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
    dropped.insert(Name::intern(t->table).id());
    by_name_.erase(t->table);
    return true;
  });
  if (!dropped.empty()) {
    std::erase_if(seen_ids_, [&](const auto& entry) { return dropped.contains(entry.second.id()); });
  }
  // Idle files keep their offsets, so their old hands are not read again.
  for (auto& [key, file] : files_) {
    if (file.last_read >= cutoff) continue;
    file.held_bytes = std::string();
    pending_.erase(key);
  }
  std::erase_if(pending_, [&](const auto& entry) { return entry.second.last_fed < cutoff; });
  return dropped.size();
}

size_t HudCore::pending_bytes() const {
  size_t n = 0;
  for (const auto& [key, buffer] : pending_) n += buffer.text.size();
  for (const auto& [key, file] : files_) n += file.held_bytes.size();
  return n;
}

}  // namespace feltwise

// file_cursor: bounded reads of a growing file, the rule for a file that changed under the
// reader, and the bound of the pending text (see live/file_cursor.h).
#include "live/file_cursor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>

#include "base/utf8.h"
#include "hand/parser.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

// Wraps an errno value as std::filesystem::filesystem_error with the generic category, the one
// exception type read() lets out.
[[noreturn]] void throw_file_error(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Seconds and nanoseconds as one count, e.g. 2 s and 5 ns give 2000000005; macOS names the field
// st_mtimespec.
int64_t mtime_ns(const struct stat& info) {
#if defined(__APPLE__)
  const struct timespec& t = info.st_mtimespec;
#else
  const struct timespec& t = info.st_mtim;
#endif
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Only compared with fingerprints computed by this process, so equal hashes are taken as equal
// bytes.
size_t fingerprint(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

// Closes a descriptor when it goes out of scope.
struct OpenFile {
  int fd;
  // Closes on every exit from read(), including the throws after open.
  ~OpenFile() { ::close(fd); }
};

// The bytes of `fd` from `offset`, at most `length` of them (fewer when the file ends first).
std::string read_at(const OpenFile& file, uint64_t offset, uint64_t length, const fs::path& path) {
  // pread may return fewer bytes than asked, so it loops; EINTR is retried and 0 means end of
  // file. With length 100 and 60 bytes left, the result holds 60.
  std::string out(length, '\0');
  size_t done = 0;
  while (done < length) {
    const ssize_t n =
        ::pread(file.fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_file_error("cannot read hand-history file", path, errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return out;
}

}  // namespace

FileCursor::FileCursor(CursorLimits limits) : limits_(limits) {}

CursorPiece FileCursor::read(const fs::path& path) const {
  CursorPiece piece;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // ENOTDIR covers a path whose parent is a plain file; both give a piece with found false.
    if (errno == ENOENT || errno == ENOTDIR) return piece;
    throw_file_error("cannot inspect hand-history file", path, errno);
  }
  const auto same_file = [&] {
    return at_.identified && info.st_dev == at_.device && info.st_ino == at_.inode;
  };
  piece.found = true;
  piece.at_end = true;
  piece.next_ = at_;
  // Unchanged identity, size and mtime: the piece is the pending text alone with new_text() empty,
  // and the file is never opened.
  if (same_file() && static_cast<uint64_t>(info.st_size) == at_.offset &&
      mtime_ns(info) == at_.mtime_ns) {
    piece.text = pending_;
    piece.new_text_at = pending_.size();
    return piece;
  }

  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The file may vanish between stat and open.
    if (errno == ENOENT) return CursorPiece{};
    throw_file_error("cannot open hand-history file", path, errno);
  }
  const OpenFile file{fd};
  // Identity and size now come from the open descriptor, so they describe the file actually read.
  if (::fstat(fd, &info) != 0) throw_file_error("cannot inspect hand-history file", path, errno);
  const auto size = static_cast<uint64_t>(info.st_size);

  // The bytes before the offset are read with the new ones and must match the fingerprint.
  bool restart = (at_.identified && !same_file()) || size < at_.offset;
  size_t window = 0;
  std::string bytes;
  if (!restart) {
    // The window is re-read in the same pread as the new bytes: offset 1000 gives window 1000 from
    // byte 0; offset 10000 gives window 4096 from byte 5904.
    window = static_cast<size_t>(std::min<uint64_t>(at_.offset, kFingerprintBytes));
    const uint64_t from = at_.offset - window;
    bytes = read_at(file, from, std::min<uint64_t>(size, at_.offset + limits_.piece_bytes) - from,
                    path);
    const std::string_view before = std::string_view(bytes).substr(0, window);
    // A short read means the file shrank after fstat; a hash mismatch means it was rewritten in
    // place.
    restart = bytes.size() < window || (window > 0 && fingerprint(before) != at_.fingerprint);
  }
  if (restart) {
    piece.next_ = FilePosition{};
    window = 0;
    // next_ is reset, so offset, held bytes and BOM state start fresh.
    bytes = read_at(file, 0, std::min<uint64_t>(size, limits_.piece_bytes), path);
  }
  // A first read of a new cursor is not reported as a restart.
  piece.restarted = restart && (at_.offset > 0 || !pending_.empty());

  FilePosition& next = piece.next_;
  next.identified = true;
  next.device = info.st_dev;
  next.inode = info.st_ino;
  next.mtime_ns = mtime_ns(info);
  const std::string_view fresh = std::string_view(bytes).substr(window);
  next.offset += fresh.size();
  const auto kept = static_cast<size_t>(std::min<uint64_t>(next.offset, kFingerprintBytes));
  // bytes always holds at least kept bytes: window plus fresh covers min(offset, 4096). The span
  // includes held bytes, matching what the next read compares.
  next.fingerprint = fingerprint(std::string_view(bytes).substr(bytes.size() - kept));
  piece.new_bytes = static_cast<int64_t>(fresh.size());
  piece.at_end = next.offset >= size;

  // Decode all but a character the read cut in two; its bytes wait for the next read.
  std::string raw = next.held;
  raw.append(fresh);
  // A 3-byte character with 2 bytes read gives cut 2: those bytes go to held and the offset
  // already counts them.
  const size_t cut = utf8::incomplete_char_length(raw);
  next.held.assign(raw, raw.size() - cut, cut);
  raw.resize(raw.size() - cut);
  std::string storage;
  // storage may own the decoded text, so it must outlive `text` until the append below.
  std::string_view text = utf8::history_view(raw, storage);
  // BOMs are stripped until a non-BOM character appears, so a piece of BOMs alone leaves stripping
  // on.
  if (!next.text_started) {
    text = without_boms(text);
    next.text_started = !text.empty();
  }

  if (!restart) piece.text = pending_;
  piece.new_text_at = piece.text.size();
  piece.text.append(text);
  return piece;
}

void FileCursor::consume(const CursorPiece& piece, std::string_view pending) {
  if (!piece.found) return;
  std::string kept(bounded_pending(pending, limits_));  // `pending` may lie in pending_
  // piece must be this cursor's latest read, else the offset jumps to another position.
  at_ = piece.next_;
  pending_ = std::move(kept);
}

void FileCursor::forget_pending() {
  pending_ = std::string();
  at_.held = std::string();
}

std::string_view bounded_pending(std::string_view pending, const CursorLimits& limits) {
  if (pending.size() <= limits.max_pending_bytes) return pending;
  if (is_hand_start(pending) && pending.size() <= limits.max_hand_bytes) return pending;
  size_t start = pending.size() - limits.max_pending_bytes;
  // Searching from start-1 lets a line feed just before the window keep it whole. With limit 10
  // and size 25, start is 15; a line feed at 20 gives the text from 21.
  const size_t lf = pending.find('\n', start - 1);
  if (lf != std::string_view::npos) return pending.substr(lf + 1);
  const auto continues_character = [&](size_t i) {
    return (static_cast<unsigned char>(pending[i]) & 0xC0) == 0x80;
  };
  while (start < pending.size() && continues_character(start)) ++start;
  return pending.substr(start);
}

bool HandBlocks::last_has_summary() const {
  return last.find(kSummaryMarker) != std::string_view::npos;
}

HandBlocks hand_blocks(std::string_view text) {
  std::vector<std::string_view> blocks = split_hand_blocks(text);
  // Drops text before the first hand start; the last block is kept apart because it may still
  // grow.
  if (!blocks.empty() && !is_hand_start(blocks.front())) blocks.erase(blocks.begin());
  HandBlocks out;
  if (blocks.empty()) return out;
  out.last = blocks.back();
  blocks.pop_back();
  out.done = std::move(blocks);
  return out;
}

}  // namespace feltwise

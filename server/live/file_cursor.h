// file_cursor: reads one growing hand-history file in bounded pieces from where the last read
// stopped, and keeps the text its reader has not finished with. The folder watcher and the
// live HUD both read files through it.
//
// A FileCursor follows one file by its path. It holds the bytes consumed (the offset), the
// identity (device and inode) and modification time of the file they came from, a fingerprint
// of the last kFingerprintBytes consumed, the raw bytes of a UTF-8 character that the last read
// cut in two, and the pending text: a hand that may still grow, an unfinished line. Reading
// takes two steps: read() takes the next piece (the pending text, then at most piece_bytes new
// bytes decoded) and changes nothing; consume() makes the piece read and keeps the reader's new
// pending text. A reader that fails in between (its hands could not be stored) gets the same
// piece again from the next read().
//
// Decoding: ill-formed bytes become U+FFFD; the bytes of a character that a read cut in two
// wait for the rest of it; byte-order marks at the start of the file are removed.
//
// One rule for a file that is no longer the one read before: truncated (shorter than the
// offset), replaced (another device or inode) or rewritten in place (the bytes before the
// offset differ from the fingerprint). It is read again from byte 0 with empty pending text,
// and the piece says so. A file whose identity, size and modification time are unchanged costs
// one stat; a changed one costs the re-reading of at most kFingerprintBytes before the offset.
//
// The pending text is bounded (bounded_pending): a hand in progress is never cut, and is kept
// whole while it holds at most max_hand_bytes (no hand the client writes comes near); any other
// pending text keeps only its last max_pending_bytes, cut at a line start. With reads of
// bounded size, a huge file without line breaks costs bounded memory.
//
// Threading: none; the owner of a cursor serialises the calls on it. The free functions are
// pure and thread-safe.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace feltwise {

// The bound of pending text that holds no hand in progress.
inline constexpr size_t kMaxPendingBytes = 256 * 1024;
// Bytes before the offset that are read again and compared to notice a rewrite in place.
inline constexpr size_t kFingerprintBytes = 4096;

// The sizes a cursor works within; the defaults are the production ones, tests take small ones.
struct CursorLimits {
  size_t piece_bytes = 4 * 1024 * 1024;         // the most new bytes one read takes
  size_t max_pending_bytes = kMaxPendingBytes;  // pending text holding no hand in progress
  size_t max_hand_bytes = 4 * 1024 * 1024;      // a hand in progress, kept whole up to this
};

// Where a cursor stands in its file; the cursor's own (readers use FileCursor's accessors).
struct FilePosition {
  uint64_t offset = 0;      // bytes consumed, `held` included
  bool identified = false;  // device, inode and mtime are those of the file read
  dev_t device = 0;
  ino_t inode = 0;
  int64_t mtime_ns = 0;
  size_t fingerprint = 0;     // hash of the last min(offset, kFingerprintBytes) bytes consumed
  std::string held;           // raw bytes of a character cut by the last read
  bool text_started = false;  // a character other than a byte-order mark has been decoded
};

// What one read() gave. Not consumed until it is passed to consume().
class CursorPiece {
 public:
  bool found = false;      // the file exists; when false nothing else is set
  bool restarted = false;  // read again from byte 0: truncated, replaced or rewritten
  bool at_end = false;     // the piece reaches the size the file had when it was read
  int64_t new_bytes = 0;   // bytes of the file the piece adds to the offset
  std::string text;        // the pending text (none after a restart), then the new text
  size_t new_text_at = 0;  // where the new text begins in `text`

  // The newly decoded text: `text` after the pending text.
  std::string_view new_text() const { return std::string_view(text).substr(new_text_at); }

 private:
  friend class FileCursor;
  FilePosition next_;  // where the cursor stands once the piece is consumed
};

class FileCursor {
 public:
  explicit FileCursor(CursorLimits limits = {});

  // The next piece of the file at `path`. A missing file gives found == false. Throws
  // std::filesystem::filesystem_error when an existing file cannot be inspected or read.
  CursorPiece read(const std::filesystem::path& path) const;
  // Makes `piece`, the latest read of this cursor, read: the offset moves past its bytes and
  // `pending` (what the reader still needs of piece.text, usually a suffix of it) is kept,
  // bounded by bounded_pending. A piece of a missing file changes nothing.
  void consume(const CursorPiece& piece, std::string_view pending);
  // Drops the pending text and the held bytes; the offset stays, so nothing is read again.
  void forget_pending();

  // Bytes consumed, the bytes of a cut character included.
  int64_t offset() const { return static_cast<int64_t>(at_.offset); }
  // The text kept by the latest consume (valid UTF-8).
  const std::string& pending() const { return pending_; }
  // The raw bytes of a character that the latest consumed read cut in two.
  const std::string& held_bytes() const { return at_.held; }

 private:
  CursorLimits limits_;
  FilePosition at_;
  std::string pending_;
};

// `pending` as far as it may be kept: whole when it is a hand in progress (it begins with a
// hand start) of at most limits.max_hand_bytes or when it holds at most
// limits.max_pending_bytes; else its last max_pending_bytes, beginning after the first line
// feed in that window, or at a character boundary when the window holds none. Valid UTF-8 in,
// a suffix of it out.
std::string_view bounded_pending(std::string_view pending, const CursorLimits& limits);

// The hands of a text whose last hand may still be growing, as blocks (split_hand_blocks
// without the text before the first hand start).
struct HandBlocks {
  std::vector<std::string_view> done;  // the blocks that another hand follows
  std::string_view last;               // the last hand block; empty when the text holds none

  // Whether the last block has reached its summary.
  bool last_has_summary() const;
};

// The hand blocks of valid UTF-8 `text`.
HandBlocks hand_blocks(std::string_view text);

}  // namespace feltwise

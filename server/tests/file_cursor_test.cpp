// Tests of the file cursor on real files in a temporary folder: what successive reads deliver
// as a file grows, is cut inside characters, begins with byte-order marks, holds bytes that are
// not UTF-8, is truncated, replaced by rename or rewritten in place, and is read in small
// pieces; that a piece is not consumed until consume(); and the bound of the pending text.
#include "live/file_cursor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tailing_cases.h"
#include "temp_folder.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHand = "PokerStars Hand #1: Hold'em No Limit ($0.05/$0.10 USD)\n";

// A temporary folder holding the file the cursor reads.
class FileCursorTest : public ::testing::Test {
 protected:
  TempFolder temp_{"file_cursor_test"};
  fs::path dir_ = temp_.path();
  fs::path file_ = dir_ / "table.txt";
};

void write(const fs::path& path, std::string_view bytes, std::ios::openmode mode) {
  std::ofstream(path, std::ios::binary | mode) << bytes;
}

ino_t inode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

// What the reads after one change of the file delivered.
struct Delivered {
  std::string text;        // the new text of every piece, in order
  bool restarted = false;  // some piece was read from byte 0 again
  size_t pieces = 0;
  size_t largest_piece = 0;  // the most new bytes of one piece
};

// Reads and consumes pieces until one reaches the end of the file, keeping no pending text.
Delivered read_to_end(FileCursor& cursor, const fs::path& path) {
  Delivered out;
  for (;;) {
    const CursorPiece piece = cursor.read(path);
    EXPECT_TRUE(piece.found);
    out.text.append(piece.new_text());
    out.restarted = out.restarted || piece.restarted;
    ++out.pieces;
    out.largest_piece = std::max(out.largest_piece, static_cast<size_t>(piece.new_bytes));
    cursor.consume(piece, "");
    if (piece.at_end || piece.new_bytes == 0) return out;
  }
}

TEST_F(FileCursorTest, ReadsDeliverTheTextOfEachChange) {
  enum class Change {
    APPEND,       // bytes added at the end
    TRUNCATE,     // the file cut to nothing, then the bytes written (same inode)
    RENAME_OVER,  // a new file with the bytes moved over it (another inode)
    REWRITE,      // the file rewritten in place with the bytes (same inode, `cat x > file`)
  };
  struct Step {
    Change change;
    std::string bytes;
    std::string want;      // the text the reads after the change deliver
    bool restart = false;  // whether they start the file again from byte 0
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t piece_bytes = CursorLimits{}.piece_bytes;
  };
  const std::string euro = "\xE2\x82\xAC";
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"appended text",
       {{Change::APPEND, "abc\n", "abc\n"},
        {Change::APPEND, "de", "de"},
        {Change::APPEND, "", ""}}},
      {"a character cut by a read waits for its rest",
       {{Change::APPEND, "x\xE2\x82", "x"}, {Change::APPEND, "\xAC y", euro + " y"}}},
      {"byte-order marks at the start are removed, later ones kept",
       {{Change::APPEND, "\xEF\xBB", ""},
        {Change::APPEND, "\xBF" + bom + "Hand\n", "Hand\n"},
        {Change::APPEND, bom, bom}}},
      {"bytes that are not UTF-8 become U+FFFD",
       {{Change::APPEND,
         "a\xFF"
         "b\xC3(",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD("}}},
      {"truncated and written shorter",
       {{Change::APPEND, "first hands\n", "first hands\n"},
        {Change::TRUNCATE, "new\n", "new\n", true}}},
      {"replaced by rename with a longer file",
       {{Change::APPEND, "one\ntwo\n", "one\ntwo\n"},
        {Change::RENAME_OVER, "three\nfour\nfive\n", "three\nfour\nfive\n", true}}},
      {"rewritten in place with longer content",
       {{Change::APPEND, "one\ntwo\n", "one\ntwo\n"},
        {Change::REWRITE, "three\nfour\nfive\n", "three\nfour\nfive\n", true},
        {Change::APPEND, "six\n", "six\n"}}},
      {"rewritten in place with the same start and more",
       {{Change::APPEND, "one\ntwo\n", "one\ntwo\n"},
        {Change::REWRITE, "one\ntwo\nthree\n", "three\n"}}},
      {"a cut character keeps its bytes until a rewrite",
       {{Change::APPEND, "ab\xE2\x82", "ab"}, {Change::REWRITE, "xyz uvw\n", "xyz uvw\n", true}}},
      {"small pieces cut inside a hand and inside characters",
       {{Change::APPEND, std::string(kHand) + "Seat 1: Zo\xC3\xAB " + euro + euro + "\n",
         std::string(kHand) + "Seat 1: Zo\xC3\xAB " + euro + euro + "\n"},
        {Change::RENAME_OVER, bom + std::string(kHand), std::string(kHand), true}},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    write(file_, "", std::ios::trunc);
    CursorLimits limits;
    limits.piece_bytes = c.piece_bytes;
    FileCursor cursor(limits);
    std::string content;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(i);
      const ino_t before = inode_of(file_);
      switch (step.change) {
        case Change::APPEND:
          write(file_, step.bytes, std::ios::app);
          content += step.bytes;
          break;
        case Change::TRUNCATE:
          fs::resize_file(file_, 0);
          write(file_, step.bytes, std::ios::app);
          content = step.bytes;
          break;
        case Change::RENAME_OVER:
          write(dir_ / "new.txt", step.bytes, std::ios::trunc);
          fs::rename(dir_ / "new.txt", file_);
          content = step.bytes;
          break;
        case Change::REWRITE:
          write(file_, step.bytes, std::ios::trunc);
          content = step.bytes;
          break;
      }
      EXPECT_EQ(inode_of(file_) != before, step.change == Change::RENAME_OVER);
      const Delivered got = read_to_end(cursor, file_);
      EXPECT_EQ(got.text, step.want);
      EXPECT_EQ(got.restarted, step.restart);
      EXPECT_LE(got.largest_piece, c.piece_bytes);
      EXPECT_EQ(cursor.offset(), static_cast<int64_t>(content.size()));
    }
  }
}

// A rewrite that keeps the size is noticed once the modification time says the file changed.
TEST_F(FileCursorTest, RewriteOfTheSameSizeIsNoticedByItsModificationTime) {
  write(file_, "hand one\n", std::ios::trunc);
  FileCursor cursor;
  EXPECT_EQ(read_to_end(cursor, file_).text, "hand one\n");
  const auto written = fs::last_write_time(file_);
  write(file_, "hand two\n", std::ios::trunc);
  fs::last_write_time(file_, written + std::chrono::seconds(1));
  const Delivered got = read_to_end(cursor, file_);
  EXPECT_TRUE(got.restarted);
  EXPECT_EQ(got.text, "hand two\n");
}

// read() changes nothing: a piece that is not consumed comes again, with the pending text that
// the last consume kept in front of it; after a restart the pending text is gone.
TEST_F(FileCursorTest, APieceIsReadAgainUntilItIsConsumed) {
  FileCursor cursor;
  EXPECT_FALSE(cursor.read(dir_ / "absent.txt").found);

  write(file_, "keep this\nnew", std::ios::trunc);
  CursorPiece piece = cursor.read(file_);
  cursor.consume(piece, piece.text.substr(piece.text.find("new")));
  EXPECT_EQ(cursor.pending(), "new");

  write(file_, " line\n", std::ios::app);
  const CursorPiece first = cursor.read(file_);
  const CursorPiece again = cursor.read(file_);
  EXPECT_EQ(first.text, "new line\n");
  EXPECT_EQ(first.new_text(), " line\n");
  EXPECT_EQ(again.text, first.text);
  EXPECT_EQ(again.new_bytes, first.new_bytes);
  EXPECT_EQ(cursor.offset(), 13);
  cursor.consume(again, "");
  EXPECT_EQ(cursor.offset(), 19);
  piece = cursor.read(file_);
  EXPECT_EQ(piece.new_bytes, 0);
  EXPECT_TRUE(piece.at_end);

  cursor.consume(piece, "pending");
  write(dir_ / "new.txt", "other\n", std::ios::trunc);
  fs::rename(dir_ / "new.txt", file_);
  piece = cursor.read(file_);
  EXPECT_TRUE(piece.restarted);
  EXPECT_EQ(piece.text, "other\n");
  EXPECT_EQ(piece.new_text_at, 0u);
}

// A file of a few megabytes without a line break, read in small pieces by a reader that keeps
// all it is given: the pending text stays within its bound, and a hand after it is found.
TEST_F(FileCursorTest, HugeFileWithoutLineBreaksCostsBoundedMemory) {
  const CursorLimits limits = small_limits();
  for (const char* start : kHugeLineStarts) {
    SCOPED_TRACE(start);
    write(file_, huge_line(start), std::ios::trunc);
    FileCursor cursor(limits);
    size_t largest_text = 0;
    for (;;) {
      const CursorPiece piece = cursor.read(file_);
      largest_text = std::max(largest_text, piece.text.size());
      cursor.consume(piece, piece.text);
      EXPECT_LE(cursor.pending().size(), limits.max_hand_bytes);
      if (piece.at_end) break;
    }
    EXPECT_LE(largest_text, limits.max_hand_bytes + limits.piece_bytes);
    EXPECT_LE(cursor.pending().size(), limits.max_pending_bytes);

    write(file_, "\n" + std::string(kHand), std::ios::app);
    const CursorPiece piece = cursor.read(file_);
    EXPECT_NE(hand_blocks(piece.text).last.find(kHand), std::string_view::npos);
  }
}

TEST(BoundedPending, KeepsAHandInProgressWholeAndTheEndOfOtherText) {
  CursorLimits limits;
  limits.max_pending_bytes = 40;
  limits.max_hand_bytes = 100;
  const std::string hand = std::string(kHand) + "Seat 1: Alice\n";                     // 70 bytes
  const std::string lines = "line one\nline two\nline three\nline four\nline five\n";  // 49
  const std::string last_lines = "line two\nline three\nline four\nline five\n";       // 40
  auto euros = [](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += "\xE2\x82\xAC";
    return out;
  };
  struct Case {
    const char* name;
    std::string pending;
    std::string kept;
  };
  const Case cases[] = {
      {"short text", "line one\n", "line one\n"},
      {"a hand in progress", hand, hand},
      {"lines without a hand start: cut at a line start", lines, last_lines},
      {"one long line: cut at a character boundary", euros(15), euros(13)},
      {"a hand too long to be one: its end", hand + lines, last_lines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bounded_pending(c.pending, limits), c.kept);
  }
}

TEST(HandBlocks, SplitsDoneHandsFromTheOneThatMayStillGrow) {
  const std::string second = "PokerStars Zoom Hand #2: Hold'em\n*** SUMMARY ***\nTotal pot";
  const std::string text = "chatter before\n" + std::string(kHand) + second;
  const HandBlocks blocks = hand_blocks(text);
  EXPECT_EQ(blocks.done, std::vector<std::string_view>{kHand});
  EXPECT_EQ(blocks.last, second);
  EXPECT_TRUE(blocks.last_has_summary());

  const HandBlocks none = hand_blocks("no hand here\nPokerStars Ha");
  EXPECT_TRUE(none.done.empty());
  EXPECT_TRUE(none.last.empty());
}

}  // namespace
}  // namespace feltwise

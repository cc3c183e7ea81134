// parser: PokerStars cash-game hand-history text to Hand records.
//
// The parser owns the text's grammar: hand boundaries, line forms and amounts. It reads Hold'em
// and Omaha cash hands of every header generation ("PokerStars Hand #", "PokerStars Game #",
// Zoom and home-game starts, mixed-game headers) with amounts in dollars, euros or pounds. It is
// lenient inside a hand: lines that fit no form are skipped. A hand start gives no record, and
// is counted by its reason in a SkippedHands, when its header fits no form ("unreadable header",
// also logged as a warning "unparseable hand header: …"), its game is one the records cannot
// hold ("unsupported game: Razz Limit": games without a flop, 6+ Hold'em, Courchevel), its
// stakes carry neither a currency sign nor a currency word ("play money"), it says it was
// cancelled ("cancelled"), one of its amounts is not a decimal number ("malformed amount", also
// logged), a line before its summary begins like a seat line ("Seat 4…") but fits no seat form
// ("unreadable seat line", also logged: its player and his money would be lost), or, where a
// whole hand is asked for, it stops before its summary's total ("incomplete hand") or its chips
// do not add up ("totals do not add up", also logged). A whole hand's chips add up when what its
// players put in by the betting rules (hand/chips.h), less the bets given back, is what was
// collected from the pot plus the rake; a cash-out is paid beside the pot (and is no more than
// the pot holds), and the pot keeps the share a summary seat line says was "not awarded". An
// uncalled bet the text leaves unsaid is given back when the chips add up only with it; the
// summary's stated total is not asked, since some exports leave the rake out of it. Amounts may
// carry thousands separators ("$1,920.50"). Text that is not valid UTF-8 is decoded with U+FFFD in
// place of each ill-formed sequence, but for the Windows-1252 euro and pound bytes
// (utf8::history_view). A byte-order mark at the start of a line is not part of the line, so joined
// files split where each part began.
//
// Threading: all functions are pure apart from logging and may run concurrently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hand/model.h"

namespace feltwise {

// Hand starts of a text that gave no record, counted by reason, reasons in the order they
// first appeared.
class SkippedHands {
 public:
  using Entry = std::pair<std::string, int64_t>;

  // Counts `count` hands under `reason`.
  void add(std::string_view reason, int64_t count = 1);
  // Adds every count of `other`.
  void add(const SkippedHands& other);
  bool empty() const { return entries_.empty(); }
  // The number of hands of every reason.
  int64_t total() const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// The reasons of SkippedHands other than "unsupported game: <variant>".
inline constexpr std::string_view kSkipUnreadableHeader = "unreadable header";
inline constexpr std::string_view kSkipPlayMoney = "play money";
inline constexpr std::string_view kSkipCancelled = "cancelled";
inline constexpr std::string_view kSkipIncomplete = "incomplete hand";
inline constexpr std::string_view kSkipMalformedAmount = "malformed amount";
inline constexpr std::string_view kSkipUnreadableSeat = "unreadable seat line";
inline constexpr std::string_view kSkipTotalsDoNotAddUp = "totals do not add up";

// Hands found in a text that may end in the middle of a hand, the hand starts before the last
// that gave none, and the text to put in front of the next piece of the same file.
struct PartialParse {
  std::vector<Hand> hands;
  SkippedHands skipped;
  std::string tail;
};

// The texts a hand's first line begins with (after any byte-order marks).
inline constexpr std::string_view kHandStartPrefixes[] = {
    "PokerStars Hand #", "PokerStars Zoom Hand #", "PokerStars Game #",
    "PokerStars Home Game Hand #"};

// `text` without the byte-order marks (U+FEFF) at its start.
std::string_view without_boms(std::string_view text);

// Whether `line` begins, after any byte-order marks, with a hand-start prefix.
bool is_hand_start(std::string_view line);

// The marker line of a hand's summary section.
inline constexpr std::string_view kSummaryMarker = "*** SUMMARY ***";

// Tails of this many characters or more are never carried over.
inline constexpr size_t kMaxTailChars = 262144;

// Told, as a text is parsed, how many of its bytes have been parsed so far; called on the
// parsing thread.
using ParseProgress = std::function<void(size_t bytes_parsed)>;

// Reads the whole file (decoded with utf8::history_view), parses it with parse_text (which
// tells `progress` the bytes of the file parsed so far and counts in `skipped` the hands that
// gave no record) and logs "parsed N hands from NAME". Throws std::system_error with the OS
// error when the file cannot be read.
std::vector<Hand> parse_file(const std::filesystem::path& path, const ParseProgress& progress = {},
                             SkippedHands* skipped = nullptr);

// The hands of every file in turn (each through parse_file), concatenated in order.
std::vector<Hand> parse_files(std::span<const std::filesystem::path> paths,
                              SkippedHands* skipped = nullptr);

// The whole hands of `text`, in text order; every other hand start is counted in `skipped`
// when given (a hand without its summary as "incomplete hand", one whose chips do not add up as
// "totals do not add up"). `progress`, when given, is
// told after each hand block how many bytes of `text` come before the block's end (in
// proportion where ill-formed bytes were replaced), and text.size() last.
std::vector<Hand> parse_text(std::string_view text, const ParseProgress& progress = {},
                             SkippedHands* skipped = nullptr);

// The hands of a text whose last hand may still be growing: every whole hand of the blocks
// another hand follows (the others counted in `skipped`), plus the last block when it is a
// whole hand already, and that last block as the tail when it begins with a hand start and is
// shorter than kMaxTailChars characters.
PartialParse parse_text_partial(std::string_view text);

// One Hand from the text of one hand, or nothing when the text is not a hand or gives no
// record. Whether the hand reached its summary, and whether its chips add up, is not asked: the
// text may be a hand in progress.
std::optional<Hand> parse_hand(std::string_view block);

// One whole hand from the text of one hand block (valid UTF-8 or not): the hand when it has
// its summary with the pot's total and its chips add up; otherwise nothing, and a hand start
// that gave no record is counted in `skipped` when given ("incomplete hand" for one without its
// summary, "totals do not add up").
std::optional<Hand> parse_whole_hand(std::string_view block, SkippedHands* skipped);

// Cuts valid UTF-8 `text` into hand blocks the way parse_text does: a cut in front of every
// line that begins with a hand start (byte-order marks before it allowed), blank blocks
// dropped, the byte-order marks at the text's start removed. The text before the first hand
// start, when not blank, is a block of its own.
std::vector<std::string_view> split_hand_blocks(std::string_view text);

}  // namespace feltwise

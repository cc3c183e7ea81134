#include "stats/export.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/json_text.h"
#include "base/money.h"
#include "base/timestamps.h"
#include "hand/hand_json.h"
#include "hand/position.h"
#include "stats/currency.h"
#include "stats/ledger.h"
#include "stats/stats.h"

namespace feltwise {
namespace {

// Text gathered before it is handed to the sink, so that the sink sees large pieces.
constexpr size_t kFlushBytes = 64 * 1024;

// Collects text and passes it to the sink in pieces of about kFlushBytes. The rest is handed
// over by flush() at the end of the export, never by a destructor: a sink may throw (a client
// that has gone), and the export then ends with that exception, its unsent text dropped.
class Chunker {
 public:
  explicit Chunker(const TextSink& sink) : sink_(sink) { buf_.reserve(kFlushBytes + 4096); }
  Chunker(const Chunker&) = delete;
  Chunker& operator=(const Chunker&) = delete;

  std::string& buffer() { return buf_; }
  // Hands the text over once enough has gathered.
  void maybe_flush() {
    if (buf_.size() >= kFlushBytes) flush();
  }
  // Hands all the text gathered so far over.
  void flush() {
    if (buf_.empty()) return;
    sink_(buf_);
    buf_.clear();
  }

 private:
  const TextSink& sink_;
  std::string buf_;
};

// The first characters with which a spreadsheet reads a cell as a formula (or, for tab and
// CR, hides the one that follows); a text field beginning with one is written behind a '.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// A CSV row writer: fields separated by commas, the row ended by CR LF with end().
class CsvRow {
 public:
  explicit CsvRow(std::string& out) : out_(out) {}
  CsvRow(const CsvRow&) = delete;
  CsvRow& operator=(const CsvRow&) = delete;

  // Ends the row.
  void end() { out_ += "\r\n"; }

  // Text: behind a ' when it begins like a spreadsheet formula (kFormulaStarts), and in
  // double quotes (inner quotes doubled) only when it holds , " CR or LF.
  CsvRow& text(std::string_view v) {
    sep();
    const bool quoted = v.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) out_ += '"';
    if (!v.empty() && kFormulaStarts.find(v.front()) != std::string_view::npos) out_ += '\'';
    if (!quoted) {
      out_ += v;
      return *this;
    }
    for (char c : v) {
      if (c == '"') out_ += '"';
      out_ += c;
    }
    out_ += '"';
    return *this;
  }
  CsvRow& integer(int64_t v) {
    sep();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    return *this;
  }
  CsvRow& number(double v) {
    sep();
    out_ += format_float(v);
    return *this;
  }
  CsvRow& boolean(bool v) {
    sep();
    out_ += v ? "True" : "False";
    return *this;
  }

 private:
  void sep() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string& out_;
  bool first_ = true;
};

// A row of column names.
template <size_t N>
void header_row(std::string& out, const std::string_view (&names)[N]) {
  CsvRow row(out);
  for (std::string_view n : names) row.text(n);
  row.end();
}

constexpr std::string_view kHandColumns[] = {
    "hand_id",          "datetime_et",   "table",          "variant",     "sb_cents",
    "bb_cents",         "hero_position", "hero_net_cents", "hero_net_bb", "num_players",
    "went_to_showdown", "run_twice",     "currency"};

// The statistics table's columns, named by their keys: the record's first eleven fields with
// net_cents moved to the end.
constexpr const StatField* kStatColumns[] = {
    find_stat_field("player"),           find_stat_field("hands"),
    find_stat_field("vpip_pct"),         find_stat_field("pfr_pct"),
    find_stat_field("three_bet_pct"),    find_stat_field("cbet_flop_pct"),
    find_stat_field("fold_to_cbet_pct"), find_stat_field("aggression_factor"),
    find_stat_field("wtsd_pct"),         find_stat_field("wsd_pct"),
    find_stat_field("net_cents")};
static_assert(std::ranges::none_of(kStatColumns, [](const StatField* f) { return f == nullptr; }),
              "every column is a field of kStatFields");

void stat_header(std::string& out) {
  CsvRow row(out);
  for (const StatField* f : kStatColumns) row.text(f->key);
  row.end();
}

void stat_row(std::string& out, const PlayerStats& s) {
  CsvRow row(out);
  for (const StatField* f : kStatColumns) {
    if (f->text != nullptr)
      row.text(s.*f->text);
    else if (f->count != nullptr)
      row.integer(s.*f->count);
    else
      row.number(s.*f->value);
  }
  row.end();
}

// The Name of `hero` when given and ever seen; a name never interned is seated nowhere.
std::optional<Name> hero_name(std::string_view hero) {
  if (hero.empty()) return std::nullopt;
  return Name::find(hero);
}

}  // namespace

void export_hands_csv(HandList hands, std::string_view hero, const TextSink& sink) {
  Chunker out(sink);
  header_row(out.buffer(), kHandColumns);
  const std::optional<Name> name = hero_name(hero);
  for (const Hand* h : hands) {
    std::string_view position;
    int64_t net = 0;
    bool showdown = false;
    if (name && is_seated(*h, *name)) {
      position = position_of(*h, *name);
      net = net_cents(*h, *name);
    }
    if (name) showdown = contains(h->showdown_players(), *name);
    const double net_bb = h->bb_cents() == 0 ? 0.0 : round_half_even(in_big_blinds(net, *h), 2);
    CsvRow(out.buffer())
        .text(h->hand_id())
        .text(h->datetime_et())
        .text(h->table())
        .text(h->variant())
        .integer(h->sb_cents())
        .integer(h->bb_cents())
        .text(position)
        .integer(net)
        .number(net_bb)
        .integer(static_cast<int64_t>(h->seats().size()))
        .boolean(showdown)
        .boolean(h->run_twice())
        .text(h->currency())
        .end();
    out.maybe_flush();
  }
  out.flush();
}

void export_stats_csv(HandList hands, std::string_view hero, const TextSink& sink) {
  Chunker out(sink);
  stat_header(out.buffer());
  const MoneyScope money(money_currency(hands, hero));
  PlayerStats mine = compute_player_stats(hands, hero, money);
  mine.player += " (hero)";
  stat_row(out.buffer(), mine);
  for (const PlayerStats& s : opponent_stats(hands, hero, 1, money)) {
    stat_row(out.buffer(), s);
    out.maybe_flush();
  }
  out.flush();
}

void export_hands_json(HandList hands, const TextSink& sink) {
  Chunker out(sink);
  if (hands.empty()) {
    out.buffer() += "[]";
    out.flush();
    return;
  }
  // Each record is written at depth 0 and shifted one level in, which gives the text of the
  // whole array written at once: JSON strings hold no raw line feed, so every line feed of a
  // record's text is one of its own line breaks.
  std::string record;
  bool first = true;
  for (const Hand* h : hands) {
    record.clear();
    write_json(hand_record_json(*h), record, 2);
    std::string& b = out.buffer();
    b += first ? "[\n  " : ",\n  ";
    first = false;
    for (size_t at = 0; at < record.size();) {
      const size_t nl = record.find('\n', at);
      if (nl == std::string::npos) {
        b.append(record, at, std::string::npos);
        break;
      }
      b.append(record, at, nl + 1 - at);
      b += "  ";
      at = nl + 1;
    }
    out.maybe_flush();
  }
  out.buffer() += "\n]";
  out.flush();
}

ExportSummary export_summary(HandList hands, std::string_view hero,
                             std::chrono::system_clock::time_point now) {
  ExportSummary s;
  s.exported_at = iso_utc(now);
  s.hero = std::string(hero);
  s.total_hands = static_cast<int64_t>(hands.size());
  s.currency = money_currency(hands, hero);
  const MoneyScope money(s.currency);
  if (const std::optional<Name> name = hero_name(hero)) {
    for (const Hand* h : hands) {
      if (!is_seated(*h, *name)) continue;
      ++s.hero_hands;
      if (money.counts(*h)) s.total_net_cents += net_cents(*h, *name);
    }
  }
  s.total_net_dollars = round_half_even(static_cast<double>(s.total_net_cents) / 100.0, 2);
  return s;
}

nlohmann::ordered_json to_json(const ExportSummary& s) {
  return {{"exported_at", s.exported_at},
          {"hero", s.hero},
          {"total_hands", s.total_hands},
          {"hero_hands", s.hero_hands},
          {"total_net_cents", s.total_net_cents},
          {"total_net_dollars", s.total_net_dollars},
          {"currency", s.currency}};
}

}  // namespace feltwise

// Tests of importing the real PokerStars histories beside the repository: every Hold'em and
// Omaha cash hand of every currency and header generation is stored and its chips balance, every
// other hand start is explained by its reason, euro and old-header hands read field by field, and
// files joined with `cat` change no stored hand.
//
// What each hand start should give is read off the files with plain patterns, not the parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "corpus_hands.h"
#include "hand/hand_json.h"
#include "hand/parser.h"
#include "stats/ledger.h"
#include "store/ingestion.h"
#include "store/store.h"
#include "temp_folder.h"

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

const fs::path& kStars = kCorpusStars;

// One hand start of a file as its text describes it.
struct FoundHand {
  std::string id;
  std::string reason;  // "" when the hand must be stored, else why it must not be
  std::vector<std::string> lines;
};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The hand starts of a file's raw bytes, each with the reason the file's text gives for not
// storing it: the game (Hold'em and Omaha only, 6+ Hold'em excepted), stakes with neither a sign
// nor a currency word, a "Hand cancelled" line, no summary with its total.
std::vector<FoundHand> found_hands(const std::string& bytes) {
  static const std::regex start(R"(^PokerStars (?:Zoom Hand|Hand|Game|Home Game Hand) #(\d+):)");
  static const std::regex header(R"(^PokerStars [^#]*#\d+:\s+(?:\{[^}]*\}\s+)?(.*?) \((.*)\) - )");
  static const std::regex word(R"([0-9] [A-Za-z_]+$)");
  std::vector<FoundHand> hands;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    std::smatch m;
    if (std::regex_search(line, m, start)) {
      hands.push_back({m[1].str(), "", {}});
    }
    if (!hands.empty()) hands.back().lines.push_back(line);
  }
  for (FoundHand& h : hands) {
    std::string head = h.lines.front();
    for (size_t p; (p = head.find("\xC2\xA0")) != std::string::npos;) head.replace(p, 2, " ");
    std::smatch m;
    if (!std::regex_search(head, m, header)) {
      h.reason = "unreadable header";
      continue;
    }
    std::string variant = m[1].str(), stakes = m[2].str();
    if (const size_t comma = stakes.find(", "); comma != std::string::npos) {
      variant = stakes.substr(0, comma);  // a mixed game's round
      stakes = stakes.substr(comma + 2);
    }
    const bool holdem_or_omaha = contains(variant, "Hold'em") || contains(variant, "Omaha");
    const bool sign = contains(stakes, "$") || contains(stakes, "\xE2\x82\xAC") ||
                      contains(stakes, "\xC2\xA3") || contains(stakes, "\x80") ||
                      contains(stakes, "\xA3");
    const auto has_line = [&](std::string_view prefix) {
      return std::any_of(h.lines.begin(), h.lines.end(),
                         [&](const std::string& l) { return l.starts_with(prefix); });
    };
    if (!holdem_or_omaha || variant.starts_with("6+")) {
      h.reason = "unsupported game: " + variant;
    } else if (!sign && !std::regex_search(stakes, word)) {
      h.reason = "play money";
    } else if (has_line("Hand cancelled")) {
      h.reason = "cancelled";
    } else if (!has_line("*** SUMMARY ***") || !has_line("Total pot ")) {
      h.reason = "incomplete hand";
    }
  }
  return hands;
}

TEST(CorpusImport, EveryHoldemAndOmahaHandIsStoredAndEveryOtherExplained) {
  const std::vector<fs::path> files = corpus_files();
  ASSERT_GE(files.size(), 100u) << "corpus not found under " << kStars;
  SkippedHands expected_skipped;
  std::set<std::string> expected_ids;
  std::map<std::string, int64_t> by_family;  // hands skipped by kind of game, as a summary
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    std::vector<std::string> stored_ids;
    SkippedHands skipped_here;
    for (const FoundHand& h : found_hands(file_bytes(path))) {
      if (h.reason.empty()) {
        stored_ids.push_back(h.id);
        expected_ids.insert(h.id);
      } else {
        skipped_here.add(h.reason);
      }
    }
    SkippedHands skipped;
    std::vector<std::string> ids;
    for (const Hand& h : parse_file(path, {}, &skipped)) ids.emplace_back(h.hand_id());
    EXPECT_EQ(ids, stored_ids);
    EXPECT_EQ(skipped.entries(), skipped_here.entries());
    expected_skipped.add(skipped_here);
  }
  // The corpus as found: every draw, stud, razz and badugi hand among the unsupported games.
  for (const SkippedHands::Entry& e : expected_skipped.entries()) {
    for (std::string_view game : {"Draw", "Stud", "Razz", "Badugi", "Courchevel", "6+"})
      if (contains(e.first, game)) by_family[std::string(game)] += e.second;
  }
  EXPECT_EQ(
      by_family,
      (std::map<std::string, int64_t>{
          {"6+", 4}, {"Badugi", 4}, {"Courchevel", 3}, {"Draw", 60}, {"Razz", 9}, {"Stud", 22}}));

  // The same through an import into a database: one answer for the whole corpus.
  TempFolder dir("corpus_import_test");
  const fs::path db = dir.path() / "feltwise.db";
  Ingestion ingestion([&] { return open_store(db); });
  const std::vector<fs::path> roots = {kStars};
  const IngestResult result = ingestion.ingest_paths(roots);
  EXPECT_EQ(result.not_imported.entries(), expected_skipped.entries());
  EXPECT_EQ(open_store(db).count(), static_cast<int64_t>(expected_ids.size()));
  EXPECT_GE(expected_ids.size(), 310u);  // measured: 313 distinct hands
}

// The amount of a "($12.34)"-like group of a summary seat line after `word`, in cents; 0 if none.
int64_t summary_amount(std::string_view line, std::string_view word) {
  const size_t at = line.find(word);
  if (at == std::string_view::npos) return 0;
  size_t i = at + word.size();
  while (i < line.size() && !(line[i] >= '0' && line[i] <= '9')) ++i;
  int64_t whole = 0, cents = 0, digits = -1;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '.') {
      digits = 0;
    } else if (c == ',' && digits < 0) {
      continue;  // a thousands separator
    } else if (c >= '0' && c <= '9') {
      if (digits < 0) {
        whole = whole * 10 + (c - '0');
      } else if (digits < 2) {
        cents = cents * 10 + (c - '0');
        ++digits;
      }
    } else {
      break;
    }
  }
  if (digits == 1) cents *= 10;
  return whole * 100 + cents;
}

TEST(CorpusImport, StoredHandsBalance) {
  size_t checked = 0, cash_outs = 0, without_rake = 0;
  for (const fs::path& path : corpus_files()) {
    // Histories rewritten by Holdem Manager 1 state a total pot without the rake ("Total pot
    // $12.35 | Rake $0.65" for $13 put in) and no uncalled bet: the total is stored as written,
    // the bet is given back.
    const bool total_without_rake = contains(path.filename().string(), ".HM1.");
    const std::vector<FoundHand> found = found_hands(file_bytes(path));
    for (const Hand& h : parse_file(path)) {
      SCOPED_TRACE(path.filename().string() + " #" + std::string(h.hand_id()));
      ++checked;
      // What the players put in is the pot.
      std::vector<Name> players;
      const auto add = [&](Name p) {
        if (std::find(players.begin(), players.end(), p) == players.end()) players.push_back(p);
      };
      for (const Seat& s : h.seats()) add(s.player);
      for (const Action& a : h.actions()) add(a.player);
      for (const PlayerAmount& p : h.posts()) add(p.player);
      for (const PlayerAmount& p : h.antes()) add(p.player);
      int64_t put_in = 0, collected = 0;
      for (Name p : players) put_in += invested_cents(h, p);
      for (const PlayerAmount& p : h.collected_cents()) collected += p.cents;
      without_rake += total_without_rake;
      EXPECT_EQ(put_in, h.total_pot_cents() + (total_without_rake ? h.rake_cents() : 0));
      const auto it = std::find_if(found.begin(), found.end(),
                                   [&](const FoundHand& f) { return f.id == h.hand_id(); });
      ASSERT_NE(it, found.end());
      // Every seat line of the text is a seat.
      const auto summary = std::find(it->lines.begin(), it->lines.end(), "*** SUMMARY ***");
      const auto seat_lines = std::count_if(
          it->lines.begin(), summary, [](const std::string& l) { return l.starts_with("Seat "); });
      EXPECT_EQ(h.seats().size(), static_cast<size_t>(seat_lines));
      const bool cashed_out = std::any_of(
          it->lines.begin(), it->lines.end(),
          [](const std::string& l) { return contains(l, " cashed out the hand for "); });
      if (!cashed_out) {
        // What was collected and the rake are what was put in.
        EXPECT_EQ(collected + h.rake_cents(), put_in);
        continue;
      }
      // A cash-out: the client's summary lines award the pot ("won (…)", "collected (…)").
      ++cash_outs;
      int64_t awarded = 0;
      bool in_summary = false;
      for (const std::string& l : it->lines) {
        in_summary = in_summary || l.starts_with("*** SUMMARY ***");
        if (in_summary && l.starts_with("Seat "))
          awarded += summary_amount(l, "won (") + summary_amount(l, "collected (");
      }
      EXPECT_EQ(awarded + h.rake_cents(), put_in);
    }
  }
  EXPECT_GE(checked, 310u);
  EXPECT_GE(cash_outs, 4u);
  EXPECT_EQ(without_rake, 2u);
}

TEST(CorpusImport, ConvertedAndExportedHandsKeepTheirPlayersAndMoney) {
  struct Case {
    const char* file;
    const char* id;
    size_t seats;
    const char* player;  // the winner
    int64_t net_cents;
  };
  const Case cases[] = {
      // Converters write stacks with thousands separators ("$1,920").
      {"Flop/NLHE-6-max-USD-10-20-201701.pot2.converted.walk.txt", "3406117852", 6, "Big Blind",
       1000},
      {"Flop/NLHE-6-max-USD-10-20-201701.converted.split.summary.txt", "3406008447", 6, "Big Blind",
       1000},
      {"Flop/PLO-6max-USD-10-20-201703.converted.disconnected.folds.txt", "3430831896", 6,
       "UTGplus2", 3000},
      // An older tracker's exports: no uncalled bet line, the total without the rake. Player1's
      // river bet of $56 and Player2's turn bet of $7.50 went uncalled.
      {"Flop/NLHE-10max-USD-1.00-2.00-200910.HM1.shows.one.txt", "1002775011", 6, "Player1", 5600},
      {"Flop/NLHE-10max-USD-1.00-2.00-200910.HM1.export.raiseTo.txt", "1003659126", 6, "Player2",
       635},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SkippedHands skipped;
    const std::vector<Hand> hands = parse_file(kStars / c.file, {}, &skipped);
    EXPECT_TRUE(skipped.empty());
    ASSERT_EQ(hands.size(), 1u);
    const Hand& h = hands[0];
    EXPECT_EQ(h.hand_id(), c.id);
    EXPECT_EQ(h.seats().size(), c.seats);
    EXPECT_EQ(net_cents(h, Name::intern(c.player)), c.net_cents);
  }
  // The stacks as written.
  const std::vector<Hand> walk = parse_file(kStars / cases[0].file);
  ASSERT_EQ(walk.size(), 1u);
  ASSERT_EQ(walk[0].seats().size(), 6u);
  EXPECT_EQ(hand_record_json(walk[0])["seats"][1],
            json::parse(R"({"seat_no": 2, "player": "Big Blind", "stack_cents": 542296})"));
  EXPECT_EQ(walk[0].seats()[0].stack_cents, 192000);
}

TEST(CorpusImport, EuroAndOldHeaderHandsFieldByField) {
  // A 2009 euro table under the old header, its signs in UTF-8.
  const std::vector<Hand> eur = parse_file(kStars / "Flop/NLHE-6max-EUR-0.05-0.10-200911.txt");
  ASSERT_EQ(eur.size(), 69u);
  json rec = hand_record_json(eur[0]);
  for (const char* key : {"actions", "board", "board2", "streets_dealt", "shown_cards",
                          "hero_cards", "all_in_players", "showdown_players", "run_twice"})
    rec.erase(key);
  EXPECT_EQ(rec, json::parse(R"j({
    "hand_id": "35602019775", "variant": "Hold'em No Limit", "sb_cents": 5, "bb_cents": 10,
    "currency": "EUR", "datetime_et": "2009/11/20 7:12:10 ET", "table": "Lampland", "max_seats": 6,
    "button_seat": 2,
    "seats": [{"seat_no": 1, "player": "rico4429", "stack_cents": 237},
              {"seat_no": 2, "player": "HomerrrJay", "stack_cents": 1000},
              {"seat_no": 3, "player": "joycer01", "stack_cents": 460},
              {"seat_no": 4, "player": "Hero", "stack_cents": 200},
              {"seat_no": 5, "player": "Poptart74", "stack_cents": 234},
              {"seat_no": 6, "player": "PokerMill100", "stack_cents": 760}],
    "hero": "Hero", "posts": {"joycer01": 5, "Hero": 10, "rico4429": 10}, "antes": {},
    "collected_cents": {"rico4429": 38}, "returned_cents": {"rico4429": 50},
    "total_pot_cents": 40, "rake_cents": 2})j"));
  EXPECT_EQ(hand_record_json(eur[0])["board"], json::parse(R"(["8h", "Jh", "Kh", "Ah"])"));

  // A 2012 run-it-twice euro hand whose signs are Windows-1252 bytes.
  const std::vector<Hand> rit =
      parse_file(kStars / "Flop/NLHE-6max-EUR-1.00-2.00-201212.RunItTwice.txt");
  ASSERT_EQ(rit.size(), 1u);
  EXPECT_EQ(rit[0].currency().str(), "EUR");
  EXPECT_EQ(rit[0].bb_cents(), 200);
  EXPECT_TRUE(rit[0].run_twice());

  // The old "Game #" header with dollar stakes.
  const std::vector<Hand> usd = parse_file(kStars / "Flop/NLHE-6max-USD-0.05-0.10-200911.txt");
  ASSERT_EQ(usd.size(), 78u);
  EXPECT_EQ(usd[0].hand_id(), "35824118297");
  EXPECT_EQ(usd[0].currency().str(), "USD");
  EXPECT_EQ(usd[0].variant().str(), "Hold'em No Limit");
  EXPECT_EQ(usd[0].sb_cents(), 5);
  EXPECT_EQ(usd[0].bb_cents(), 10);
  EXPECT_EQ(usd[0].datetime_et(), "2009/11/25 6:21:05 ET");
  EXPECT_EQ(usd[0].table().str(), "May IV");
  EXPECT_EQ(usd[0].button_seat(), 3);
}

TEST(CorpusImport, JoinedFilesChangeNoStoredHand) {
  // Files that each begin with a byte-order mark, imported one by one and then joined.
  const char* parts[] = {
      "Flop/NLHE-2max-USD-0.25-0.50-201005.Hitnrun.txt",
      "Flop/NLHE-FR-USD-0.01-0.02-201005.microgrind.txt",
      "Flop/LHE-10max-USD-1.00-2.00-No_max_seats.txt",
      "Flop/NLHE-6max-USD-0.01-0.02-201101.Export.from.PT.or.HEM.trailing.whitespace.txt"};
  TempFolder dir("corpus_import_test");
  const fs::path db = dir.path() / "feltwise.db";
  Ingestion ingestion([&] { return open_store(db); });
  std::string joined;
  std::vector<fs::path> part_paths;
  for (const char* part : parts) {
    const std::string bytes = file_bytes(kStars / part);
    ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF")) << part;
    joined += bytes;
    part_paths.push_back(kStars / part);
  }
  const IngestResult first = ingestion.ingest_paths(part_paths);
  ASSERT_GE(first.inserted, 100);
  const auto records = [&] {
    std::map<std::string, std::string> out;
    for (const Hand& h : open_store(db).load_hands())
      out[std::string(h.hand_id())] = hand_record_json(h).dump();
    return out;
  };
  const std::map<std::string, std::string> before = records();

  const fs::path all = dir.path() / "all.txt";
  std::ofstream(all, std::ios::binary) << joined;
  const std::vector<fs::path> joined_path = {all};
  const IngestResult again = ingestion.ingest_paths(joined_path);
  EXPECT_EQ(again.parsed, first.parsed);
  EXPECT_EQ(again.inserted, 0);
  EXPECT_EQ(again.not_imported.entries(), first.not_imported.entries());
  EXPECT_EQ(records(), before);
}

}  // namespace
}  // namespace feltwise

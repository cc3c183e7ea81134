// Tests of the hand-history generator: determinism, that the parser reads every hand, that
// chips balance in every hand and from hand to hand, that the line forms and player styles
// occur, and the files' names, dates, encodings and sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "base/money.h"
#include "cards.h"
#include "generator.h"
#include "hand/model.h"
#include "hand/parser.h"
#include "rng.h"

namespace fs = std::filesystem;
using feltwise::ActionType;
using feltwise::Hand;
using feltwise::Name;
using feltwise::Street;
using feltwise::gen::GenOptions;

namespace {

// A fresh folder under the system's temporary folder, one per test process (tests may run in
// parallel processes), removed again when the value goes away.
struct TempDir {
  explicit TempDir(const std::string& name)
      : path(fs::temp_directory_path() /
             ("feltwise_gen_test_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text without a leading byte-order mark and with CR LF turned into LF.
std::string to_lf(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(bytes[i]);
  }
  return out;
}

// Seconds of the Eastern-Time stamp of a hand ("... 5:24:53 ET" or "... CET [... 5:24:53 ET]").
int64_t et_seconds(const Hand& h) {
  std::string_view s = h.datetime_et();
  if (const size_t open = s.find('['); open != std::string_view::npos) s = s.substr(open + 1);
  int y = 0, mo = 0, d = 0, hh = 0, mm = 0, ss = 0;
  const std::string text(s);
  EXPECT_EQ(std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &hh, &mm, &ss), 6) << text;
  EXPECT_TRUE(text.ends_with(" ET") || text.ends_with(" ET]")) << text;
  const auto day = std::chrono::sys_days(std::chrono::year(y) / mo / d);
  return day.time_since_epoch().count() * 86400LL + hh * 3600 + mm * 60 + ss;
}

// What each player put into the pot: blinds and antes, calls and bets, raises as the total of
// the street's wager, less uncalled bets returned.
std::map<uint32_t, int64_t> invested(const Hand& h) {
  std::map<std::pair<uint32_t, Street>, int64_t> street;
  for (const auto& p : h.posts()) street[{p.player.id(), Street::PREFLOP}] += p.cents;
  for (const auto& a : h.actions()) {
    int64_t& w = street[{a.player.id(), a.street}];
    if (a.type == ActionType::CALL || a.type == ActionType::BET) w += a.amount_cents;
    if (a.type == ActionType::RAISE) w = a.to_cents;
  }
  std::map<uint32_t, int64_t> total;
  for (const auto& [key, cents] : street) total[key.first] += cents;
  for (const auto& p : h.antes()) total[p.player.id()] += p.cents;
  for (const auto& p : h.returned_cents()) total[p.player.id()] -= p.cents;
  return total;
}

int64_t collected(const Hand& h, Name player) {
  return feltwise::amount_of(h.collected_cents(), player);
}

// The generator's card number of a card the parser read.
feltwise::gen::CardId card_id(Name c) {
  const std::string_view t = c.str();
  const int rank = static_cast<int>(std::string_view("23456789TJQKA").find(t[0]));
  const int suit = static_cast<int>(std::string_view("cdhs").find(t[1]));
  return static_cast<feltwise::gen::CardId>(rank * 4 + suit);
}

int64_t cents(const std::string& dollars) {
  const auto c = feltwise::parse_cents(dollars);
  EXPECT_TRUE(c.has_value()) << dollars;
  return c.value_or(0);
}

// One cash-out as the hand's text states it.
struct CashOut {
  Name player;
  int64_t amount = 0;      // "cashed out the hand for"
  int64_t fee = 0;         // "| Cash Out Fee"
  int64_t unawarded = -1;  // "won ($X) ... (pot not awarded as player cashed out)", when he won
  bool lost = false;       // "and lost with ... (cashed out)"
  size_t line = 0;         // where the cash-out line is among the hand's lines
};

// The lines of one hand's text.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The cash-outs of hand `h` read from its `text`: each cash-out line and its player's summary
// seat line, which must have one of the two forms.
std::vector<CashOut> cash_outs(const Hand& h, std::string_view text) {
  std::vector<CashOut> out;
  if (text.find(" cashed out") == std::string_view::npos) return out;
  static const std::regex line_form(
      R"((.+) cashed out the hand for \$([0-9.]+) \| Cash Out Fee \$([0-9.]+))");
  static const std::regex won_form(
      R"(Seat (\d+): (.+?)(?: \((?:button|small blind|big blind)\))* showed \[.. ..\] and won \(\$([0-9.]+)\) with [^()]+ \(pot not awarded as player cashed out\))");
  static const std::regex lost_form(
      R"(Seat (\d+): (.+?)(?: \((?:button|small blind|big blind)\))* showed \[.. ..\] and lost with [^()]+ \(cashed out\))");
  const std::vector<std::string> lines = lines_of(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(lines[i], m, line_form)) continue;
    CashOut c;
    c.player = Name::intern(m[1].str());
    c.amount = cents(m[2].str());
    c.fee = cents(m[3].str());
    c.line = i;
    int forms = 0;
    for (const std::string& l : lines) {
      if (std::regex_match(l, m, won_form) && m[2].str() == c.player.str()) {
        c.unawarded = cents(m[3].str());
        ++forms;
      } else if (std::regex_match(l, m, lost_form) && m[2].str() == c.player.str()) {
        c.lost = true;
        ++forms;
      }
    }
    EXPECT_EQ(forms, 1) << "summary seat line of " << c.player.str() << " in " << h.hand_id();
    out.push_back(c);
  }
  EXPECT_FALSE(out.empty()) << "a cash-out in another form in " << h.hand_id();
  return out;
}

// One generated run on disk, parsed file by file, shared by the tests that only read it.
struct GenRun {
  GenOptions options;
  std::string text;  // generate_text
  std::vector<fs::path> files;
  std::vector<std::string> file_bytes;        // as written
  std::vector<std::string> file_texts;        // LF form
  std::vector<std::vector<Hand>> file_hands;  // parse of each file
  std::vector<Hand> hands;                    // parse of `text`
  std::vector<size_t> hand_starts;            // where each hand of `text` starts

  // The text of hand `i` of `text`.
  std::string_view hand_text(size_t i) const {
    const size_t end = i + 1 < hand_starts.size() ? hand_starts[i + 1] : text.size();
    return std::string_view(text).substr(hand_starts[i], end - hand_starts[i]);
  }
};

const GenRun& shared_run() {
  static const GenRun run = [] {
    GenRun r;
    r.options.seed = 20250802;
    r.options.hands = 12000;
    r.options.tables = 4;
    r.text = feltwise::gen::generate_text(r.options);
    r.hands = feltwise::parse_text(r.text);
    // Two blank lines end every hand.
    for (size_t at = 0; at < r.text.size();) {
      r.hand_starts.push_back(at);
      const size_t end = r.text.find("\n\n\n", at);
      if (end == std::string::npos) break;
      at = end + 3;
    }
    const TempDir dir("shared");
    r.files = feltwise::gen::generate(r.options, dir.path).files;
    for (const fs::path& f : r.files) {
      r.file_bytes.push_back(read_bytes(f));
      r.file_texts.push_back(to_lf(r.file_bytes.back()));
      r.file_hands.push_back(feltwise::parse_file(f));
    }
    return r;
  }();
  return run;
}

TEST(GeneratorTest, SameSeedSameBytesOtherSeedOtherBytes) {
  GenOptions a;
  a.seed = 99;
  a.hands = 800;
  a.tables = 3;
  const std::string first = feltwise::gen::generate_text(a);
  EXPECT_EQ(first, feltwise::gen::generate_text(a));
  GenOptions b = a;
  b.seed = 100;
  EXPECT_NE(first, feltwise::gen::generate_text(b));

  // Files too: the same names and bytes in two folders.
  const TempDir d1("det1"), d2("det2");
  const auto r1 = feltwise::gen::generate(a, d1.path);
  const auto r2 = feltwise::gen::generate(a, d2.path);
  ASSERT_EQ(r1.files.size(), r2.files.size());
  for (size_t i = 0; i < r1.files.size(); ++i) {
    EXPECT_EQ(r1.files[i].filename(), r2.files[i].filename());
    EXPECT_EQ(read_bytes(r1.files[i]), read_bytes(r2.files[i]));
  }
  EXPECT_EQ(r1.bytes, r2.bytes);
}

TEST(GeneratorTest, TextIsLfOnlyAndEqualsTheFilesInOrder) {
  const GenRun& r = shared_run();
  EXPECT_EQ(r.text.find('\r'), std::string::npos);
  EXPECT_EQ(r.text.find("\xEF\xBB\xBF"), std::string::npos);
  std::string joined;
  for (const std::string& t : r.file_texts) joined += t;
  EXPECT_TRUE(joined == r.text);
}

TEST(GeneratorTest, EveryHandParses) {
  const GenRun& r = shared_run();
  ASSERT_EQ(r.hands.size(), r.options.hands);
  size_t starts = 0;
  for (size_t at = 0; (at = r.text.find("\nPokerStars ", at)) != std::string::npos; ++at) ++starts;
  EXPECT_EQ(starts + 1, r.options.hands);  // the first hand starts the text
  for (const Hand& h : r.hands) {
    SCOPED_TRACE(std::string(h.hand_id()));
    EXPECT_EQ(h.variant(), "Hold'em No Limit");
    EXPECT_EQ(h.currency(), "USD");
    EXPECT_GT(h.bb_cents(), h.sb_cents());
    EXPECT_FALSE(h.table().empty());
    EXPECT_TRUE(h.max_seats() == 6 || h.max_seats() == 9);
    EXPECT_GE(h.seats().size(), 2u);
    EXPECT_LE(h.seats().size(), static_cast<size_t>(h.max_seats()));
    EXPECT_EQ(h.hero(), "Hero");
    EXPECT_EQ(h.hero_cards().size(), 2u);
    EXPECT_GT(h.total_pot_cents(), 0);
    const bool seated =
        std::any_of(h.seats().begin(), h.seats().end(),
                    [&](const feltwise::Seat& s) { return s.seat_no == h.button_seat(); });
    EXPECT_TRUE(seated);
  }
}

TEST(GeneratorTest, ALiveTableDealsEachHandAtItsTime) {
  GenOptions o;
  o.seed = 21;
  o.hero = "Me";
  const feltwise::gen::EtSeconds t0 = feltwise::gen::et_time(2026, 12, 15, 20);
  feltwise::gen::LiveTable a(o, t0), b(o, t0);
  EXPECT_EQ(a.file_name(), b.file_name());
  EXPECT_NE(a.file_name().find("HH20261215 "), std::string::npos) << a.file_name();
  // Asked at the same second twice, then later: each hand a second after the last at least.
  const std::vector<std::pair<feltwise::gen::EtSeconds, std::string>> times = {
      {t0, "2026/12/15 20:00:00 ET"},
      {t0, "2026/12/15 20:00:01 ET"},
      {t0 + 3600, "2026/12/15 21:00:00 ET"}};
  uint64_t last_id = 0;
  for (const auto& [at, stamp] : times) {
    const std::string text = a.deal(at);
    EXPECT_EQ(text, b.deal(at)) << "the same seed deals the same hands";
    const std::vector<Hand> hands = feltwise::parse_text(text);
    ASSERT_EQ(hands.size(), 1u) << text;
    EXPECT_NE(text.find(stamp), std::string::npos) << text.substr(0, 120);
    EXPECT_EQ(hands[0].hero(), "Me");
    const uint64_t id = std::stoull(std::string(hands[0].hand_id()));
    EXPECT_GT(id, last_id);
    EXPECT_GT(id, 300'000'000'000ull) << "above the numbers of batch histories";
    last_id = id;
  }
}

TEST(GeneratorTest, ChipsBalanceInEveryHand) {
  const GenRun& r = shared_run();
  ASSERT_EQ(r.hand_starts.size(), r.hands.size());
  int64_t rake = 0;
  for (size_t i = 0; i < r.hands.size(); ++i) {
    const Hand& h = r.hands[i];
    SCOPED_TRACE(std::string(h.hand_id()));
    ASSERT_NE(r.hand_text(i).find(h.hand_id()), std::string_view::npos);
    int64_t in = 0;
    for (const auto& [player, cents] : invested(h)) {
      in += cents;
      const auto seat =
          std::find_if(h.seats().begin(), h.seats().end(),
                       [&](const feltwise::Seat& s) { return s.player.id() == player; });
      ASSERT_NE(seat, h.seats().end());
      EXPECT_LE(cents, seat->stack_cents) << seat->player.str() << " put in more than his stack";
      EXPECT_GE(cents, 0);
    }
    EXPECT_EQ(in, h.total_pot_cents());
    // Each action fits the bet it faced: a raise states its increment over that bet, a call
    // matches it (or puts the caller all-in), a bet opens a street.
    std::map<uint32_t, int64_t> wager;
    for (const auto& p : h.posts()) wager[p.player.id()] = p.cents;
    int64_t faced = h.bb_cents();
    Street street = Street::PREFLOP;
    for (const auto& a : h.actions()) {
      if (a.street != street) {
        street = a.street;
        wager.clear();
        faced = 0;
      }
      int64_t& mine = wager[a.player.id()];
      switch (a.type) {
        case ActionType::RAISE:
          EXPECT_GT(a.to_cents, faced);
          EXPECT_EQ(a.amount_cents, a.to_cents - faced);
          mine = faced = a.to_cents;
          break;
        case ActionType::BET:
          EXPECT_EQ(faced, 0);
          mine = faced = a.amount_cents;
          break;
        case ActionType::CALL:
          if (a.all_in) {
            EXPECT_LE(a.amount_cents, faced - mine);
          } else {
            EXPECT_EQ(a.amount_cents, faced - mine);
          }
          mine += a.amount_cents;
          break;
        case ActionType::CHECK:
          EXPECT_EQ(mine, faced);
          break;
        default:
          break;
      }
    }
    // What is collected, the rake, and the share of a winner who cashed out (awarded to
    // nobody) make the total pot. A cash-out is paid outside the pot, though the parser counts
    // it as collected.
    int64_t out = h.rake_cents();
    for (const auto& c : h.collected_cents()) out += c.cents;
    for (const CashOut& c : cash_outs(h, r.hand_text(i)))
      out += (c.lost ? 0 : c.unawarded) - c.amount;
    EXPECT_EQ(out, h.total_pot_cents());
    EXPECT_LE(h.rake_cents() * 100, h.total_pot_cents() * 5);
    if (h.streets_dealt().empty()) {
      EXPECT_EQ(h.rake_cents(), 0) << "no flop, no rake";
    }
    rake += h.rake_cents();
  }
  EXPECT_GT(rake, 0);
}

// Without all-ins there is one pot, and it goes to the best hand shown (split on a tie).
TEST(GeneratorTest, ShowdownsGoToTheBestHand) {
  const GenRun& r = shared_run();
  const auto card = card_id;
  int checked = 0, splits = 0;
  for (const Hand& h : r.hands) {
    const auto shown = h.shown_cards();
    if (h.run_twice() || !h.all_in_players().empty() || h.board().size() != 5 || shown.size() < 2)
      continue;
    SCOPED_TRACE(std::string(h.hand_id()));
    uint32_t best = 0;
    std::map<uint32_t, uint32_t> values;
    for (const auto& s : shown) {
      ASSERT_EQ(s.cards.size(), 2u);
      feltwise::gen::CardId seven[7] = {card(s.cards[0]), card(s.cards[1])};
      for (int i = 0; i < 5; ++i) seven[2 + i] = card(h.board()[i]);
      values[s.player.id()] = feltwise::gen::evaluate(seven, 7);
      best = std::max(best, values[s.player.id()]);
    }
    int winners = 0;
    for (const auto& s : shown) {
      const bool won = collected(h, s.player) > 0;
      EXPECT_EQ(won, values[s.player.id()] == best) << s.player.str();
      winners += won;
    }
    EXPECT_EQ(static_cast<size_t>(winners), h.collected_cents().size());
    splits += winners > 1;
    ++checked;
  }
  EXPECT_GT(checked, 500);
  EXPECT_GT(splits, 0);
}

// A cash-out reads as the client writes it. Offered in a heads-up all-in with cards to come,
// it pays the player his equity at the all-in times the pot (after rake), less a fee of about
// 1%. When he goes on to win, his share is awarded to nobody: no collect line, and his summary
// line says "won ($X) ... (pot not awarded as player cashed out)". When he loses, the winner
// collects the pot as usual and his line ends "and lost with ... (cashed out)". The cash-out
// line comes after every collect line, right before the summary.
TEST(GeneratorTest, CashOutsReadAsTheClientWritesThem) {
  const GenRun& r = shared_run();
  ASSERT_EQ(r.hand_starts.size(), r.hands.size());
  feltwise::gen::Rng rng(11);
  int went_on_to_win = 0, went_on_to_lose = 0;
  for (size_t i = 0; i < r.hands.size(); ++i) {
    const Hand& h = r.hands[i];
    const std::vector<CashOut> cashed = cash_outs(h, r.hand_text(i));
    if (cashed.empty()) continue;
    SCOPED_TRACE(std::string(h.hand_id()));
    ASSERT_EQ(cashed.size(), 1u);
    const CashOut& c = cashed.front();

    // A heads-up all-in whose last bet came before the river.
    const auto shown = h.shown_cards();
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_FALSE(h.all_in_players().empty());
    ASSERT_EQ(h.board().size(), 5u);
    Street last = Street::PREFLOP;
    for (const auto& a : h.actions()) {
      if (a.type == ActionType::CALL || a.type == ActionType::BET || a.type == ActionType::RAISE ||
          a.type == ActionType::CHECK)
        last = a.street;
    }
    ASSERT_LT(last, Street::RIVER);

    // Where the line sits: after the shows and every collect line, right before the summary.
    const std::vector<std::string> lines = lines_of(r.hand_text(i));
    ASSERT_LT(c.line + 1, lines.size());
    EXPECT_EQ(lines[c.line + 1], "*** SUMMARY ***");
    const auto showdown = std::find(lines.begin(), lines.end(), "*** SHOW DOWN ***");
    ASSERT_NE(showdown, lines.end());
    EXPECT_LT(static_cast<size_t>(showdown - lines.begin()) + 2, c.line)
        << "both hands are shown first";

    // He collects nothing from the pot: the parser's collected amount is the cash-out alone.
    EXPECT_EQ(collected(h, c.player), c.amount);
    const int64_t pot = h.total_pot_cents() - h.rake_cents();
    EXPECT_GT(c.amount, 0);
    EXPECT_LT(c.amount, pot);
    EXPECT_GE(c.fee * 100, c.amount) << "fee of about 1%";
    EXPECT_LE(c.fee * 100, c.amount + 100) << "fee of about 1%";
    if (c.lost) {
      ++went_on_to_lose;
      ASSERT_EQ(h.collected_cents().size(), 2u);
      for (const auto& other : h.collected_cents()) {
        if (other.player != c.player) {
          EXPECT_EQ(other.cents, pot) << "the winner collects the pot";
        }
      }
    } else {
      ++went_on_to_win;
      EXPECT_EQ(h.collected_cents().size(), 1u) << "nobody collects";
      EXPECT_EQ(c.unawarded, pot);
    }

    // The price follows his equity when the betting ended, to the cent of rounding with one or
    // two cards to come; from a whole board both sides sample, so only near.
    const auto mine = shown[0].player == c.player ? shown[0] : shown[1];
    const auto theirs = shown[0].player == c.player ? shown[1] : shown[0];
    ASSERT_EQ(mine.player, c.player);
    const feltwise::gen::CardId a[2] = {card_id(mine.cards[0]), card_id(mine.cards[1])};
    const feltwise::gen::CardId b[2] = {card_id(theirs.cards[0]), card_id(theirs.cards[1])};
    feltwise::gen::CardId board[5];
    for (int k = 0; k < 5; ++k) board[k] = card_id(h.board()[k]);
    const int known = last == Street::PREFLOP ? 0 : last == Street::FLOP ? 3 : 4;
    const double equity = feltwise::gen::heads_up_equity(a, b, board, known, rng, 4000);
    const double price = static_cast<double>(c.amount + c.fee) / static_cast<double>(pot);
    EXPECT_NEAR(price, equity, (known == 0 ? 0.07 : 0.001) + 2.0 / static_cast<double>(pot));
  }
  // Both forms occur, and as the player ahead takes most offers, he mostly goes on to win.
  EXPECT_GT(went_on_to_lose, 0);
  EXPECT_GT(went_on_to_win, went_on_to_lose);
}

// Between two hands of a table a player's stack is what he had, less what he put in, plus what
// he collected; only rebuys and top-ups (which add chips) break the chain.
TEST(GeneratorTest, StacksCarryFromHandToHand) {
  const GenRun& r = shared_run();
  size_t chained = 0, rebuys = 0;
  for (size_t f = 0; f < r.file_hands.size(); ++f) {
    const bool zoom = r.file_texts[f].starts_with("PokerStars Zoom");
    const auto& hands = r.file_hands[f];
    for (size_t i = 1; i < hands.size(); ++i) {
      const Hand& prev = hands[i - 1];
      const Hand& next = hands[i];
      const auto put = invested(prev);
      for (const auto& s : prev.seats()) {
        if (zoom && s.player != prev.hero()) continue;  // Zoom opponents change every hand
        const auto later =
            std::find_if(next.seats().begin(), next.seats().end(),
                         [&](const feltwise::Seat& x) { return x.player == s.player; });
        if (later == next.seats().end()) continue;
        const auto it = put.find(s.player.id());
        const int64_t expect =
            s.stack_cents - (it == put.end() ? 0 : it->second) + collected(prev, s.player);
        EXPECT_GE(later->stack_cents, expect) << s.player.str() << " in " << next.hand_id();
        ++(later->stack_cents == expect ? chained : rebuys);
      }
    }
  }
  EXPECT_GT(chained, 20 * rebuys);
}

TEST(GeneratorTest, IdsAndTimesAdvance) {
  const GenRun& r = shared_run();
  for (const auto& hands : r.file_hands) {
    for (size_t i = 1; i < hands.size(); ++i) {
      EXPECT_LT(std::stoull(std::string(hands[i - 1].hand_id())),
                std::stoull(std::string(hands[i].hand_id())));
      const int64_t gap = et_seconds(hands[i]) - et_seconds(hands[i - 1]);
      EXPECT_GT(gap, 0);
      EXPECT_LT(gap, 15 * 60);
    }
  }
  // Over all tables, ordering by hand number also orders by time.
  std::vector<const Hand*> by_id;
  for (const Hand& h : r.hands) by_id.push_back(&h);
  std::sort(by_id.begin(), by_id.end(), [](const Hand* a, const Hand* b) {
    return std::stoull(std::string(a->hand_id())) < std::stoull(std::string(b->hand_id()));
  });
  for (size_t i = 1; i < by_id.size(); ++i)
    EXPECT_LE(et_seconds(*by_id[i - 1]), et_seconds(*by_id[i]));
}

TEST(GeneratorTest, SessionsAreSeparatedByLongBreaks) {
  const GenRun& r = shared_run();
  std::vector<int64_t> times;
  for (const Hand& h : r.hands) times.push_back(et_seconds(h));
  std::sort(times.begin(), times.end());
  int breaks = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    const int64_t gap = times[i] - times[i - 1];
    if (gap > 45 * 60)
      ++breaks;
    else
      EXPECT_LT(gap, 20 * 60) << "a pause that is neither play nor a break";
  }
  EXPECT_GE(breaks, 5);
  // Every file lies within one session, and some sessions play several tables at once.
  std::set<std::string> stamps_zones;
  for (const Hand& h : r.hands)
    stamps_zones.insert(h.datetime_et().find("CET [") != std::string_view::npos ? "cet" : "et");
  EXPECT_EQ(stamps_zones.size(), 2u) << "both the plain ET and the local-time form occur";
}

TEST(GeneratorTest, EveryLineFormOccurs) {
  const GenRun& r = shared_run();
  std::map<std::string, int> n;
  const Name hero = Name::intern("Hero");
  for (const Hand& h : r.hands) {
    const auto acts = h.actions();
    n["run twice"] += h.run_twice() && !h.board2().empty();
    n["all-in"] += !h.all_in_players().empty();
    n["antes"] += !h.antes().empty();
    n["showdown"] += h.showdown_players().size() >= 2;
    n["uncalled"] += !h.returned_cents().empty();
    n["nine-handed"] += h.max_seats() == 9;
    n["split pot"] += h.collected_cents().size() >= 2 && h.showdown_players().size() >= 2;
    n["hero wins"] += collected(h, hero) > 0;
    n["posted big blind out of turn"] += h.posts().size() >= 3;
    bool walk = h.streets_dealt().empty() && !acts.empty();
    int pf_raises = 0, pf_calls_before_raise = 0, calls_after_raise = 0;
    bool squeeze = false;
    Name pf_aggressor;
    for (const auto& a : acts) {
      if (a.street != Street::PREFLOP) continue;
      walk = walk && a.type == ActionType::FOLD;
      if (a.type == ActionType::RAISE) {
        if (pf_raises == 1 && calls_after_raise > 0) squeeze = true;
        ++pf_raises;
        calls_after_raise = 0;
        pf_aggressor = a.player;
      } else if (a.type == ActionType::CALL) {
        ++(pf_raises == 0 ? pf_calls_before_raise : calls_after_raise);
      }
    }
    n["walk"] += walk && h.collected_cents().size() == 1 && !h.returned_cents().empty();
    n["limp"] += pf_calls_before_raise > 0;
    n["open"] += pf_raises >= 1;
    n["3-bet"] += pf_raises >= 2;
    n["4-bet"] += pf_raises >= 3;
    n["squeeze"] += squeeze;
    // Flop lines against the preflop raiser.
    bool first_flop_bet = true, cbet = false, donk = false, check_raise = false;
    std::set<uint32_t> checked;
    bool aggressor_acted = false;
    for (const auto& a : acts) {
      if (a.street != Street::FLOP) continue;
      if (a.type == ActionType::BET && first_flop_bet) {
        cbet = a.player == pf_aggressor;
        donk = !pf_aggressor.empty() && a.player != pf_aggressor && !aggressor_acted;
        first_flop_bet = false;
      }
      if (a.type == ActionType::CHECK) checked.insert(a.player.id());
      if (a.type == ActionType::RAISE && checked.count(a.player.id())) check_raise = true;
      aggressor_acted = aggressor_acted || a.player == pf_aggressor;
    }
    n["c-bet"] += cbet;
    n["donk bet"] += donk;
    n["check-raise"] += check_raise;
  }
  for (const char* form : {"Zoom Hand #",
                           "side pot",
                           "main pot",
                           "cashed out the hand for",
                           "mucks hand",
                           "Cash Out Fee",
                           "doesn't show hand",
                           "*** FIRST FLOP ***",
                           "*** SECOND TURN ***",
                           "*** SECOND RIVER ***",
                           "and won (",
                           "and lost with",
                           " mucked [",
                           "(pot not awarded as player cashed out)\n",
                           "(cashed out)\n",
                           "(didn't bet)",
                           "folded on the River",
                           "(button)",
                           "Side pot-2",
                           "calls",
                           "and is all-in\n"}) {
    n[form] = 0;
    for (size_t at = 0; (at = r.text.find(form, at)) != std::string::npos; ++at) ++n[form];
  }
  for (const auto& [form, count] : n) EXPECT_GT(count, 0) << "no hand with: " << form;
  EXPECT_GT(n["walk"], 20);
  EXPECT_GT(n["4-bet"], 5);
}

// Players of different styles show clearly different statistics: the loosest regular sitters
// play far more hands than the tightest, and passive callers raise a small share of what
// they play while aggressive players raise most of it.
TEST(GeneratorTest, PlayerStylesShowInTheirStatistics) {
  const GenRun& r = shared_run();
  struct Count {
    int hands = 0, vpip = 0, pfr = 0, bets = 0, calls = 0;
  };
  std::map<uint32_t, Count> c;
  for (const Hand& h : r.hands) {
    for (const auto& s : h.seats()) {
      Count& x = c[s.player.id()];
      ++x.hands;
      bool vpip = false, pfr = false;
      for (const auto& a : feltwise::actions_for(h, s.player)) {
        if (a.street == Street::PREFLOP) {
          vpip = vpip || a.type == ActionType::CALL || a.type == ActionType::RAISE;
          pfr = pfr || a.type == ActionType::RAISE;
        } else {
          x.bets += a.type == ActionType::BET || a.type == ActionType::RAISE;
          x.calls += a.type == ActionType::CALL;
        }
      }
      x.vpip += vpip;
      x.pfr += pfr;
    }
  }
  double min_vpip = 100, max_vpip = 0, min_ratio = 1, max_ratio = 0, min_af = 100, max_af = 0;
  int regulars = 0;
  for (const auto& [id, x] : c) {
    if (x.hands < 250 || x.vpip < 20) continue;
    ++regulars;
    const double vpip = 100.0 * x.vpip / x.hands;
    min_vpip = std::min(min_vpip, vpip);
    max_vpip = std::max(max_vpip, vpip);
    const double ratio = static_cast<double>(x.pfr) / x.vpip;
    min_ratio = std::min(min_ratio, ratio);
    max_ratio = std::max(max_ratio, ratio);
    if (x.calls > 10) {
      const double af = static_cast<double>(x.bets) / x.calls;
      min_af = std::min(min_af, af);
      max_af = std::max(max_af, af);
    }
  }
  ASSERT_GE(regulars, 10);
  EXPECT_GT(max_vpip - min_vpip, 25.0);
  EXPECT_LT(min_ratio, 0.35);
  EXPECT_GT(max_ratio, 0.7);
  EXPECT_LT(min_af, 1.0);
  EXPECT_GT(max_af, 2.5);
}

TEST(GeneratorTest, FilesAreNamedAsTheClientNamesThem) {
  const GenRun& r = shared_run();
  const std::regex form(
      R"(HH(\d{4})(\d{2})(\d{2}) (.+) - (\$[0-9.]+)-(\$[0-9.]+)( Ante \$[0-9.]+)? - USD No Limit Hold'em\.txt)");
  std::set<std::string> names;
  for (size_t f = 0; f < r.files.size(); ++f) {
    const std::string name = r.files[f].filename().string();
    EXPECT_TRUE(names.insert(name).second) << "two files named " << name;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, form)) << name;
    const auto& hands = r.file_hands[f];
    ASSERT_FALSE(hands.empty());
    // One table per file; its name, stakes, antes and the first hand's date are in the name.
    for (const Hand& h : hands) EXPECT_EQ(h.table(), m[4].str()) << name;
    const Hand& first = hands.front();
    const std::string stamp(first.datetime_et());
    EXPECT_EQ(stamp.substr(0, 10), m[1].str() + "/" + m[2].str() + "/" + m[3].str()) << name;
    const std::string header = r.file_texts[f].substr(0, r.file_texts[f].find('\n'));
    EXPECT_NE(header.find("(" + m[5].str() + "/" + m[6].str() + " USD)"), std::string::npos)
        << header;
    EXPECT_EQ(m[7].matched, !first.antes().empty()) << name;
  }
}

// Each file is dated when its last hand was over, long before now: a generated folder reads
// as a history played in the past, not as tables in play.
TEST(GeneratorTest, FilesAreDatedWhenTheirLastHandWasOver) {
  GenOptions o;
  o.seed = 7;
  o.hands = 600;
  o.tables = 3;
  const TempDir dir("dated");
  const std::vector<fs::path> files = feltwise::gen::generate(o, dir.path).files;
  ASSERT_GT(files.size(), 3u);
  const auto now = std::chrono::system_clock::now();
  for (const fs::path& f : files) {
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(f));
    EXPECT_LT(written, now - std::chrono::minutes(10)) << f;
    const std::vector<Hand> hands = feltwise::parse_file(f);
    ASSERT_FALSE(hands.empty()) << f;
    // Eastern time is four or five hours behind UTC; a hand is over within minutes.
    const int64_t utc =
        std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count();
    const int64_t last_start = et_seconds(hands.back());
    EXPECT_GE(utc, last_start + 4 * 3600) << f;
    EXPECT_LE(utc, last_start + 5 * 3600 + 15 * 60) << f;
  }
}

TEST(GeneratorTest, ByteOrderMarksAndCrLfFilesParseLikeTheirLfForm) {
  const GenRun& r = shared_run();
  int bom = 0, crlf = 0;
  for (size_t f = 0; f < r.files.size(); ++f) {
    const std::string& bytes = r.file_bytes[f];
    bom += bytes.starts_with("\xEF\xBB\xBF");
    crlf += bytes.find("\r\n") != std::string::npos;
    const std::vector<Hand> lf = feltwise::parse_text(r.file_texts[f]);
    const auto& raw = r.file_hands[f];
    ASSERT_EQ(raw.size(), lf.size()) << r.files[f];
    for (size_t i = 0; i < lf.size(); ++i) {
      EXPECT_EQ(raw[i].hand_id(), lf[i].hand_id());
      EXPECT_EQ(raw[i].datetime_et(), lf[i].datetime_et());
      EXPECT_EQ(raw[i].actions().size(), lf[i].actions().size());
      EXPECT_EQ(raw[i].seats().size(), lf[i].seats().size());
      EXPECT_EQ(raw[i].total_pot_cents(), lf[i].total_pot_cents());
      EXPECT_EQ(raw[i].collected_cents().size(), lf[i].collected_cents().size());
    }
  }
  EXPECT_GT(bom, 0);
  EXPECT_GT(crlf, 0);
  EXPECT_LT(bom + crlf, static_cast<int>(r.files.size()));
}

TEST(GeneratorTest, TablesAndHeroFollowTheOptions) {
  GenOptions o;
  o.seed = 5;
  o.hands = 700;
  o.tables = 7;
  o.hero = "Mr Ünïcode: 2";
  const std::vector<Hand> hands = feltwise::parse_text(feltwise::gen::generate_text(o));
  ASSERT_EQ(hands.size(), 700u);
  std::set<std::string_view> tables;
  for (const Hand& h : hands) {
    EXPECT_EQ(h.hero(), o.hero);
    tables.insert(h.table().str());
  }
  // Seven tables at once in the first session alone.
  EXPECT_GE(tables.size(), 7u);

  // The opponents' pool: a large pool gives many more distinct players, a minimal one fills
  // every nine-seat table.
  const auto distinct_players = [](const GenOptions& options) {
    std::set<std::string_view> names;
    for (const Hand& h : feltwise::parse_text(feltwise::gen::generate_text(options)))
      for (const feltwise::Seat& s : h.seats()) names.insert(s.player.str());
    return names.size();
  };
  GenOptions pool;
  pool.seed = 9;
  pool.hands = 3000;
  const size_t usual = distinct_players(pool);
  pool.opponents = 50000;
  EXPECT_GT(distinct_players(pool), 2 * usual);
  pool.opponents = 8;
  EXPECT_LE(distinct_players(pool), 9u);

  // A handful of hands still make whole files, fewer than the tables asked for.
  o.hands = 3;
  const TempDir dir("few");
  const auto result = feltwise::gen::generate(o, dir.path);
  EXPECT_EQ(result.hands, 3u);
  EXPECT_EQ(result.files.size(), 3u);
  uint64_t bytes = 0;
  for (const auto& f : result.files) bytes += fs::file_size(f);
  EXPECT_EQ(bytes, result.bytes);
}

TEST(GeneratorTest, RejectsBadOptionsAndUnwritableFolders) {
  GenOptions o;
  o.tables = 0;
  EXPECT_THROW(feltwise::gen::generate_text(o), std::invalid_argument);
  o.tables = 2;
  o.hero = "";
  EXPECT_THROW(feltwise::gen::generate_text(o), std::invalid_argument);
  o.hero = "two\nlines";
  EXPECT_THROW(feltwise::gen::generate_text(o), std::invalid_argument);
  o.hero = "Hero";
  for (const uint32_t bad : {0u, 7u, 1000001u}) {
    o.opponents = bad;
    EXPECT_THROW(feltwise::gen::generate_text(o), std::invalid_argument) << bad;
  }
  o.opponents = 600;

  o.hero = "Hero";
  o.hands = 10;
  const TempDir dir("blocked");
  fs::create_directories(dir.path);
  std::ofstream(dir.path / "file") << "x";
  EXPECT_THROW(feltwise::gen::generate(o, dir.path / "file" / "sub"), std::system_error);
}

}  // namespace

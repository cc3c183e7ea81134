#include "hand/parser.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "base/log.h"
#include "base/money.h"
#include "base/utf8.h"
#include "hand/chips.h"
#include "hand/line_match.h"

namespace feltwise {
namespace {

using match::Cursor;
using namespace std::string_view_literals;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

const Logger& logger() {
  static const Logger& l = get_logger("parser");
  return l;
}

// The hand-start prefix `line` begins with, or "".
std::string_view hand_start_prefix(std::string_view line) {
  for (std::string_view prefix : kHandStartPrefixes)
    if (match::has_prefix(line, prefix)) return prefix;
  return {};
}

// Whether the records can hold hands of `variant` exactly: Hold'em and Omaha games with a flop
// dealt after the preflop betting and blinds posted as small and big blind. Draw, stud, razz
// and badugi games have no flop; 6+ Hold'em posts a button blind; Courchevel shows a flop card
// before the preflop betting.
bool is_supported_game(std::string_view variant) {
  if (variant.starts_with("6+")) return false;
  return variant.find("Hold'em"sv) != std::string_view::npos ||
         variant.find("Omaha"sv) != std::string_view::npos;
}

// The currency of stakes without a currency word, from their sign; "" for none.
std::string_view currency_of_sign(std::string_view sign) {
  if (sign == "$") return "USD";
  if (sign == "\xE2\x82\xAC") return "EUR";
  if (sign == "\xC2\xA3") return "GBP";
  return {};
}

// `variant` without a home game's club name ("{club}  Hold'em No Limit").
std::string_view without_club(std::string_view variant) {
  if (!variant.starts_with('{')) return variant;
  const size_t close = variant.find('}');
  return close == std::string_view::npos ? variant : utf8::trim(variant.substr(close + 1));
}

// Where the hand currently is: the header before "*** HOLE CARDS ***", a betting street, or
// the showdown. The summary is a separate, sticky flag.
enum class Section : uint8_t { HEADER, PREFLOP, FLOP, TURN, RIVER, SHOWDOWN };

Street street_of(Section s) {
  switch (s) {
    case Section::FLOP:
      return Street::FLOP;
    case Section::TURN:
      return Street::TURN;
    case Section::RIVER:
      return Street::RIVER;
    case Section::SHOWDOWN:
      return Street::SHOWDOWN;
    default:
      return Street::PREFLOP;
  }
}

// Thrown inside one hand when an amount is not a decimal number; costs the hand, not the text.
struct MalformedAmount {
  std::string_view run;
};

// The digits and points of an amount run without its thousands separators, or nothing when a
// separator is out of place: each must follow a group of one to three digits (exactly three
// after the first separator) and be followed by three, all before any point.
std::optional<std::string> without_separators(std::string_view run) {
  std::string out;
  size_t group = 0;  // digits since the last separator or the start
  bool separated = false, point = false;
  for (char ch : run) {
    if (ch == ',') {
      if (point || group == 0 || group > 3 || (separated && group != 3)) return std::nullopt;
      separated = true;
      group = 0;
      continue;
    }
    if (ch == '.' && !point) {
      if (separated && group != 3) return std::nullopt;
      point = true;
    } else if (!point) {
      ++group;
    }
    out.push_back(ch);
  }
  if (separated && !point && group != 3) return std::nullopt;
  return out;
}

// The cents of an amount run, or nothing when it is not a decimal number.
std::optional<int64_t> try_cents_of(std::string_view run) {
  if (run.find(',') == std::string_view::npos) return parse_cents(run);
  const std::optional<std::string> plain = without_separators(run);
  if (!plain) return std::nullopt;
  return parse_cents(*plain);
}

int64_t cents_of(std::string_view run) {
  auto cents = try_cents_of(run);
  if (!cents) throw MalformedAmount{run};
  return *cents;
}

// Adds an amount to a player's entry; a sum beyond 64 bits is as malformed as its amount.
void add_cents(std::vector<PlayerAmount>& map, Name player, std::string_view run) {
  if (!HandBuilder::add_amount(map, player, cents_of(run))) throw MalformedAmount{run};
}

// What a block gave: a hand, or why not.
enum class Outcome : uint8_t {
  kHand,
  kNotAHand,
  kUnreadableHeader,
  kUnsupportedGame,
  kPlayMoney,
  kCancelled,
  kUnreadableSeat
};

// Parses one hand into a reusable builder.
class HandParser {
 public:
  // The outcome of the block; logs a warning when its header does not match. Throws
  // MalformedAmount.
  Outcome parse(std::string_view block);
  const HandBuilder& hand() const { return b_; }
  // The record of the hand parsed last. For a whole hand, its chips are counted: when they add
  // up only once the uncalled bet its text left unsaid (hand/chips.h) is given back, it is
  // returned to its player.
  Hand build();
  // Whether the hand parsed last reached its summary's total.
  bool whole() const { return in_summary_ && totals_seen_; }
  // Whether the chips of the whole hand built last add up: what its players put in, less what
  // was given back, is what was collected from the pot (a cash-out is paid beside it, and is
  // no more than that pot) plus what the pot would have paid a player who cashed out, plus the
  // rake.
  bool balanced() const { return balanced_; }
  // The first seat line the hand parsed last could not read.
  std::string_view unread_seat_line() const { return unread_seat_; }
  // The variant of the hand parsed last when its game is unsupported.
  std::string_view unsupported_variant() const { return unsupported_variant_; }

 private:
  Outcome header(std::string_view line);
  void line(std::string_view line);
  bool marker(std::string_view line);
  bool table_line(std::string_view line);
  bool seat_line(std::string_view line);
  bool dealt_line(std::string_view line);
  bool post_line(std::string_view line);  // uses colons_
  void summary_line(std::string_view line);
  bool action_line(std::string_view line);  // uses colons_
  bool uncalled_line(std::string_view line);
  bool collected_line(std::string_view line);
  bool cashed_out_line(std::string_view line);

  Name player(std::string_view name);
  // Interns `text`, trying `last` first: consecutive hands of a file repeat their texts.
  static Name intern_like(Name& last, std::string_view text);
  void cards_of_groups(std::string_view text, std::vector<Card>& out);

  HandBuilder b_;
  Section section_ = Section::HEADER;
  bool in_summary_ = false;
  bool totals_seen_ = false;
  bool cancelled_ = false;
  std::string unread_seat_;  // the first line before the summary that began "Seat {digit}" but
                             // fit no form; "" for none
  bool balanced_ = false;
  bool cashed_out_seen_ = false;
  WideCents cashed_out_ = 0;  // the cash-outs among collected_cents
  WideCents unawarded_ = 0;   // the pot shares summary seat lines say were not awarded
  std::vector<PutIn> put_in_;
  std::string unsupported_variant_;
  std::vector<Card> scratch_cards_;
  std::vector<size_t> colons_;                // positions of ": " in the current line
  std::vector<std::string_view> seat_names_;  // the text of each seat's name, as b_.seats
  // The previous hand's texts, by place: most hands repeat them.
  Name last_variant_, last_currency_, last_table_;
  std::vector<Name> last_seats_;
};

Hand HandParser::build() {
  balanced_ = false;
  Hand hand = b_.build();
  if (!whole()) return hand;
  put_in_by_player(hand, put_in_);
  WideCents pot = 0;  // what was put in and not given back
  for (const PutIn& p : put_in_) pot += p.chips.total;
  for (const PlayerAmount& r : hand.returned_cents()) pot -= r.cents;
  // A cash-out pays a share of the pot's worth, never more than the pot holds.
  if (cashed_out_ > pot) return hand;
  WideCents gap = pot - hand.rake_cents() - unawarded_ + cashed_out_;
  for (const PlayerAmount& c : hand.collected_cents()) gap -= c.cents;
  if (gap == 0) {
    balanced_ = true;
    return hand;
  }
  const std::optional<ImpliedReturn> implied = implied_uncalled_bet(hand, put_in_);
  if (!implied || implied->cents != gap ||
      !HandBuilder::add_amount(b_.returned_cents, implied->player, implied->cents))
    return hand;
  balanced_ = true;
  return b_.build();
}

Name HandParser::intern_like(Name& last, std::string_view text) {
  if (last.str() != text) last = Name::intern(text);
  return last;
}

// The Name of a player: seated names are compared first, so most lines intern nothing.
Name HandParser::player(std::string_view name) {
  for (size_t i = 0; i < seat_names_.size(); ++i)
    if (seat_names_[i] == name) return b_.seats[i].player;
  return Name::intern(name);
}

// Appends the card codes of every bracket group of `text`, in order.
void HandParser::cards_of_groups(std::string_view text, std::vector<Card>& out) {
  size_t pos = 0;
  while (true) {
    const size_t open = text.find('[', pos);
    if (open == std::string_view::npos) return;
    const size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) return;
    match::split_cards(text.substr(open + 1, close - open - 1), out);
    pos = close + 1;
  }
}

Outcome HandParser::parse(std::string_view block) {
  b_.clear();
  seat_names_.clear();
  section_ = Section::HEADER;
  in_summary_ = false;
  totals_seen_ = false;
  cancelled_ = false;
  unread_seat_.clear();
  cashed_out_seen_ = false;
  cashed_out_ = 0;
  unawarded_ = 0;
  bool first = true;
  Outcome outcome = Outcome::kNotAHand;
  match::for_each_line(block, [&](std::string_view ln) {
    // A byte-order mark at a line's start (where joined files meet) is not part of the line.
    if (ln[0] == kBom[0]) {
      ln = without_boms(ln);
      if (ln.empty()) return true;
    }
    if (first) {
      first = false;
      if (!is_hand_start(ln)) return false;
      outcome = header(ln);
      if (outcome == Outcome::kUnreadableHeader)
        logger().warning(
            fmt::format("unparseable hand header: {}", utf8::first_code_points(ln, 60)));
      return outcome == Outcome::kHand;
    }
    line(ln);
    return true;
  });
  if (outcome == Outcome::kHand && cancelled_) return Outcome::kCancelled;
  if (outcome == Outcome::kHand && !unread_seat_.empty()) return Outcome::kUnreadableSeat;
  return outcome;
}

// "{prefix}{digits}:{ws+}[{club}{ws}]{variant} ({stakes}) - {date}", where the stakes are
// "{amount}/{amount}[ {word}]" or, for a mixed game's round, "{variant}, {amount}/{amount}[
// {word}]".
Outcome HandParser::header(std::string_view ln) {
  Cursor c(ln);
  if (!c.eat(hand_start_prefix(ln))) return Outcome::kUnreadableHeader;
  std::string_view id;
  if (!c.digits(id) || !c.eat(':')) return Outcome::kUnreadableHeader;
  const size_t ws_start = c.pos();
  const size_t first_ws = utf8::space_length(ln, ws_start);
  if (first_ws == 0) return Outcome::kUnreadableHeader;
  size_t ws_end = ws_start;
  while (ws_end < ln.size()) {
    const size_t w = utf8::space_length(ln, ws_end);
    if (w == 0) break;
    ws_end += w;
  }
  // The stakes at `s`; `sign` is the first amount's sign, else the second's.
  struct Stakes {
    std::string_view sb, bb, sign, word, date;
  };
  const auto stakes_at = [](Cursor s, Stakes& out) {
    std::string_view sb_sign, bb_sign;
    if (!s.signed_amount(sb_sign, out.sb) || !s.eat('/') || !s.signed_amount(bb_sign, out.bb))
      return false;
    // A capped table's cap: " - $10 Cap -".
    std::string_view cap, cap_sign;
    if (Cursor k = s; k.eat(" - ") && k.signed_amount(cap_sign, cap) && k.eat(" Cap -")) s = k;
    out.word = {};
    if (Cursor w = s; w.eat(' ')) {
      while (w.eat(' ')) {
      }
      if (w.word(out.word)) s = w;
    }
    if (!s.eat(") - ") || s.at_end()) return false;
    out.sign = sb_sign.empty() ? bb_sign : sb_sign;
    out.date = s.rest();
    return true;
  };
  const auto finish = [&](std::string_view variant_text, const Stakes& st) {
    const std::string_view variant = without_club(utf8::trim(variant_text));
    if (variant.empty()) return Outcome::kUnreadableHeader;
    if (!is_supported_game(variant)) {
      unsupported_variant_.assign(variant);
      return Outcome::kUnsupportedGame;
    }
    const std::string_view currency = st.word.empty() ? currency_of_sign(st.sign) : st.word;
    if (currency.empty()) return Outcome::kPlayMoney;
    b_.hand_id.assign(id);
    b_.variant = intern_like(last_variant_, variant);
    b_.currency = intern_like(last_currency_, currency);
    b_.datetime_et.assign(utf8::trim(st.date));
    b_.sb_cents = cents_of(st.sb);
    b_.bb_cents = cents_of(st.bb);
    return Outcome::kHand;
  };
  // The variant is the shortest text after the (greedy) run of blanks that lets the stakes
  // follow; only when none does may the run give back its last blank to a " (". A mixed game
  // names the round's variant inside the parentheses, before the stakes.
  const auto try_at = [&](size_t open, Outcome& outcome) {
    Cursor s(ln, open);
    if (!s.eat(" (")) return false;
    Stakes st;
    if (stakes_at(s, st)) {
      outcome = finish(ln.substr(ws_start, open - ws_start), st);
      return true;
    }
    const size_t inner = s.pos();
    const size_t comma = ln.find(", "sv, inner);
    if (comma == std::string_view::npos || comma == inner || !stakes_at(Cursor(ln, comma + 2), st))
      return false;
    outcome = finish(ln.substr(inner, comma - inner), st);
    return true;
  };
  Outcome outcome = Outcome::kUnreadableHeader;
  for (size_t open = ln.find(" ("sv, ws_end); open != std::string_view::npos;
       open = ln.find(" ("sv, open + 1)) {
    if (try_at(open, outcome)) return outcome;
  }
  if (ws_end - 1 >= ws_start + first_ws && ln[ws_end - 1] == ' ' && try_at(ws_end - 1, outcome))
    return outcome;
  // Stakes of no known form (6+ Hold'em's "Button Blind $5 - Ante $5 USD"): the game alone
  // may still say that it is unsupported.
  const size_t open = ln.find(" ("sv, ws_end);
  if (open == std::string_view::npos) return Outcome::kUnreadableHeader;
  const std::string_view variant = without_club(utf8::trim(ln.substr(ws_start, open - ws_start)));
  if (variant.empty() || is_supported_game(variant)) return Outcome::kUnreadableHeader;
  unsupported_variant_.assign(variant);
  return Outcome::kUnsupportedGame;
}

void HandParser::line(std::string_view ln) {
  // Every form is matched from the start of the line and no name begins with a blank, so a
  // line with leading blanks fits no rule.
  if (utf8::space_length_fast(ln, 0) > 0) return;
  // Dispatch on the first character where a form starts with a fixed word; the rules' order
  // of precedence is kept.
  const char c0 = ln[0];
  if (c0 == '*' && marker(ln)) return;
  if (c0 == 'T' && table_line(ln)) return;
  bool seat_like = false;  // a seat line's start whose seat form failed
  if (c0 == 'S' && !in_summary_) {
    if (seat_line(ln)) return;
    seat_like = match::has_prefix(ln, "Seat ") && ln.size() > 5 && ln[5] >= '0' && ln[5] <= '9';
  }
  if (c0 == 'D' && dealt_line(ln)) return;
  if (c0 == 'H' && !in_summary_ && match::has_prefix(ln, "Hand cancelled")) {
    cancelled_ = true;
    return;
  }
  // Names may hold ": ", so every ": " is a candidate end of a name.
  colons_.clear();
  match::find_colons(ln, colons_);
  if (!colons_.empty() && post_line(ln)) return;
  if (in_summary_) {
    summary_line(ln);
    return;
  }
  if (section_ != Section::HEADER && !colons_.empty() && action_line(ln)) return;
  if (c0 == 'U' && uncalled_line(ln)) return;
  if (collected_line(ln)) return;
  if (cashed_out_line(ln)) return;
  // A seat the hand cannot hold: its player and his money would be lost.
  if (seat_like && unread_seat_.empty()) unread_seat_.assign(ln);
}

bool HandParser::marker(std::string_view ln) {
  if (!match::has_prefix(ln, "*** ")) return false;
  struct Marker {
    std::string_view text;
    Section section;
    bool second;
  };
  static constexpr Marker kMarkers[] = {
      {"*** HOLE CARDS ***", Section::PREFLOP, false},
      {"*** FLOP ***", Section::FLOP, false},
      {"*** TURN ***", Section::TURN, false},
      {"*** RIVER ***", Section::RIVER, false},
      {"*** SHOW DOWN ***", Section::SHOWDOWN, false},
      {"*** SUMMARY ***", Section::HEADER, false},
      {"*** FIRST FLOP ***", Section::FLOP, false},
      {"*** FIRST TURN ***", Section::TURN, false},
      {"*** FIRST RIVER ***", Section::RIVER, false},
      {"*** SECOND FLOP ***", Section::FLOP, true},
      {"*** SECOND TURN ***", Section::TURN, true},
      {"*** SECOND RIVER ***", Section::RIVER, true},
  };
  for (const Marker& m : kMarkers) {
    if (!match::has_prefix(ln, m.text)) continue;
    if (m.text == kSummaryMarker) {
      in_summary_ = true;
      return true;
    }
    section_ = m.section;
    if (m.section == Section::FLOP || m.section == Section::TURN || m.section == Section::RIVER) {
      b_.streets_dealt.insert(street_of(m.section));
      scratch_cards_.clear();
      cards_of_groups(ln, scratch_cards_);
      if (m.second) b_.run_twice = true;
      std::vector<Card>& board = m.second ? b_.board2 : b_.board;
      if (m.section == Section::FLOP) {
        board.assign(scratch_cards_.begin(), scratch_cards_.end());
      } else if (!scratch_cards_.empty()) {
        board.push_back(scratch_cards_.back());
      }
    }
    return true;
  }
  return false;
}

// "Table '{name}' {digits}-max Seat #{digits} is the button"
bool HandParser::table_line(std::string_view ln) {
  if (!match::has_prefix(ln, "Table '")) return false;
  for (size_t q = ln.find("' "sv, 8); q != std::string_view::npos; q = ln.find("' "sv, q + 1)) {
    Cursor c(ln, q + 2);
    int32_t size, button;
    if (c.int32(size) && c.eat("-max Seat #") && c.int32(button) && c.eat(" is the button")) {
      b_.table = intern_like(last_table_, ln.substr(7, q - 7));
      b_.max_seats = size;
      b_.button_seat = button;
      return true;
    }
  }
  return false;
}

// "Seat {digits}: {name} ({amount} in chips)"
bool HandParser::seat_line(std::string_view ln) {
  Cursor c(ln);
  int32_t seat_no;
  if (!c.eat("Seat ") || !c.int32(seat_no) || !c.eat(": ")) return false;
  const size_t name_start = c.pos();
  for (size_t open = ln.find(" ("sv, name_start + 1); open != std::string_view::npos;
       open = ln.find(" ("sv, open + 1)) {
    Cursor s(ln, open + 2);
    std::string_view stack;
    if (s.amount(stack) && s.eat(" in chips)")) {
      const std::string_view name = ln.substr(name_start, open - name_start);
      const size_t index = b_.seats.size();
      if (index >= last_seats_.size()) last_seats_.resize(index + 1);
      b_.seats.push_back({seat_no, intern_like(last_seats_[index], name), cents_of(stack)});
      seat_names_.push_back(b_.seats.back().player.str());
      return true;
    }
  }
  return false;
}

// "Dealt to {name} {cards}"
bool HandParser::dealt_line(std::string_view ln) {
  if (!match::has_prefix(ln, "Dealt to ")) return false;
  const size_t name_start = 9;
  for (size_t open = ln.find(" ["sv, name_start + 1); open != std::string_view::npos;
       open = ln.find(" ["sv, open + 1)) {
    const size_t close = ln.find(']', open + 2);
    if (close == std::string_view::npos) return false;
    b_.hero = player(ln.substr(name_start, open - name_start));
    b_.hero_cards.clear();
    match::split_cards(ln.substr(open + 2, close - open - 2), b_.hero_cards);
    return true;
  }
  return false;
}

// "{name}: posts small blind|big blind|the ante|small & big blinds {amount}". Both blinds at
// once are a live big blind and a dead small blind: the dead part counts with the antes, as
// money no wager counts.
bool HandParser::post_line(std::string_view ln) {
  for (size_t colon : colons_) {
    Cursor c(ln, colon + 2);
    if (!c.eat("posts ")) continue;
    enum class Kind : uint8_t { kBlind, kAnte, kBothBlinds } kind;
    if (c.eat("small blind ") || c.eat("big blind ")) {
      kind = Kind::kBlind;
    } else if (c.eat("the ante ")) {
      kind = Kind::kAnte;
    } else if (c.eat("small & big blinds ")) {
      kind = Kind::kBothBlinds;
    } else {
      continue;
    }
    std::string_view run;
    if (!c.amount(run)) continue;
    const Name who = player(ln.substr(0, colon));
    if (kind != Kind::kBothBlinds) {
      add_cents(kind == Kind::kAnte ? b_.antes : b_.posts, who, run);
      return true;
    }
    const int64_t both = cents_of(run);
    const int64_t live = std::min(both, b_.bb_cents);
    if (!HandBuilder::add_amount(b_.posts, who, live) ||
        (both > live && !HandBuilder::add_amount(b_.antes, who, both - live)))
      throw MalformedAmount{run};
    return true;
  }
  return false;
}

// The first action form that fits decides, with the shortest name for that form.
bool HandParser::action_line(std::string_view ln) {
  const Street street = street_of(section_);

  auto add = [&](size_t colon, ActionType type, int64_t amount, int64_t to, bool all_in) {
    const Name who = player(ln.substr(0, colon));
    b_.actions.push_back({amount, to, who, street, type, all_in});
    if (all_in) HandBuilder::add_member(b_.all_in_players, who);
  };
  // 1. raises {amount} to {amount}
  for (size_t colon : colons_) {
    Cursor c(ln, colon + 2);
    std::string_view by, to;
    if (c.eat("raises ") && c.amount(by) && c.eat(" to ") && c.amount(to)) {
      add(colon, ActionType::RAISE, cents_of(by), cents_of(to), c.all_in_suffix());
      return true;
    }
  }
  // 2, 3. bets / calls {amount}
  for (ActionType type : {ActionType::BET, ActionType::CALL}) {
    const std::string_view verb = type == ActionType::BET ? "bets " : "calls ";
    for (size_t colon : colons_) {
      Cursor c(ln, colon + 2);
      std::string_view run;
      if (c.eat(verb) && c.amount(run)) {
        add(colon, type, cents_of(run), 0, c.all_in_suffix());
        return true;
      }
    }
  }
  // 4, 5. checks / folds
  for (ActionType type : {ActionType::CHECK, ActionType::FOLD}) {
    const std::string_view verb = type == ActionType::CHECK ? "checks" : "folds";
    for (size_t colon : colons_) {
      if (match::has_prefix(ln.substr(colon + 2), verb)) {
        add(colon, type, 0, 0, false);
        return true;
      }
    }
  }
  // 6. shows {cards}
  for (size_t colon : colons_) {
    Cursor c(ln, colon + 2);
    std::string_view inside;
    if (c.eat("shows ") && c.cards(inside)) {
      add(colon, ActionType::SHOW, 0, 0, false);
      const Name who = b_.actions.back().player;
      HandBuilder::add_member(b_.showdown_players, who);
      scratch_cards_.clear();
      match::split_cards(inside, scratch_cards_);
      b_.set_shown_cards(who, scratch_cards_);
      return true;
    }
  }
  // 7. mucks hand
  for (size_t colon : colons_) {
    if (match::has_prefix(ln.substr(colon + 2), "mucks hand")) {
      HandBuilder::add_member(b_.showdown_players, player(ln.substr(0, colon)));
      return true;
    }
  }
  return false;
}

// "Uncalled bet ({amount}) returned to {name to the end of the line}"
bool HandParser::uncalled_line(std::string_view ln) {
  Cursor c(ln);
  std::string_view run;
  if (!c.eat("Uncalled bet (") || !c.amount(run) || !c.eat(") returned to ")) return false;
  const std::string_view name = c.rest();
  if (name.empty()) return false;
  add_cents(b_.returned_cents, player(name), run);
  return true;
}

// "{name} collected {amount} from [main |side ]pot"
bool HandParser::collected_line(std::string_view ln) {
  for (size_t at = ln.find(" collected "sv, 1); at != std::string_view::npos;
       at = ln.find(" collected "sv, at + 1)) {
    Cursor c(ln, at + 11);
    std::string_view run;
    if (!c.amount(run) || !c.eat(" from ")) continue;
    if (!c.eat("main ")) c.eat("side ");
    if (!c.eat("pot")) continue;
    add_cents(b_.collected_cents, player(ln.substr(0, at)), run);
    return true;
  }
  return false;
}

// "{name} cashed out the hand for {amount}"
bool HandParser::cashed_out_line(std::string_view ln) {
  constexpr std::string_view kForm = " cashed out the hand for ";
  for (size_t at = ln.find(kForm, 1); at != std::string_view::npos; at = ln.find(kForm, at + 1)) {
    Cursor c(ln, at + kForm.size());
    std::string_view run;
    if (!c.amount(run)) continue;
    add_cents(b_.collected_cents, player(ln.substr(0, at)), run);
    cashed_out_ += cents_of(run);
    cashed_out_seen_ = true;
    return true;
  }
  return false;
}

void HandParser::summary_line(std::string_view ln) {
  // Totals: "Total pot {amount}[ any text]| Rake {amount}"
  const char c0 = ln[0];
  if (c0 == 'T' && match::has_prefix(ln, "Total pot ")) {
    Cursor c(ln, 10);
    std::string_view pot;
    if (c.amount(pot)) {
      const size_t after = c.pos();
      // The last "| Rake " with an amount wins, as a greedy "any text" would have it.
      for (size_t at = ln.rfind("| Rake "sv); at != std::string_view::npos && at >= after;
           at = at == 0 ? std::string_view::npos : ln.rfind("| Rake "sv, at - 1)) {
        // Text between the total and "| Rake " starts with a blank; without one, only a
        // "| Rake " right after the total fits.
        if (at != after && ln[after] != ' ') continue;
        Cursor r(ln, at + 7);
        std::string_view rake;
        if (!r.amount(rake)) continue;
        b_.total_pot_cents = cents_of(pot);
        b_.rake_cents = cents_of(rake);
        totals_seen_ = true;
        return;
      }
    }
  }
  if (c0 == 'H' && match::has_prefix(ln, "Hand was run twice")) {
    b_.run_twice = true;
    return;
  }
  auto board_line = [&](std::string_view prefix, std::vector<Card>& board, bool twice) {
    Cursor c(ln);
    std::string_view inside;
    if (!c.eat(prefix) || !c.cards(inside)) return false;
    board.clear();
    cards_of_groups(ln, board);
    if (twice) b_.run_twice = true;
    return true;
  };
  if (c0 == 'F' && board_line("FIRST Board ", b_.board, true)) return;
  if (c0 == 'S' && board_line("SECOND Board ", b_.board2, true)) return;
  if (c0 == 'B' && board_line("Board ", b_.board, false)) return;
  if (c0 != 'S') return;
  // Summary seat line: "Seat {digits}: {seated player's name}{rest}"
  Cursor c(ln);
  int32_t seat_no;
  if (!c.eat("Seat ") || !c.int32(seat_no) || !c.eat(": ")) return;
  const std::string_view after = c.rest();
  // The player seated at that number, when his name starts the text; otherwise the longest
  // seated name that does.
  size_t who = b_.seats.size();
  for (size_t i = 0; i < b_.seats.size(); ++i) {
    const std::string_view name = seat_names_[i];
    if (!match::has_prefix(after, name)) continue;
    if (b_.seats[i].seat_no == seat_no) {
      who = i;
      break;
    }
    if (who == b_.seats.size() || name.size() > seat_names_[who].size()) who = i;
  }
  if (who == b_.seats.size()) return;
  const std::string_view rest = after.substr(seat_names_[who].size());
  if (rest.find("showed"sv) != std::string_view::npos ||
      rest.find("mucked"sv) != std::string_view::npos)
    HandBuilder::add_member(b_.showdown_players, b_.seats[who].player);
  // "… and won ($25.23) with … (pot not awarded as player cashed out)", after a cash-out: the
  // pot keeps that share; an amount that cannot be read leaves the hand's chips short.
  if (cashed_out_seen_ && rest.find("pot not awarded"sv) != std::string_view::npos) {
    const size_t won = rest.find("won ("sv);
    std::string_view run;
    if (won == std::string_view::npos || !Cursor(rest, won + 5).amount(run)) return;
    if (const std::optional<int64_t> cents = try_cents_of(run)) unawarded_ += *cents;
  }
}

// The bytes of a whole file, read without first zero-filling the buffer.
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// Reads the whole file; throws std::system_error with the OS error. The file may grow while
// it is read (the client appends to it): whatever the reads return is taken.
FileBytes read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
  FileBytes out;
  size_t capacity = 0;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) capacity = static_cast<size_t>(st.st_size) + 1;
  capacity = std::max<size_t>(capacity, 64 * 1024);
  out.data = std::make_unique_for_overwrite<char[]>(capacity);
  while (true) {
    if (out.size == capacity) {
      capacity *= 2;
      auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(bigger.get(), out.data.get(), out.size);
      out.data = std::move(bigger);
    }
    const ssize_t n = ::read(fd, out.data.get() + out.size, capacity - out.size);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), path.string());
    }
    if (n == 0) break;
    out.size += static_cast<size_t>(n);
  }
  ::close(fd);
  return out;
}

// One parser per thread: its builder's lists keep their capacity from hand to hand.
HandParser& thread_parser() {
  thread_local HandParser parser;
  return parser;
}

// What one block of valid UTF-8 gave.
struct BlockResult {
  std::optional<Hand> hand;  // also a hand that has not reached its summary's total
  bool whole = false;        // the hand reached its summary's total
  bool balanced = false;     // a whole hand's chips add up
  std::string skipped;       // why a hand start gave no hand; "" otherwise
};

// Parses one block of valid UTF-8; logs a hand with a malformed amount, an unreadable seat line
// or chips that do not add up.
BlockResult parse_valid_block(std::string_view block) {
  HandParser& p = thread_parser();
  BlockResult out;
  Outcome outcome;
  try {
    outcome = p.parse(block);
  } catch (const MalformedAmount& bad) {
    const std::string_view id = p.hand().hand_id;
    logger().warning(fmt::format("skipped hand {}: malformed amount \"{}\"",
                                 id.empty() ? std::string_view("(unknown id)") : id,
                                 utf8::first_code_points(bad.run, 60)));
    out.skipped = kSkipMalformedAmount;
    return out;
  }
  switch (outcome) {
    case Outcome::kHand:
      out.hand = p.build();
      out.whole = p.whole();
      out.balanced = p.balanced();
      break;
    case Outcome::kNotAHand:
      break;
    case Outcome::kUnreadableHeader:
      out.skipped = kSkipUnreadableHeader;
      break;
    case Outcome::kUnsupportedGame:
      out.skipped = fmt::format("unsupported game: {}", p.unsupported_variant());
      break;
    case Outcome::kPlayMoney:
      out.skipped = kSkipPlayMoney;
      break;
    case Outcome::kCancelled:
      out.skipped = kSkipCancelled;
      break;
    case Outcome::kUnreadableSeat:
      logger().warning(fmt::format("skipped hand {}: {} \"{}\"", p.hand().hand_id,
                                   kSkipUnreadableSeat,
                                   utf8::first_code_points(p.unread_seat_line(), 60)));
      out.skipped = kSkipUnreadableSeat;
      break;
  }
  if (out.whole && !out.balanced)
    logger().warning(
        fmt::format("skipped hand {}: {}", out.hand->hand_id(), kSkipTotalsDoNotAddUp));
  return out;
}

// The whole hand of a block of valid UTF-8; counts a hand start that gave none in `skipped`.
std::optional<Hand> whole_hand_of(std::string_view block, SkippedHands* skipped) {
  BlockResult r = parse_valid_block(block);
  if (r.hand && r.whole && r.balanced) return std::move(r.hand);
  if (skipped != nullptr) {
    if (r.hand && r.whole) {
      skipped->add(kSkipTotalsDoNotAddUp);
    } else if (r.hand) {
      skipped->add(kSkipIncomplete);
    } else if (!r.skipped.empty()) {
      skipped->add(r.skipped);
    }
  }
  return std::nullopt;
}

}  // namespace

void SkippedHands::add(std::string_view reason, int64_t count) {
  for (Entry& e : entries_) {
    if (e.first == reason) {
      e.second += count;
      return;
    }
  }
  entries_.emplace_back(reason, count);
}

void SkippedHands::add(const SkippedHands& other) {
  for (const Entry& e : other.entries_) add(e.first, e.second);
}

int64_t SkippedHands::total() const {
  int64_t n = 0;
  for (const Entry& e : entries_) n += e.second;
  return n;
}

std::string_view without_boms(std::string_view text) {
  while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

bool is_hand_start(std::string_view line) { return !hand_start_prefix(without_boms(line)).empty(); }

std::vector<std::string_view> split_hand_blocks(std::string_view text) {
  text = without_boms(text);
  std::vector<std::string_view> blocks;
  size_t start = 0;
  auto cut = [&](size_t end) {
    const std::string_view block = text.substr(start, end - start);
    if (!utf8::is_blank(block)) blocks.push_back(block);
    start = end;
  };
  // Hand starts at positions > 0 follow a line feed; every prefix begins "PokerStars ", and a
  // byte-order mark may come first.
  for (size_t line_start = match::next_hand_start_candidate(text, 0); line_start < text.size();
       line_start = match::next_hand_start_candidate(text, line_start)) {
    if (is_hand_start(text.substr(line_start))) cut(line_start);
  }
  cut(text.size());
  return blocks;
}

std::optional<Hand> parse_hand(std::string_view block) {
  std::string storage;
  return parse_valid_block(utf8::history_view(block, storage)).hand;
}

std::optional<Hand> parse_whole_hand(std::string_view block, SkippedHands* skipped) {
  std::string storage;
  return whole_hand_of(utf8::history_view(block, storage), skipped);
}

std::vector<Hand> parse_text(std::string_view text, const ParseProgress& progress,
                             SkippedHands* skipped) {
  std::string storage;
  const std::string_view valid = utf8::history_view(text, storage);
  const std::vector<std::string_view> blocks = split_hand_blocks(valid);
  std::vector<Hand> hands;
  hands.reserve(blocks.size());
  // Replacement characters make `valid` longer than `text`: its offsets are scaled down.
  const double scale =
      valid.empty() ? 1.0 : static_cast<double>(text.size()) / static_cast<double>(valid.size());
  for (std::string_view block : blocks) {
    if (auto hand = whole_hand_of(block, skipped)) hands.push_back(std::move(*hand));
    if (progress) {
      const size_t end = static_cast<size_t>(block.data() + block.size() - valid.data());
      progress(static_cast<size_t>(static_cast<double>(end) * scale));
    }
  }
  if (progress) progress(text.size());
  return hands;
}

PartialParse parse_text_partial(std::string_view text) {
  std::string storage;
  const std::string_view valid = utf8::history_view(text, storage);
  const std::vector<std::string_view> blocks = split_hand_blocks(valid);
  PartialParse out;
  if (blocks.empty()) return out;
  out.hands.reserve(blocks.size());
  for (size_t i = 0; i + 1 < blocks.size(); ++i) {
    if (auto hand = whole_hand_of(blocks[i], &out.skipped)) out.hands.push_back(std::move(*hand));
  }
  // The last block may still grow: it is taken once whole, and never counted as skipped.
  const std::string_view last = blocks.back();
  if (last.find(kSummaryMarker) != std::string_view::npos) {
    if (auto hand = whole_hand_of(last, nullptr)) out.hands.push_back(std::move(*hand));
  }
  if (is_hand_start(last) &&
      (last.size() < kMaxTailChars || utf8::count_code_points(last) < kMaxTailChars))
    out.tail.assign(last);
  return out;
}

std::vector<Hand> parse_file(const std::filesystem::path& path, const ParseProgress& progress,
                             SkippedHands* skipped) {
  const FileBytes bytes = read_file(path);
  std::vector<Hand> hands = parse_text(bytes.view(), progress, skipped);
  logger().info(fmt::format("parsed {} hands from {}", hands.size(), path.filename().string()));
  return hands;
}

std::vector<Hand> parse_files(std::span<const std::filesystem::path> paths, SkippedHands* skipped) {
  std::vector<Hand> hands;
  for (const std::filesystem::path& file : paths) {
    std::vector<Hand> parsed = parse_file(file, {}, skipped);
    if (hands.empty()) {
      hands = std::move(parsed);
    } else {
      hands.insert(hands.end(), std::make_move_iterator(parsed.begin()),
                   std::make_move_iterator(parsed.end()));
    }
  }
  return hands;
}

}  // namespace feltwise

// Tests of the store's hand encoding: the exact text of one hand (key order, compact form,
// sorted sets, escapes as Python's json.dumps writes them), string escapes one by one, round
// trips over the real corpus and generated hands, blobs of other writers (missing optional
// keys, unknown keys, other key orders, blanks) and the blobs that must be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "hand/hand_json.h"
#include "hand/parser.h"
#include "store/hand_codec.h"

#if FELTWISE_HAVE_GEN
#include "generator.h"
#endif

namespace feltwise {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

Name N(std::string_view text) { return Name::intern(text); }

// Converts each code with card_from_text in the order given; card arrays are written in that
// order, so the board comes out as Qh, Ad, Ts, As, Qd rather than sorted.
std::vector<Card> cards(std::initializer_list<const char*> codes) {
  std::vector<Card> out;
  for (const char* c : codes) out.push_back(card_from_text(c));
  return out;
}

// Names that need every kind of escape: a Latin-1 letter, a character beyond the BMP, a
// full-width letter (sorts before the emoji by code point, after it in UTF-16), a quote and a
// backslash, control characters, "/" (never escaped) and DEL.
const std::string kZoe = "Zo\xC3\xA9";
const std::string kLucky = "\xF0\x9F\x98\x80Lucky";
// Used both as a seat name and as a key of posts, so its quote and backslash escapes are checked
// in a value and in an object key.
const std::string kQuote = "q\"b\\s";
const std::string kAce =
    "\xEF\xBC\xA1"
    "ce";
// Also the key of returned_cents, so its tab, control character and DEL must come out escaped
// inside an object key too.
const std::string kBell = "bell\x07\ttab\x1F/\x7F";

// A small hand with every field set; maps and sets filled out of sorted order.
HandBuilder small_builder() {
  HandBuilder b;
  b.hand_id = "254857";
  b.variant = N("Hold'em No Limit");
  b.sb_cents = 5;
  b.bb_cents = 10;
  b.currency = N("USD");
  b.datetime_et = "2025/08/02 5:24:53 ET";
  b.table = N("Wezen II");
  b.max_seats = 6;
  b.button_seat = 1;
  // Seat 5 is absent and one stack is negative. Each seat is written as [seat, name, stack] in the
  // order listed, with INT64_MAX printed in full.
  b.seats = {{1, N(kZoe), 1000},
             {2, N(kLucky), 900},
             {3, N(kQuote), 725},
             {4, N(kAce), -50},
             {6, N(kBell), INT64_MAX}};
  b.hero = N(kZoe);
  b.hero_cards = cards({"Ah", "Kd"});
  // The blob keeps these in the order listed, with kQuote's entry first.
  b.posts = {{N(kQuote), 10}, {N(kLucky), 5}};
  b.antes = {{N(kZoe), 2}};
  // Each initializer gives the two amounts, the player, street, type and all-in flag, but the
  // stored row is street, player, type, amount, amount, flag: the first is written as ["preflop",
  // name, "raise", 20, 30, false].
  b.actions = {{20, 30, N(kAce), Street::PREFLOP, ActionType::RAISE, false},
               {970, 1000, N(kZoe), Street::PREFLOP, ActionType::RAISE, true},
               {20, 0, N(kAce), Street::PREFLOP, ActionType::CALL, true},
               {0, 0, N(kZoe), Street::RIVER, ActionType::SHOW, false}};
  b.board = cards({"Qh", "Ad", "Ts", "As", "Qd"});
  b.board2 = cards({"2c", "3c", "4c", "5c", "6c"});
  b.run_twice = true;
  // Inserted as river, flop, turn, yet written as flop, turn, river: the set is kept in street
  // order.
  b.streets_dealt.insert(Street::RIVER);
  b.streets_dealt.insert(Street::FLOP);
  b.streets_dealt.insert(Street::TURN);
  // Written with Zoé ahead of the full-width name although given after it, since player sets are
  // sorted.
  b.showdown_players = {N(kAce), N(kZoe)};
  // Shown cards form a map, so they keep this insertion order (kAce, then kZoe) even though that
  // is not sorted.
  b.set_shown_cards(N(kAce), cards({"Jc", "Jd"}));
  b.set_shown_cards(N(kZoe), cards({"Ah", "Kd"}));
  // Written as Zoé, full-width, emoji, which is the order by code point; a UTF-16 comparison would
  // put the emoji second.
  b.all_in_players = {N(kZoe), N(kLucky), N(kAce)};
  b.collected_cents = {{N(kZoe), 1985}};
  // Checks that the most negative integer, as a map value, is written in full.
  b.returned_cents = {{N(kBell), INT64_MIN}};
  // 1985 collected plus 20 rake gives this pot.
  b.total_pot_cents = 2005;
  b.rake_cents = 20;
  return b;
}

// What Python's json.dumps(..., ensure_ascii=True, separators=(",", ":")) writes for the same
// hand as a dict.
const std::string kSmallBlob =
    R"({"hand_id":"254857","variant":"Hold'em No Limit","sb_cents":5,"bb_cents":10,)"
    R"("currency":"USD","datetime_et":"2025/08/02 5:24:53 ET","table":"Wezen II","max_seats":6,)"
    R"("button_seat":1,"seats":[[1,"Zo\u00e9",1000],[2,"\ud83d\ude00Lucky",900],)"
    R"([3,"q\"b\\s",725],[4,"\uff21ce",-50],)"
    R"([6,"bell\u0007\ttab\u001f/\u007f",9223372036854775807]],)"
    R"("hero":"Zo\u00e9","hero_cards":["Ah","Kd"],"posts":{"q\"b\\s":10,"\ud83d\ude00Lucky":5},)"
    R"("antes":{"Zo\u00e9":2},"actions":[["preflop","\uff21ce","raise",20,30,false],)"
    R"(["preflop","Zo\u00e9","raise",970,1000,true],["preflop","\uff21ce","call",20,0,true],)"
    R"(["river","Zo\u00e9","show",0,0,false]],"board":["Qh","Ad","Ts","As","Qd"],)"
    R"("board2":["2c","3c","4c","5c","6c"],"run_twice":true,)"
    R"("streets_dealt":["flop","turn","river"],)"
    R"("showdown_players":["Zo\u00e9","\uff21ce"],"shown_cards":{"\uff21ce":["Jc","Jd"],)"
    R"("Zo\u00e9":["Ah","Kd"]},"all_in_players":["Zo\u00e9","\uff21ce","\ud83d\ude00Lucky"],)"
    R"("collected_cents":{"Zo\u00e9":1985},)"
    R"("returned_cents":{"bell\u0007\ttab\u001f/\u007f":-9223372036854775808},)"
    R"("total_pot_cents":2005,"rake_cents":20})";

// Checks that `hand` survives encoding and decoding, and that the blob is plain-ASCII JSON
// that encodes again to itself.
void expect_round_trip(HandDecoder& decoder, const Hand& hand) {
  const std::string blob = encode_hand(hand);
  ASSERT_TRUE(std::all_of(blob.begin(), blob.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
      << blob;
  // Checked with nlohmann's own parser as well, so the syntax is judged apart from HandDecoder.
  ASSERT_TRUE(json::accept(blob)) << blob;
  // One decoder is passed in and reused for every hand of a test.
  const Hand back = decoder.decode(blob);
  // Compares the decoded hand with the original through hand_record_json, so the check does not
  // rest on the encoder alone.
  EXPECT_EQ(hand_record_json(back), hand_record_json(hand)) << blob;
  // Re-encoding must give the very same bytes, so decoding has to keep the stored order of sets
  // and maps.
  EXPECT_EQ(encode_hand(back), blob);
}

// The blob of the small hand with the value of `key` replaced by the raw JSON text `raw`.
std::string with_value(std::string_view key, std::string_view raw) {
  // Parsed as ordered_json, so the replaced key keeps its place and the rest keep the blob's key
  // order.
  json j = json::parse(kSmallBlob);
  // A placeholder string lets `raw` be text that no JSON value could hold, such as tru, a lone
  // surrogate or a key given twice.
  j[std::string(key)] = "@@";
  std::string s = j.dump();
  // Replaces the first quoted placeholder, four characters counting its quotes; no other @@ occurs
  // in the small blob.
  s.replace(s.find("\"@@\""), 4, raw);
  return s;
}

// The blob of the small hand without `keys`.
std::string without(std::initializer_list<const char*> keys) {
  // Erasing an absent key does nothing, so a name that is not in the blob leaves it unchanged.
  json j = json::parse(kSmallBlob);
  for (const char* k : keys) j.erase(k);
  // No indent and ensure_ascii on, so the text stays plain ASCII like kSmallBlob.
  return j.dump(-1, ' ', true);
}

// ---- The written text ----

TEST(EncodeHand, WritesTheExactCompactAsciiText) {
  const Hand h = small_builder().build();
  EXPECT_EQ(encode_hand(h), kSmallBlob);

  // The appending form adds to what is there.
  std::string out = "prefix";
  encode_hand(h, out);
  EXPECT_EQ(out, "prefix" + kSmallBlob);
}

TEST(EncodeHand, AnEmptyHandHasEveryKey) {
  // A default Hand writes all 26 keys with empty strings, zeros, false and empty containers, so
  // the optional keys appear here too.
  EXPECT_EQ(encode_hand(Hand()),
            R"({"hand_id":"","variant":"","sb_cents":0,"bb_cents":0,"currency":"",)"
            R"("datetime_et":"","table":"","max_seats":0,"button_seat":0,"seats":[],"hero":"",)"
            R"("hero_cards":[],"posts":{},"antes":{},"actions":[],"board":[],"board2":[],)"
            R"("run_twice":false,"streets_dealt":[],"showdown_players":[],"shown_cards":{},)"
            R"("all_in_players":[],"collected_cents":{},"returned_cents":{},"total_pot_cents":0,)"
            R"("rake_cents":0})");
}

TEST(EncodeHand, StringEscapes) {
  struct Case {
    std::string text;
    std::string written;  // as Python writes the text (ill-formed UTF-8 as U+FFFD)
  };
  // Each text is encoded and then read back; the ill-formed ones at the end come back changed.
  const Case cases[] = {
      {"", R"("")"},
      {"plain ~ text", R"("plain ~ text")"},
      {"\xC2\x80 \xDF\xBF \xE0\xA0\x80", R"("\u0080 \u07ff \u0800")"},
      {"\xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", R"("\uffff \ud800\udc00 \udbff\udfff")"},
      {"\"\\/", R"("\"\\/")"},
      // Long enough for the writer's eight-bytes-at-a-time scan, with escapes between.
      {"0123456789abcdef\"0123456\\789\xC3\xA9"
       "0123456789\x7F"
       "abcdefgh\x1F~~~~~~~~ !#[]{}~",
       R"("0123456789abcdef\"0123456\\789\u00e90123456789\u007fabcdefgh\u001f~~~~~~~~ !#[]{}~")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("nul\0\x01\x1F\x7F", 7), R"("nul\u0000\u0001\u001f\u007f")"},
      // Ill-formed: each maximal ill-formed part becomes one U+FFFD.
      {"a\xFF"
       "b",
       R"("a\ufffdb")"},
      {"\xE2\x82", R"("\ufffd")"},
      {"\xF0\x9F\x98 x", R"("\ufffd x")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"\xC0\xAF", R"("\ufffd\ufffd")"},
      {"\xC3\xA9\x80", R"("\u00e9\ufffd")"},
  };
  // One decoder for all the cases, reused after each decode.
  HandDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    HandBuilder b;
    // The text goes into the table field only, and table is always followed by max_seats, which
    // the search below relies on.
    b.table = N(c.text);
    const std::string blob = encode_hand(b.build());
    // Searched for between its own key and the next one, so a match cannot come from any other
    // field.
    EXPECT_NE(blob.find("\"table\":" + c.written + ",\"max_seats\""), std::string::npos) << blob;
    // Compared with the repaired text, since ill-formed bytes are written as U+FFFD and decode to
    // it.
    EXPECT_EQ(decoder.decode(blob).table(), utf8::repaired(c.text));
  }
}

// ---- Round trips ----

TEST(HandCodec, SmallHandRoundTrip) {
  HandDecoder decoder;
  const Hand h = small_builder().build();
  expect_round_trip(decoder, h);
  // The free decode_hand reads the exact expected text, not just whatever the encoder produced.
  const Hand back = decode_hand(kSmallBlob);
  // Sets come back in their stored (sorted) order, maps in the hand's order.
  EXPECT_EQ(std::vector<Name>(back.all_in_players().begin(), back.all_in_players().end()),
            (std::vector<Name>{N(kZoe), N(kAce), N(kLucky)}));
  // posts come back in the order listed, with kQuote first.
  ASSERT_EQ(back.posts().size(), 2u);
  EXPECT_EQ(back.posts()[0].player, N(kQuote));
  EXPECT_EQ(back.shown_cards_of(N(kAce)).size(), 2u);
  // Index 4 is the fifth listed seat, which is seat 6, since seat 5 is absent.
  EXPECT_EQ(back.seats()[4].stack_cents, INT64_MAX);
  EXPECT_EQ(back.returned_cents()[0].cents, INT64_MIN);
}

TEST(HandCodec, EveryCorpusHandRoundTrips) {
  // FELTWISE_CORPUS_DIR comes from the build; only the PokerStars histories under it are read.
  const fs::path root = fs::path(FELTWISE_CORPUS_DIR) / "pokerstars";
  std::vector<fs::path> files;
  // Checked first because a recursive directory iterator throws on a missing path. An empty list
  // then fails the count below with a message.
  if (fs::is_directory(root))
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  // Directory iteration order is unspecified, so the files are sorted to keep traces and failures
  // in the same order on every run.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 100u) << "corpus not found under " << root;

  HandDecoder decoder;
  size_t hands = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    // A file may hold several hands; each is traced by its id.
    for (const Hand& h : parse_file(path)) {
      SCOPED_TRACE(std::string(h.hand_id()));
      expect_round_trip(decoder, h);
      ++hands;
    }
  }
  EXPECT_GE(hands, 30u);
}

TEST(HandCodec, GeneratedHandsRoundTrip) {
#if FELTWISE_HAVE_GEN
  gen::GenOptions options;
  // A fixed seed gives the same generated text on every run, so a failing hand id can be
  // reproduced.
  options.seed = 20250802;
  options.hands = 3000;
  options.tables = 6;
  const std::vector<Hand> hands = parse_text(gen::generate_text(options));
  // Every generated hand must parse, so the count equals options.hands.
  ASSERT_EQ(hands.size(), 3000u);
  HandDecoder decoder;
  for (const Hand& h : hands) {
    SCOPED_TRACE(std::string(h.hand_id()));
    expect_round_trip(decoder, h);
  }
#else
  GTEST_SKIP() << "built without the hand generator";
#endif
}

// ---- Blobs of other writers ----

TEST(DecodeHand, OptionalKeysDefaultWhenMissing) {
  // These five keys are the optional ones: dropping all of them at once still decodes without
  // error.
  const Hand h =
      decode_hand(without({"antes", "board2", "run_twice", "shown_cards", "all_in_players"}));
  // The expected record is the full small hand with each dropped field set to its empty value.
  json expected = hand_record_json(small_builder().build());
  expected["antes"] = json::object();
  expected["board2"] = json::array();
  expected["run_twice"] = false;
  expected["shown_cards"] = json::object();
  expected["all_in_players"] = json::array();
  EXPECT_EQ(hand_record_json(h), expected);
}

TEST(DecodeHand, AcceptsOtherOrdersUnknownKeysBlanksAndLongerRows) {
  const json canonical = hand_record_json(small_builder().build());
  const json j = json::parse(kSmallBlob);

  // Keys in reverse order with unknown keys of every kind at the front, middle and end.
  json reversed = json::object();
  // A nested unknown value with arrays, objects, null and an escape, which the decoder must skip
  // whole.
  reversed["zz_front"] = json::parse(R"({"a":[1,{"b":null}],"c":"\u00e9","d":[[[]]]})");
  // Reverse iteration writes the known keys from rake_cents back to hand_id.
  for (auto it = j.rbegin(); it != j.rend(); ++it) {
    reversed[it.key()] = it.value();
    // A very large floating-point number after actions: unknown values are skipped even when no
    // integer field could hold them.
    if (it.key() == "actions") reversed["zz_middle"] = 1.5e300;
  }
  reversed["zz_end"] = nullptr;

  // Rows longer than today's: later elements are ignored.
  json longer = j;
  // An extra string after the stack in the first seat, and an object after the all-in flag in the
  // second action.
  longer["seats"][0].push_back("seat note");
  longer["actions"][1].push_back(json::object({{"x", 1}}));

  std::string escaped_keys = kSmallBlob;
  // Only the hero key matches, because the search includes the closing quote and colon, so
  // hero_cards is left alone. The key must be compared after unescaping.
  escaped_keys.replace(escaped_keys.find("\"hero\":"), 7, R"("her\u006f":)");

  // dump(2) writes raw UTF-8 with newlines and indents (ensure_ascii is off), unlike the ASCII
  // dumps beside it.
  const std::pair<const char*, std::string> cases[] = {
      {"reversed with unknown keys", reversed.dump(-1, ' ', true)},
      {"raw UTF-8 and blanks", j.dump(2)},
      {"longer rows", longer.dump()},
      {"an escaped key", escaped_keys},
      {"blanks around the object", " \n\t" + kSmallBlob + "\r\n "},
  };
  HandDecoder decoder;
  for (const auto& [name, blob] : cases) {
    SCOPED_TRACE(name);
    // Every variant must decode to the same record as the canonical hand.
    EXPECT_EQ(hand_record_json(decoder.decode(blob)), canonical) << blob;
  }
}

TEST(DecodeHand, TakesEveryStreetAndActionType) {
  // post, muck and collect never come from the parser but are valid stored values.
  std::string rows;
  // Every street is paired with every action type, all for the same player P with amounts 1 and 2.
  for (Street s : kAllStreets)
    for (ActionType t : kAllActionTypes) {
      if (!rows.empty()) rows += ',';
      rows += "[\"" + std::string(to_text(s)) + "\",\"P\",\"" + std::string(to_text(t)) +
              "\",1,2,false]";
    }
  const Hand h = decode_hand(with_value("actions", "[" + rows + "]"));
  // One action for each pair, with none dropped or merged.
  ASSERT_EQ(h.actions().size(), std::size(kAllStreets) * std::size(kAllActionTypes));
  size_t i = 0;
  // The order must follow the rows as written.
  for (Street s : kAllStreets)
    for (ActionType t : kAllActionTypes) {
      EXPECT_EQ(h.actions()[i].street, s);
      EXPECT_EQ(h.actions()[i].type, t);
      ++i;
    }
}

// ---- Refused blobs ----

TEST(DecodeHand, MissingRequiredKeys) {
  // With the five optional keys tested above, these make up all 26 keys the encoder writes;
  // dropping any one of them must fail.
  const char* required[] = {"hand_id",
                            "variant",
                            "sb_cents",
                            "bb_cents",
                            "currency",
                            "datetime_et",
                            "table",
                            "max_seats",
                            "button_seat",
                            "seats",
                            "hero",
                            "hero_cards",
                            "posts",
                            "actions",
                            "board",
                            "streets_dealt",
                            "showdown_players",
                            "collected_cents",
                            "returned_cents",
                            "total_pot_cents",
                            "rake_cents"};
  HandDecoder decoder;
  for (const char* key : required) {
    SCOPED_TRACE(key);
    // Uses try/catch rather than EXPECT_THROW because the message must also name the key.
    try {
      decoder.decode(without({key}));
      ADD_FAILURE() << "decoded without " << key;
    } catch (const HandDecodeError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + std::string(key) + "\": missing"),
                std::string::npos)
          << e.what();
    }
  }
}

TEST(DecodeHand, RefusesBadBlobs) {
  struct Case {
    const char* name;
    std::string blob;
    const char* message;  // a part of the error's text
  };
  // An empty message matches any error text, since searching for an empty string succeeds at
  // position 0; those cases only require a HandDecodeError.
  const Case cases[] = {
      // Not JSON, or not one whole object.
      {"empty", "", ""},
      {"blank", "  \n", ""},
      {"not JSON", "hand 254857", ""},
      {"an array", "[]", ""},
      {"null", "null", ""},
      {"a string", R"("{}")", ""},
      {"cut in the middle", kSmallBlob.substr(0, kSmallBlob.size() / 2), ""},
      {"cut before the last brace", kSmallBlob.substr(0, kSmallBlob.size() - 1), ""},
      {"cut after a key", R"({"hand_id":)", ""},
      {"text after the object", kSmallBlob + " x", ""},
      {"a second object", kSmallBlob + "{}", ""},
      {"a stray brace", kSmallBlob + "}", ""},
      {"a missing comma", with_value("board", R"(["Qh" "Ad"])"), ""},
      {"a bad literal", with_value("run_twice", "tru"), ""},
      {"a bad escape", with_value("hero", R"("Zo\x")"), ""},
      {"a lone surrogate", with_value("hero", R"("\ud83d")"), ""},
      {"ill-formed UTF-8", with_value("hero", "\"Zo\xE9\""), ""},
      {"a raw control character", with_value("hero", "\"a\x01z\""), ""},
      // Wrong types.
      {"id as a number", with_value("hand_id", "254857"), "hand_id"},
      {"cents as text", with_value("sb_cents", R"("5")"), "sb_cents"},
      {"cents as a fraction", with_value("bb_cents", "10.0"), "bb_cents"},
      {"cents with an exponent", with_value("rake_cents", "2e1"), "rake_cents"},
      {"cents as a boolean", with_value("total_pot_cents", "true"), "total_pot_cents"},
      {"null hero", with_value("hero", "null"), "hero"},
      {"seats as an object", with_value("seats", "{}"), "seats"},
      {"a short seat", with_value("seats", R"([[1,"A"]])"), "seats"},
      {"a seat's player as a number", with_value("seats", "[[1,2,3]]"), "seats"},
      {"a short action", with_value("actions", R"([["preflop","A","fold",0,0]])"), "actions"},
      {"an unknown street", with_value("actions", R"([["preriver","A","fold",0,0,false]])"),
       "unknown street \"preriver\""},
      {"an unknown action type", with_value("actions", R"([["flop","A","smile",0,0,false]])"),
       "unknown action type \"smile\""},
      {"all-in as text", with_value("actions", R"([["flop","A","fold",0,0,"no"]])"), "actions"},
      {"a card as a number", with_value("hero_cards", "[1]"), "hero_cards"},
      {"posts as an array", with_value("posts", "[]"), "posts"},
      {"a post as text", with_value("posts", R"({"A":"5"})"), "posts"},
      {"run_twice as a number", with_value("run_twice", "1"), "run_twice"},
      {"an unknown dealt street", with_value("streets_dealt", R"(["flop","fifth"])"),
       "streets_dealt"},
      {"a set as text", with_value("showdown_players", R"("A")"), "showdown_players"},
      {"shown cards as text", with_value("shown_cards", R"({"A":"AhKd"})"), "shown_cards"},
      // Integers beyond 64 bits, and seat numbers beyond 32.
      {"cents above int64", with_value("sb_cents", "9223372036854775808"), "sb_cents"},
      {"cents below int64", with_value("sb_cents", "-9223372036854775809"), ""},
      {"a huge amount in an action",
       with_value("actions", R"([["flop","A","bet",100000000000000000000,0,false]])"), ""},
      {"a stack above int64", with_value("seats", R"([[1,"A",18446744073709551616]])"), ""},
      {"seat count above int32", with_value("max_seats", "2147483648"), "max_seats"},
      {"seat number below int32", with_value("seats", R"([[-2147483649,"A",1]])"), "seats"},
      // Keys given twice.
      {"a key twice", R"({"hero":"A",)" + kSmallBlob.substr(1), "\"hero\": key given twice"},
      {"a player twice in a map", with_value("posts", R"({"A":5,"B":1,"A":3})"),
       "player \"A\" twice"},
      {"a player twice in shown cards", with_value("shown_cards", R"({"A":["Ah"],"A":[]})"),
       "player \"A\" twice"},
  };
  // The same decoder meets every bad blob; the final check below shows it still decodes
  // afterwards.
  HandDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      decoder.decode(c.blob);
      ADD_FAILURE() << "decoded: " << c.blob;
    } catch (const HandDecodeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Every proper prefix of a blob is refused.
  for (size_t n = 0; n < kSmallBlob.size(); ++n)
    EXPECT_THROW(decoder.decode(kSmallBlob.substr(0, n)), HandDecodeError) << n;
  // A failed decode leaves the decoder usable.
  EXPECT_EQ(encode_hand(decoder.decode(kSmallBlob)), kSmallBlob);
}

TEST(DecodeHand, IntegerLimitsAreKept) {
  // INT64_MIN is accepted, while one less is refused among the bad blobs, so the lower edge is
  // exact.
  const Hand h = decode_hand(with_value("sb_cents", "-9223372036854775808"));
  EXPECT_EQ(h.sb_cents(), INT64_MIN);
  // Seat numbers at both int32 edges are kept, and a stack written as -0 is a valid integer.
  const Hand g = decode_hand(with_value("seats", R"([[2147483647,"A",-0],[-2147483648,"B",0]])"));
  EXPECT_EQ(g.seats()[0].seat_no, INT32_MAX);
  EXPECT_EQ(g.seats()[1].seat_no, INT32_MIN);
  // -0 reads back as plain zero.
  EXPECT_EQ(g.seats()[0].stack_cents, 0);
}

}  // namespace
}  // namespace feltwise

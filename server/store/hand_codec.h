// hand_codec: the store's encoding of a Hand, a stored file format.
//
// A hand is one compact JSON object (no blanks after "," and ":") in pure ASCII: every
// non-ASCII character is a \u escape, characters beyond the Basic Multilingual Plane a
// surrogate pair. Keys in this order: hand_id, variant, sb_cents, bb_cents, currency,
// datetime_et, table, max_seats, button_seat, seats ([seat_no, player, stack_cents] arrays),
// hero, hero_cards, posts, antes, actions ([street, player, type, amount_cents, to_cents,
// all_in] arrays), board, board2, run_twice, streets_dealt, showdown_players (sorted),
// shown_cards, all_in_players (sorted), collected_cents, returned_cents, total_pot_cents,
// rake_cents. Maps are objects in the hand's order of players. Strings are escaped as Python's
// json.dumps(ensure_ascii=True) escapes them (\" \\ \b \f \n \r \t, other characters below
// U+0020 and U+007F upwards as lower-case \uXXXX), so both writers give the same text; bytes of a
// text that are not well-formed UTF-8 are written as U+FFFD. streets_dealt is written in street
// order, but its order carries no meaning and readers must not rely on it.
//
// Decoding ignores unknown keys; antes, board2, run_twice, shown_cards and all_in_players may
// be missing (empty, empty, false, empty, empty); every other key is required. Keys may come in
// any order (the writer's order is the fast path), blanks may surround any token, and seat and
// action arrays longer than three and six elements are accepted with the extra elements
// ignored. Refused with HandDecodeError: text that is not exactly one JSON object (the values of
// unknown keys must be valid JSON too), a key given twice at the top level or a player given
// twice in a map, a value of the wrong type, an unknown street or action type, a number that is
// not an integer or does not fit 64 bits (32 bits for seat numbers and max_seats). A decoded
// hand holds the two name sets in their stored (sorted) order.
//
// Threading: encode_hand is pure. A HandDecoder belongs to one thread at a time; decode_hand
// uses a decoder of the calling thread.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hand/model.h"

namespace feltwise {

// A stored hand that cannot be decoded (not JSON, a required key missing, a wrong type).
class HandDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends the encoding of `hand` to `out`.
void encode_hand(const Hand& hand, std::string& out);
// The encoding of `hand`.
std::string encode_hand(const Hand& hand);

// Decodes many blobs in a row, reusing its buffers.
class HandDecoder {
 public:
  HandDecoder();
  ~HandDecoder();
  HandDecoder(const HandDecoder&) = delete;
  HandDecoder& operator=(const HandDecoder&) = delete;

  // The hand encoded in `blob`; throws HandDecodeError.
  Hand decode(std::string_view blob);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The hand encoded in `blob`; throws HandDecodeError.
Hand decode_hand(std::string_view blob);

}  // namespace feltwise

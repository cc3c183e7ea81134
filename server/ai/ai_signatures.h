// ai_signatures: the signatures that key and validate the cached AI texts.
//
// Every AI text is stored in the summary table under a key together with a signature of the
// inputs it was written from; a stored text is reused only while the current signature equals
// the stored one. A signature is the first 16 lower-case hexadecimal characters of the SHA-256
// digest of a text built from those inputs (UTF-8). The drift and study signatures are the
// texts themselves, not digests.
//
// Numbers inside signature texts are written by shortest_decimal: the shortest decimal that
// reads back to the same double, with at least one decimal ("3.5", "-12.0", "0.1").
//
// Threading: pure functions; thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ai/llm.h"
#include "stats/stats.h"

namespace feltwise {

// The lower-case hexadecimal SHA-256 digest (64 characters) of the bytes of `text`.
std::string sha256_hex(std::string_view text);

// The first 16 characters of sha256_hex(text): the form of every digest signature.
std::string signature_of(std::string_view text);

// `value` in the shortest decimal form that reads back to the same double, with at least one
// decimal ("3.5", "-12.0", "6.0", "0.1", "7.25"). This is format_float of base/json_text.h, so the
// rare magnitudes below 1e-4 or from 1e16 on take its exponent form ("1e-05", "1e+16") and
// non-finite values are written "null"; neither occurs in win rates, deltas or scores.
std::string shortest_decimal(double value);

// The text that player_stats_hash digests: hands, vpip, pfr, 3-bet, flop c-bet, fold to c-bet,
// aggression factor, WTSD and W$SD joined by "|", percentages rounded (half to even) to one
// decimal and the aggression factor to two, e.g. "250|23.5|18.0|7.2|61.0|45.5|2.75|27.1|52.3".
std::string stats_hash_text(const PlayerStats& stats);

// The signature of a player's statistics: signature_of(stats_hash_text(stats)). Keys the
// player read, the leak report and the session debriefs, and enters coach_cache_sig.
std::string player_stats_hash(const PlayerStats& stats);

// The signature of the progress picture: `window_bb_per_100` holds the win-rate windows'
// bb_per_100 values in order and `trends` the stat trends' (attr, current) pairs in order. The
// digested text is the windows joined by "|", "#", then "attr:current" joined by "|".
std::string progress_sig(std::span<const double> window_bb_per_100,
                         std::span<const std::pair<std::string, double>> trends);

// The signature (and key suffix) of a coach answer: the question trimmed and lower-cased
// (ASCII letters; other characters kept), "#", the hero's player_stats_hash, "#", the model name,
// "#", the first 16 hexadecimal characters of the SHA-256 of the system prompt (stable across
// runs), "#", then "role:content" for every history turn as received, joined by "|". The same
// question with another history, or the same turns in another order, is another entry.
std::string coach_cache_sig(std::string_view question, std::string_view stats_hash,
                            std::string_view model, std::string_view system_prompt,
                            std::span<const Turn> history);

// The signature of a tilt note: for each drift in order (its stat label, its delta), the label
// immediately followed by shortest_decimal(delta), joined by "|" ("VPIP6.2|FOLD TO CBET-5.0").
std::string drift_signature(std::span<const std::pair<std::string, double>> drifts);

// The signature of a study note: the candidate's score as shortest_decimal ("7.5", "6.0").
std::string study_signature(double score);

}  // namespace feltwise

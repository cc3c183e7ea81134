/*
 * Builds cache and change keys for the AI features. Stats, progress figures and coach requests are
 * first written as canonical text, then hashed with OpenSSL's SHA-256 and cut to 16 hex
 * characters. Stats use fixed decimals, so values that round to the same figures give the same
 * key; other numbers use the shortest decimal form. drift_signature and study_signature return
 * their text unhashed.
 */
#include "ai/ai_signatures.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "base/json_text.h"
#include "base/money.h"
#include "base/utf8.h"

namespace feltwise {

namespace {

// `value` rounded half to even to `decimals` places and written with exactly that many.
std::string fixed(double value, int decimals) {
  // For example, fixed(12.25, 1) gives "12.2" and fixed(3, 2) gives "3.00".
  return fmt::format("{:.{}f}", round_half_even(value, decimals), decimals);
}

}  // namespace

std::string sha256_hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // A failed digest throws instead of returning a short or empty hash.
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two lowercase hex digits, high nibble first, so 0xA7 gives "a7" and
    // SHA-256's 32 bytes give 64 characters.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

// Sixteen hex characters are the digest's first 8 bytes.
std::string signature_of(std::string_view text) { return sha256_hex(text).substr(0, 16); }

std::string shortest_decimal(double value) { return format_float(value); }

std::string stats_hash_text(const PlayerStats& s) {
  // The field order and each precision are part of the key: changing either changes every stored
  // hash.
  return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}", s.hands, fixed(s.vpip_pct, 1),
                     fixed(s.pfr_pct, 1), fixed(s.three_bet_pct, 1), fixed(s.cbet_flop_pct, 1),
                     fixed(s.fold_to_cbet_pct, 1), fixed(s.aggression_factor, 2),
                     fixed(s.wtsd_pct, 1), fixed(s.wsd_pct, 1));
}

std::string player_stats_hash(const PlayerStats& stats) {
  return signature_of(stats_hash_text(stats));
}

std::string progress_sig(std::span<const double> window_bb_per_100,
                         std::span<const std::pair<std::string, double>> trends) {
  std::string text;
  for (size_t i = 0; i < window_bb_per_100.size(); ++i) {
    if (i > 0) text += '|';
    text += shortest_decimal(window_bb_per_100[i]);
  }
  // '#' keeps the windows apart from the trends, so an empty list on either side still gives a
  // distinct text.
  text += '#';
  for (size_t i = 0; i < trends.size(); ++i) {
    if (i > 0) text += '|';
    text += trends[i].first;
    text += ':';
    text += shortest_decimal(trends[i].second);
  }
  return signature_of(text);
}

std::string coach_cache_sig(std::string_view question, std::string_view stats_hash,
                            std::string_view model, std::string_view system_prompt,
                            std::span<const Turn> history) {
  // Only ASCII letters are lowered, after trimming: "  Why? " and "why?" share a key, while
  // non-ASCII bytes stay as they are.
  std::string text(utf8::trim(question));
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  text += '#';
  text += stats_hash;
  text += '#';
  text += model;
  text += '#';
  // The system prompt enters as its own 16-character signature, not as its full text.
  text += signature_of(system_prompt);
  text += '#';
  for (size_t i = 0; i < history.size(); ++i) {
    if (i > 0) text += '|';
    text += history[i].role;
    text += ':';
    text += history[i].content;
  }
  return signature_of(text);
}

std::string drift_signature(std::span<const std::pair<std::string, double>> drifts) {
  std::string text;
  for (size_t i = 0; i < drifts.size(); ++i) {
    if (i > 0) text += '|';
    text += drifts[i].first;
    text += shortest_decimal(drifts[i].second);
  }
  return text;
}

std::string study_signature(double score) { return shortest_decimal(score); }

}  // namespace feltwise

// text_out: fast appending of hand-history text to one growing buffer.
//
// The writers append every piece of a line straight into the caller's std::string, so a hand
// costs no allocation once the buffer has grown. Amounts are written the way the PokerStars
// client writes them: "$2", "$0.50", "$13.53" (no ".00" for whole dollars).
//
// Threading: stateless helpers over a caller-owned buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace feltwise::gen {

// Appends the decimal digits of `value` to `out`.
inline void append_uint(std::string& out, uint64_t value) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(p, static_cast<size_t>(end - p));
}

// Appends `value` (0..99) as two digits.
inline void append_2digits(std::string& out, unsigned value) {
  const char pair[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  out.append(pair, 2);
}

// Appends a non-negative amount of cents as the client writes dollars: "$2", "$0.05", "$1.50".
inline void append_money(std::string& out, int64_t cents) {
  out.push_back('$');
  append_uint(out, static_cast<uint64_t>(cents / 100));
  const unsigned rest = static_cast<unsigned>(cents % 100);
  if (rest != 0) {
    out.push_back('.');
    append_2digits(out, rest);
  }
}

// Writes one line of text piece by piece into a buffer, ending it with a line feed.
class LineOut {
 public:
  explicit LineOut(std::string& out) : out_(out) {}

  LineOut& operator<<(std::string_view s) {
    out_.append(s.data(), s.size());
    return *this;
  }
  LineOut& operator<<(char c) {
    out_.push_back(c);
    return *this;
  }
  // A plain whole number.
  LineOut& num(uint64_t v) {
    append_uint(out_, v);
    return *this;
  }
  // An amount of cents as dollars.
  LineOut& money(int64_t cents) {
    append_money(out_, cents);
    return *this;
  }
  // Ends the line.
  void end() { out_.push_back('\n'); }

  std::string& buffer() { return out_; }

 private:
  std::string& out_;
};

}  // namespace feltwise::gen

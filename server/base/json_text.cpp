/*
 * Writes nlohmann::ordered_json as text with its own serializer. write_json starts write_value at
 * depth 0; write_value writes scalars directly, escapes strings through write_string, formats
 * doubles through format_float, and recurses into containers. Indentation travels as a depth, and
 * newline writes indent × depth spaces.
 */
#include "base/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

namespace feltwise {

namespace {

// Appends `text` as a JSON string.
void write_string(std::string_view text, std::string& out) {
  out += '"';
  // Runs of bytes that need no escape are copied with a single append; plain marks where the
  // pending run starts.
  size_t plain = 0;  // start of the run not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass through unchanged, so multi-byte UTF-8 is copied as is without
    // validation.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

void newline(std::string& out, int indent, int depth) {
  out += '\n';
  out.append(static_cast<size_t>(indent) * static_cast<size_t>(depth), ' ');
}

void write_value(const nlohmann::ordered_json& v, std::string& out, int indent, int depth) {
  using V = nlohmann::ordered_json::value_t;
  switch (v.type()) {
    case V::null:
      out += "null";
      return;
    // Discarded and binary values have no JSON form and, like null, are written as null.
    case V::discarded:
      out += "null";
      return;
    case V::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case V::number_integer: {
      char buf[24];
      const auto r = std::to_chars(buf, buf + sizeof buf, v.get<int64_t>());
      out.append(buf, r.ptr);
      return;
    }
    case V::number_unsigned: {
      char buf[24];
      const auto r = std::to_chars(buf, buf + sizeof buf, v.get<uint64_t>());
      out.append(buf, r.ptr);
      return;
    }
    case V::number_float:
      out += format_float(v.get<double>());
      return;
    case V::string:
      write_string(v.get_ref<const std::string&>(), out);
      return;
    case V::binary:
      out += "null";
      return;
    case V::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        // A negative indent writes no line breaks, which gives the compact form; an empty
        // container stays "[]" or "{}" even when indented.
        if (indent >= 0) newline(out, indent, depth + 1);
        write_value(item, out, indent, depth + 1);
      }
      if (indent >= 0) newline(out, indent, depth);
      out += ']';
      return;
    }
    case V::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out += ',';
        first = false;
        if (indent >= 0) newline(out, indent, depth + 1);
        write_string(key, out);
        out += indent >= 0 ? ": " : ":";
        write_value(item, out, indent, depth + 1);
      }
      if (indent >= 0) newline(out, indent, depth);
      out += '}';
      return;
    }
  }
}

}  // namespace

std::string format_float(double value) {
  if (!std::isfinite(value)) return "null";
  // The shortest round-trip digits in scientific form: "d[.ddd]e±XX".
  char sci[40];
  // With no precision given, to_chars writes the shortest digits that round-trip, e.g.
  // 33.333333333333336 gives "3.3333333333333336e+01".
  const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const std::string_view text(sci, static_cast<size_t>(r.ptr - sci));
  const size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  std::string out;
  if (!mantissa.empty() && mantissa[0] == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // The decimal point sits after `point` digits: value = 0.digits × 10^point.
  const int point = exponent + 1;
  // A point from -3 to 16 covers magnitudes from 1e-4 up to below 1e16; 1e-05 has point -4 and
  // takes the exponent form.
  if (point > -4 && point <= 16) {
    if (point <= 0) {
      // 0.00012 gives digits "12" and point -3, written as "0.00012".
      out += "0.";
      out.append(static_cast<size_t>(-point), '0');
      out += digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
      // Whole values are padded with zeros and end in ".0": 100.0 gives digits "1" and point 3,
      // written as "100.0".
      out += digits;
      out.append(static_cast<size_t>(point) - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<size_t>(point));
      out += '.';
      out.append(digits, static_cast<size_t>(point));
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  char exp[16];
  // The exponent always has at least two digits: 1e16 has digits "1" and no fraction, so it is
  // written as "1e+16".
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  out += exp;
  return out;
}

void write_json(const nlohmann::ordered_json& value, std::string& out, int indent) {
  write_value(value, out, indent, 0);
}

std::string dump_json(const nlohmann::ordered_json& value, int indent) {
  std::string out;
  write_json(value, out, indent);
  return out;
}

}  // namespace feltwise

// glossary: plain-language explanations of the statistics — what each one measures, how to
// read a high or low value and what range is healthy — served unchanged to the interface,
// which shows them as tooltips and looks entries up by key and by lower-cased short label.
//
// Threading: immutable data and pure functions; thread-safe.
#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace feltwise {

// One statistic's explanation. Its JSON form has the keys "key", "name", "short", "what",
// "read" and "healthy", in that order.
struct StatInfo {
  std::string_view key;          // the entry's identifier, e.g. "fold_to_cbet"
  std::string_view name;         // the full name
  std::string_view short_label;  // the abbreviation of tables and the HUD (JSON key "short")
  std::string_view what;         // what the statistic measures
  std::string_view read;         // how to read high and low values
  std::string_view healthy;      // the healthy range
};

// Every entry, in the order of the served list; the short labels are distinct in lower case.
extern const std::array<StatInfo, 17> kGlossary;

// The JSON form of one entry.
nlohmann::ordered_json to_json(const StatInfo& info);

// The glossary as served: one object per entry of kGlossary, in order.
nlohmann::ordered_json as_list();

}  // namespace feltwise

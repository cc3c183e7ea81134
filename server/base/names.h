// names: interned texts.
//
// Player names, card codes, table names and game texts repeat across hundreds of thousands of
// hands. A `Name` is a 32-bit id of one such text; the text itself is stored once per process
// and lives until the process ends (the table only grows, which bounds it by the number of
// distinct texts ever seen). Two Names are equal exactly when their texts are equal.
//
// Threading: `Name::intern` and `Name::str` may be called from any thread at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace feltwise {

class Name {
 public:
  // The empty text.
  constexpr Name() = default;

  // Returns the Name of `text`, adding the text to the process-wide table on first sight.
  static Name intern(std::string_view text);

  // Returns the Name of `text` when it was interned before, without adding it; for look-ups
  // with outside text (a query parameter) that should not grow the table.
  static std::optional<Name> find(std::string_view text);

  // The text of this Name; valid for the life of the process.
  std::string_view str() const;
  operator std::string_view() const { return str(); }

  bool empty() const { return id_ == 0; }
  uint32_t id() const { return id_; }

  friend bool operator==(Name a, Name b) { return a.id_ == b.id_; }
  friend bool operator==(Name a, std::string_view b) { return a.str() == b; }

  // Number of distinct texts interned so far (the empty text included) and the bytes they hold.
  static size_t table_size();
  static size_t table_bytes();

 private:
  explicit constexpr Name(uint32_t id) : id_(id) {}
  uint32_t id_ = 0;
};

// Orders Names by their text (byte-wise), for writers that sort sets of names.
struct NameTextLess {
  bool operator()(Name a, Name b) const { return a.str() < b.str(); }
};

}  // namespace feltwise

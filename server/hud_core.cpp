// (in progress)
#include "hud_core.h"

namespace feltwise {

// Returns an empty list whatever the table holds.
std::vector<LiveHand> TableState::all_hands() const { return {}; }
// Takes the hero name and clock by value and moves them into the members, so temporaries passed in
// are not copied.
HudCore::HudCore(std::string hero, Clock clock) : hero_(std::move(hero)), clock_(std::move(clock)) {}
// Returns 0 for any text and optional table name.
int HudCore::feed(std::string_view, std::optional<std::string>) { return 0; }
int HudCore::poll(const std::filesystem::path&) { return 0; }
std::vector<std::string> HudCore::tables() const { return {}; }
std::vector<std::string> HudCore::recent_tables(int) const { return {}; }
std::map<std::string, PlayerStats> HudCore::table_state(std::string_view) const { return {}; }
Seating HudCore::table_seating(std::string_view) const { return {}; }
std::vector<LiveHand> HudCore::live_hands_for(std::string_view, std::string_view) const { return {}; }
int32_t HudCore::table_button(std::string_view) const { return 0; }
// Returns 6 for any table name, while the other queries answer empty or zero.
int32_t HudCore::table_max_seats(std::string_view) const { return 6; }
uint64_t HudCore::table_version(std::string_view) const { return 0; }
// Returns 0 for any idle bound; no table is dropped.
size_t HudCore::forget_idle_tables(double) { return 0; }

}  // namespace feltwise

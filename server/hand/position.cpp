#include "hand/position.h"

namespace feltwise {
namespace {

constexpr std::string_view kMiddle[] = {"UTG", "UTG1", "MP", "MP1", "LJ", "HJ", "CO"};

// Label of the seat at `index` of the walk (0 = seat after the button) at a table of n seats.
std::string_view label_at(size_t n, size_t index) {
  if (index + 1 == n) return "BTN";
  if (n == 2) return "BB";
  if (index == 0) return "SB";
  if (index == 1) return "BB";
  if (n == 6) {
    static constexpr std::string_view six[] = {"EP", "MP", "CO"};
    return six[index - 2];
  }
  const size_t middle = index - 2;  // 0-based among the n-3 middle seats
  if (n <= 10) return kMiddle[middle];
  // More than ten seats: UTG UTG1 MP MP1, then "MP2" for every extra seat, then LJ HJ CO.
  const size_t extra = n - 10;
  if (middle < 4) return kMiddle[middle];
  if (middle >= 4 + extra) return kMiddle[middle - extra];
  return "MP2";
}

}  // namespace

std::string_view position_of(const Hand& hand, Name player) {
  const auto seats = hand.seats();
  if (seats.empty()) return "";
  int32_t player_seat = 0;
  bool seated = false;
  bool button_seated = false;
  for (const Seat& s : seats) {
    if (!seated && s.player == player) {
      player_seat = s.seat_no;
      seated = true;
    }
    if (s.seat_no == hand.button_seat()) button_seated = true;
  }
  if (!seated || !button_seated) return "";
  // Walking order = ascending seat numbers rotated to start after the button. The player's
  // index in it is the count of seats after the button up to and including him, minus one.
  const size_t n = seats.size();
  size_t after_button = 0;   // seats numbered above the button
  size_t before_player = 0;  // seats numbered below the player's seat
  for (const Seat& s : seats) {
    if (s.seat_no > hand.button_seat()) ++after_button;
    if (s.seat_no < player_seat) ++before_player;
  }
  size_t index;
  if (player_seat > hand.button_seat()) {
    index = before_player - (n - after_button);
  } else {
    index = after_button + before_player;
  }
  return label_at(n, index);
}

}  // namespace feltwise

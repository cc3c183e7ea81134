// A seat entry of the live HUD answer for the overlay's tests: an opponent with 120 hands,
// changed by `extra`.
import type { ServerSeat } from "./matching";

export function seatOf(extra: Partial<ServerSeat> = {}): ServerSeat {
  return {
    player: "Villain",
    is_hero: false,
    seat_no: 3,
    hands: 120,
    session_hands: 14,
    vpip: 27.5,
    pfr: 18.4,
    three_bet: 6.5,
    af: 2.25,
    fold_cbet: 48.6,
    stack_bb: 101.4,
    tilting: false,
    sd_count: 0,
    sd_grid: null,
    three_bet_opp: 40,
    fold_cbet_opp: 20,
    ...extra,
  };
}

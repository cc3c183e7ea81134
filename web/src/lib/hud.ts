// The HUD tab's rules: which state an answer of GET /api/hud/live puts the tab in, and the
// cells of each seat's row in the live table. Pure.

import { af, fixed } from "./format";
import { playerType, type PlayerType } from "./playerType";

// The reason the server gives when no hand-history folder is known; every other inactive
// reason means it is looking for tables.
export const kNoPathReason = "no hand-history path configured";

// A seat entry of the live answer; a 0 opportunity count means its figure has no chance yet.
export interface HudSeat {
  player: string;
  is_hero: boolean;
  seat_no: number;
  hands: number;
  vpip: number;
  pfr: number;
  three_bet: number;
  cbet: number;
  af: number;
  tilting: boolean;
  tilt_reasons: string[];
  three_bet_opp?: number;
  cbet_opp?: number;
}

// GET /api/hud/live; `table` and `seats` (the first table) only while active.
export interface HudAnswer {
  active: boolean;
  reason?: string;
  table?: string;
  seats?: HudSeat[];
}

export type HudState = "live" | "not-connected" | "looking";

// The tab's state for an answer: live while active, not connected without a hand-history
// folder, otherwise looking for tables.
export function hudState(answer: HudAnswer): HudState {
  if (answer.active) return "live";
  return answer.reason === kNoPathReason ? "not-connected" : "looking";
}

// The cells of a seat's row: the name (" (you)" for the hero), the tilt mark's tooltip (null
// when not tilting), the figures as sent ("–" for a statistic without an opportunity), the
// player type (null for the hero) and how the row is highlighted: as the hero's, as a
// tilting player's, or not at all.
export interface HudRow {
  key: string;
  name: string;
  tilt: string | null;
  hands: string;
  vpip: string;
  pfr: string;
  threeBet: string;
  cbet: string;
  af: string;
  type: PlayerType | null;
  highlight: "hero" | "tilting" | null;
}

export const kNoValue = "–";

// A percentage as sent (1 decimal), or "–" when its opportunity count is known to be 0.
function share(value: number, opportunities: number | undefined): string {
  return opportunities === 0 ? kNoValue : fixed(value, 1);
}

export function hudRow(seat: HudSeat): HudRow {
  return {
    key: `${seat.seat_no}:${seat.player}`,
    name: seat.is_hero ? `${seat.player} (you)` : seat.player,
    tilt: seat.tilting ? seat.tilt_reasons.join("; ") : null,
    hands: String(seat.hands),
    vpip: share(seat.vpip, seat.hands),
    pfr: share(seat.pfr, seat.hands),
    threeBet: share(seat.three_bet, seat.three_bet_opp),
    cbet: share(seat.cbet, seat.cbet_opp),
    af: seat.hands === 0 ? kNoValue : af(seat.af),
    type: seat.is_hero ? null : playerType(seat.vpip, seat.pfr, seat.af),
    highlight: seat.is_hero ? "hero" : seat.tilting ? "tilting" : null,
  };
}

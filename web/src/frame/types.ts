// The shapes of the server's answers that the frame, Dashboard and Players read.

import type { Summary, WinningsPoint } from "../lib/dashboard";
import type { FilterOptions } from "../lib/filterOptions";
import type { CurrencyHands, FilterSelection } from "../lib/filterQuery";
import type { StatsMoney } from "../lib/statsMoney";

export type { Summary, WinningsPoint };

// One entry of GET /api/opponents: an opponent's statistics (the table reads these; its money
// comes in either shape of StatsMoney).
export interface Opponent extends StatsMoney {
  player: string;
  hands: number;
  vpip_pct: number;
  pfr_pct: number;
  three_bet_pct: number;
  cbet_flop_pct: number;
  fold_to_cbet_pct: number;
  aggression_factor: number;
  // The opportunity counts of the percentages that have their own (VPIP and PFR are out of
  // `hands`).
  three_bet_opp?: number;
  cbet_opp?: number;
  fold_cbet_opp?: number;
}

// What one successful data load brings.
export interface FrameData {
  summary: Summary;
  opponents: Opponent[];
  winnings: WinningsPoint[];
  currencies: CurrencyHands[]; // the hero's currencies, most hands first
  options: FilterOptions; // the hero's games, stakes and largest table, for the filter bar
}

// What the content area gives every page: the frame's last data load (a new object after each
// reload, so pages pass it as a dependency to reload their own data with it), the filter
// bar's selection, the player dialog's opener, and the call that clears the Coach tab's
// waiting-debrief dot once a page has shown an available debrief.
export interface PageProps {
  data: FrameData;
  filter: FilterSelection;
  onFilter: (filter: FilterSelection) => void;
  onOpenPlayer: (player: string) => void;
  onDebriefSeen: () => void;
}

// GET /api/onboarding.
export interface OnboardingState {
  onboarded: boolean;
  hero_name: string;
  skill_level: string;
  hh_folder: string;
  hand_count: number;
}

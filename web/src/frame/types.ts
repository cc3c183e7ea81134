// The shapes of the server's answers that the frame, Dashboard and Players read.

export interface Summary {
  player: string;
  hands: number;
  net_cents: number;
  bb_100?: number | null;
  vpip_pct: number;
  pfr_pct: number;
  three_bet_pct: number;
  cbet_flop_pct: number;
  wtsd_pct: number;
  wsd_pct: number;
  wwsf_pct?: number | null;
  fold_to_3bet_pct?: number | null;
  aggression_factor: number;
  cold_call_pct: number;
  cold_call_opp: number;
  call_2bet_pct: number;
  call_2bet_opp: number;
  squeeze_pct: number;
  squeeze_opp: number;
  cold_4bet_pct: number;
  cold_4bet_opp: number;
  total_rake_cents: number;
  rake_per_hand_cents: number;
}

export interface Opponent {
  player: string;
  hands: number;
  vpip_pct: number;
  pfr_pct: number;
  three_bet_pct: number;
  cbet_flop_pct: number;
  fold_to_cbet_pct: number;
  aggression_factor: number;
}

export interface WinningsPoint {
  hand_index: number;
  cumulative_bb: number;
}

// What one successful data load brings.
export interface FrameData {
  summary: Summary;
  opponents: Opponent[];
  winnings: WinningsPoint[];
}

// GET /api/onboarding.
export interface OnboardingState {
  onboarded: boolean;
  hero_name: string;
  skill_level: string;
  hh_folder: string;
  hand_count: number;
}

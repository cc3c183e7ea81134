// Rules of the player detail dialog: the answers of the player endpoints it reads, the
// Overview cells with their samples, the texts of made/opportunity tallies, the shown-down
// hands bar and chips, the per-street and postflop-line rows, and the notice of an empty AI
// read. Pure.

import type { Tier } from "./rangeGrid";
import type { RangeCellData } from "./rangeGrid";
import { af, countText, datePart, fixed, kNoValue, pct1, pct1Of, pctOf } from "./format";

// GET /api/player/<name>/detail → `overall`: percentages rounded to 1 decimal, with the counts
// they were made from (VPIP and PFR out of `hands`, WTSD and WWSF out of `saw_flop_n`, W$SD
// out of `showdown_n`). Servers before the counts send only the percentages.
export interface DetailOverall {
  hands: number;
  vpip: number;
  pfr: number;
  three_bet: number;
  cbet: number;
  fold_to_cbet: number;
  af: number;
  wtsd: number;
  wsd: number;
  wwsf?: number | null;
  fold_to_3bet?: number | null;
  fold_to_3bet_opp?: number;
  bb_100?: number;
  cold_call?: number;
  cold_call_opp?: number;
  call_2bet?: number;
  call_2bet_opp?: number;
  squeeze?: number;
  squeeze_opp?: number;
  cold_4bet?: number;
  cold_4bet_opp?: number;
  vpip_n?: number;
  pfr_n?: number;
  three_bet_n?: number;
  three_bet_opp?: number;
  cbet_n?: number;
  cbet_opp?: number;
  fold_cbet_n?: number;
  fold_cbet_opp?: number;
  saw_flop_n?: number;
  showdown_n?: number;
  won_showdown_n?: number;
  wwsf_n?: number;
  fold_3bet_n?: number;
  cold_call_n?: number;
  call_2bet_n?: number;
  squeeze_n?: number;
  cold_4bet_n?: number;
}

export interface PositionRow {
  position: string;
  hands: number;
  vpip: number;
  pfr: number;
  three_bet: number;
  three_bet_n?: number;
  three_bet_opp?: number;
}

// A made/opportunity tally; `pct` is null without opportunities.
export interface Tally {
  pct: number | null;
  made: number;
  opp: number;
}

export type LineKey = "cbet" | "fold_to_cbet" | "call_cbet" | "raise_cbet" | "check_raise" | "donk";

export interface StreetRow {
  bets: number;
  raises: number;
  calls: number;
  checks: number;
  folds: number;
  actions: number;
  agg_factor: number | null;
  agg_factor_inf: boolean;
  agg_frequency: number;
  lines?: Partial<Record<LineKey, Tally>>;
}

export type StreetName = "preflop" | "flop" | "turn" | "river";
export const kStreets: readonly StreetName[] = ["preflop", "flop", "turn", "river"];

export type StealKey =
  "attempt_to_steal" | "fold_blind_to_steal" | "three_bet_steal" | "call_steal";

export interface PlayerDetail {
  player: string;
  overall: DetailOverall;
  by_position: PositionRow[];
  by_street: Partial<Record<StreetName, StreetRow>>;
  steals?: Partial<Record<StealKey, Tally>> | null;
}

// One revealed holding of GET /api/player/<name>/showdowns, newest first.
export interface RevealedHand {
  hand_id: string;
  date: string;
  cards: string[];
  label: string;
  tier: string;
  won: boolean;
}

export interface Showdowns {
  n_revealed: number;
  loose_showdown_pct: number;
  tiers: Partial<Record<Tier, number>>;
  recent: RevealedHand[];
  grid: Record<string, RangeCellData>;
}

// A tally with the opponent's count named `n` (GET /api/player/<name>/vs-hero).
export interface VsTally {
  pct: number | null;
  n: number;
  opp: number;
}

export interface VsHero {
  hands_together: number;
  pots_contested: number;
  hero_net_cents: number;
  threebets_your_opens: VsTally;
  folds_to_your_3bet: VsTally;
  folds_to_your_cbet: VsTally;
}

// GET /api/player/<name>/summary: the AI read, empty when none could be made; `ai_error` and
// `reason` (a sentence for the user) say why.
export interface PlayerRead {
  summary: string;
  ai_error?: string;
  reason?: string;
}

// An Overview cell: its label (a glossary label), its value, the small-print note after it
// ("(7)": a count of opportunities) and the sample below it ("6/7").
export interface OverviewCell {
  label: string;
  value: string;
  note: string | null;
  sample: string | null;
}

// Below this many opportunities the F3B cell names its count.
export const kSmallF3bSample = 10;

type OverallKey = keyof DetailOverall;

function num(overall: DetailOverall, key: OverallKey | null): number | undefined {
  if (key === null) return undefined;
  const value = overall[key];
  return typeof value === "number" ? value : undefined;
}

// A percentage cell: "–" without an opportunity, else "<value>%" with its sample when known.
function pctCell(
  overall: DetailOverall,
  label: string,
  value: OverallKey,
  made: OverallKey | null,
  opp: OverallKey,
  note: string | null = null,
): OverviewCell {
  const n = num(overall, made);
  const d = num(overall, opp);
  return {
    label,
    value: pctOf(num(overall, value), d),
    note,
    sample: n !== undefined && d !== undefined && d > 0 ? countText(n, d) : null,
  };
}

const kSituational: readonly [string, OverallKey, OverallKey, OverallKey][] = [
  ["Cold Call", "cold_call", "cold_call_n", "cold_call_opp"],
  ["Call 2B", "call_2bet", "call_2bet_n", "call_2bet_opp"],
  ["Sqz", "squeeze", "squeeze_n", "squeeze_opp"],
  ["Cold 4B", "cold_4bet", "cold_4bet_n", "cold_4bet_opp"],
];

// The Overview cells in order: VPIP, PFR, 3B, CB, FCB, AF, WTSD, W$SD; WWSF and F3B when sent
// (F3B noting its opportunities below 10); Cold Call, Call 2B, Sqz and Cold 4B, each noting its
// opportunities, only when it had any.
export function overviewCells(overall: DetailOverall): OverviewCell[] {
  const cells: OverviewCell[] = [
    pctCell(overall, "VPIP", "vpip", "vpip_n", "hands"),
    pctCell(overall, "PFR", "pfr", "pfr_n", "hands"),
    pctCell(overall, "3B", "three_bet", "three_bet_n", "three_bet_opp"),
    pctCell(overall, "CB", "cbet", "cbet_n", "cbet_opp"),
    pctCell(overall, "FCB", "fold_to_cbet", "fold_cbet_n", "fold_cbet_opp"),
    { label: "AF", value: af(overall.af), note: null, sample: null },
    pctCell(overall, "WTSD", "wtsd", "showdown_n", "saw_flop_n"),
    pctCell(overall, "W$SD", "wsd", "won_showdown_n", "showdown_n"),
  ];
  if (overall.wwsf != null) cells.push(pctCell(overall, "WWSF", "wwsf", "wwsf_n", "saw_flop_n"));
  if (overall.fold_to_3bet != null) {
    const opp = overall.fold_to_3bet_opp;
    const note = opp !== undefined && opp < kSmallF3bSample ? `(${opp})` : null;
    cells.push(pctCell(overall, "F3B", "fold_to_3bet", "fold_3bet_n", "fold_to_3bet_opp", note));
  }
  for (const [label, value, made, opp] of kSituational) {
    const d = num(overall, opp) ?? 0;
    if (d > 0) cells.push(pctCell(overall, label, value, made, opp, `(${d})`));
  }
  return cells;
}

// A tally as "<pct> (<made>/<opp>)" (1 decimal, no "%"), or "–" without an opportunity.
export function tallyText(tally: Tally | null | undefined): string {
  if (!tally || tally.opp === 0 || tally.pct == null) return kNoValue;
  return `${fixed(tally.pct, 1)} (${countText(tally.made, tally.opp)})`;
}

// A head-to-head tally as "<pct>% (<n>/<opp>)", or "–" without an opportunity.
export function vsText(tally: VsTally | null | undefined): string {
  if (!tally || tally.opp === 0 || tally.pct == null) return kNoValue;
  return `${fixed(tally.pct, 1)}% (${countText(tally.n, tally.opp)})`;
}

// A By position row's cells: Pos, Hands, VPIP, PFR, 3B ("–" without a 3-bet spot).
export function positionCells(row: PositionRow): string[] {
  return [
    row.position,
    String(row.hands),
    pct1Of(row.vpip, row.hands),
    pct1Of(row.pfr, row.hands),
    pct1Of(row.three_bet, row.three_bet_opp),
  ];
}

// A By street row's cells after the street's name: AF ("∞" for aggression without a call),
// Agg% ("–" without a bet, raise, call or fold), Bet, Raise, Call, Check, Fold.
export function streetCells(row: StreetRow): string[] {
  const decisions = row.bets + row.raises + row.calls + row.folds;
  return [
    row.agg_factor_inf ? "∞" : af(row.agg_factor),
    decisions === 0 ? kNoValue : pct1(row.agg_frequency),
    String(row.bets),
    String(row.raises),
    String(row.calls),
    String(row.checks),
    String(row.folds),
  ];
}

export const kLineColumns: readonly [string, LineKey][] = [
  ["CBet", "cbet"],
  ["F2CB", "fold_to_cbet"],
  ["Call CB", "call_cbet"],
  ["Raise CB", "raise_cbet"],
  ["XR", "check_raise"],
  ["Donk", "donk"],
];

// The postflop-lines rows: flop, turn and river, each only when one of its lines had an
// opportunity, with the six lines' tally texts.
export function lineRows(detail: PlayerDetail): { street: StreetName; cells: string[] }[] {
  const rows: { street: StreetName; cells: string[] }[] = [];
  for (const street of kStreets.slice(1)) {
    const lines = detail.by_street[street]?.lines;
    if (!lines || !kLineColumns.some(([, key]) => (lines[key]?.opp ?? 0) > 0)) continue;
    rows.push({ street, cells: kLineColumns.map(([, key]) => tallyText(lines[key])) });
  }
  return rows;
}

export const kStealColumns: readonly [string, StealKey][] = [
  ["Attempt Steal", "attempt_to_steal"],
  ["Fold Blind v Steal", "fold_blind_to_steal"],
  ["3Bet v Steal", "three_bet_steal"],
  ["Call Steal", "call_steal"],
];

export const kTiers: readonly Tier[] = ["premium", "strong", "speculative", "junk"];

// The shown-down hands bar: one segment per tier with a count above 0, in tier order.
export function tierSegments(tiers: Showdowns["tiers"]): { tier: Tier; count: number }[] {
  return kTiers.map((tier) => ({ tier, count: tiers[tier] ?? 0 })).filter((s) => s.count > 0);
}

// The heading of the shown-down hands section.
export function showdownTitle(s: Pick<Showdowns, "n_revealed" | "loose_showdown_pct">): string {
  return `Shown-down hands (${s.n_revealed} revealed · ${fixed(s.loose_showdown_pct, 1)}% speculative/junk)`;
}

// A chip of the recent shown-down hands: one label, drawn with its most recent showing.
export interface ShowdownChip {
  label: string;
  tier: string;
  cards: string[];
  won: boolean; // the most recent showing won
  count: number;
  tooltip: string;
}

export const kChipHands = 50;
export const kMaxChips = 20;

// The chips of the most recent 50 revealed hands (newest first): one per label, the most
// often shown first (equal counts: the most recently shown first), at most 20.
export function showdownChips(recent: readonly RevealedHand[]): ShowdownChip[] {
  const groups = new Map<string, { newest: RevealedHand; count: number }>();
  for (const hand of recent.slice(0, kChipHands)) {
    const group = groups.get(hand.label);
    if (group) group.count++;
    else groups.set(hand.label, { newest: hand, count: 1 });
  }
  return [...groups.values()]
    .sort((a, b) => b.count - a.count)
    .slice(0, kMaxChips)
    .map(({ newest, count }) => ({
      label: newest.label,
      tier: newest.tier,
      cards: newest.cards,
      won: newest.won,
      count,
      tooltip:
        `${newest.label} (${newest.tier}) — shown ${count}× · ` +
        `${newest.won ? "won" : "lost"} most recent · ${datePart(newest.date)}`,
    }));
}

// The notice under the AI read button when the read came back empty: the server's own
// sentence when it sent one (it names the missing key and where it goes), else a plain one.
export function emptyReadNotice(read: PlayerRead): string {
  const reason = read.reason?.trim();
  if (reason) return reason;
  if (read.ai_error === "too_few_hands")
    return "No read yet: there are too few hands on this player so far.";
  if (read.ai_error === "no_api_key")
    return "No read: no AI service is set up yet. Add a key in Settings.";
  return "No read could be made: the sample may still be too small, or no AI service is set up.";
}

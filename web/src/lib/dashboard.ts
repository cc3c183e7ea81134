// Rules of the Dashboard and the Players table: the win rate shown under Net Won, the stat
// cards and their texts, the opponents' sort order, and which load failures mean the engine is
// not up yet. Pure.

import { af, bb100Text, money, pct, rakePerHandText, signClass, type SignClass } from "./format";
import { amountsOf, type StatsMoney } from "./statsMoney";

// GET /api/summary: the hero's statistics; its money in one currency or in several.
export interface Summary extends StatsMoney {
  player?: string;
  hands: number;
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
  cold_call_pct?: number;
  cold_call_opp?: number;
  call_2bet_pct?: number;
  call_2bet_opp?: number;
  squeeze_pct?: number;
  squeeze_opp?: number;
  cold_4bet_pct?: number;
  cold_4bet_opp?: number;
}

export interface WinningsPoint {
  hand_index: number;
  cumulative_bb: number;
}

// One figure of a card's value line; only Net Won's are coloured by their sign.
export interface CardPart {
  text: string;
  sign: SignClass | null;
}

// A stat card: its label, its value (one part, or one per currency for money in several),
// and the line below it.
export interface StatCard {
  label: string;
  value: CardPart[];
  sub: string | null;
}

// The separator between the parts of a card's value ("$975.37 · €121.47").
export const kPartSeparator = " · ";

// A card's value as one text.
export function cardText(card: StatCard): string {
  return card.value.map((part) => part.text).join(kPartSeparator);
}

// The win rate under Net Won: the summary's bb_100 when present, else the last winnings point's
// cumulative_bb ÷ hands × 100 when there are points and hands, else 0.
export function dashboardBb100(summary: Summary, points: readonly WinningsPoint[]): number {
  if (summary.bb_100 != null) return summary.bb_100;
  const last = points[points.length - 1];
  if (!last || !(summary.hands > 0)) return 0;
  return (last.cumulative_bb / summary.hands) * 100;
}

const kOptional: readonly [string, keyof Summary, keyof Summary][] = [
  ["Cold Call", "cold_call_pct", "cold_call_opp"],
  ["Call 2B", "call_2bet_pct", "call_2bet_opp"],
  ["Sqz", "squeeze_pct", "squeeze_opp"],
  ["Cold 4B", "cold_4bet_pct", "cold_4bet_opp"],
];

// The Dashboard's stat cards in order: Net Won, the eight percentages, AF, the four optional
// percentages whose opportunity count is above 0, Rake Paid. Money is written in the summary's
// currency, or, for hands in several, as each currency's sum side by side, the rake per hand
// likewise.
export function statCards(summary: Summary, points: readonly WinningsPoint[]): StatCard[] {
  const card = (label: string, value: string): StatCard => ({
    label,
    value: [{ text: value, sign: null }],
    sub: null,
  });
  const net = amountsOf(summary, "net_cents").map((a) => ({
    text: money(a.cents, a.currency),
    sign: signClass(a.cents),
  }));
  const rake = amountsOf(summary, "total_rake_cents").map((a) => ({
    text: money(a.cents, a.currency),
    sign: null,
  }));
  const rakePerHand = amountsOf(summary, "rake_per_hand_cents")
    .map((a) => rakePerHandText(a.cents))
    .join(kPartSeparator);
  const cards: StatCard[] = [
    { label: "Net Won", value: net, sub: bb100Text(dashboardBb100(summary, points)) },
    card("VPIP", pct(summary.vpip_pct)),
    card("PFR", pct(summary.pfr_pct)),
    card("3-Bet", pct(summary.three_bet_pct)),
    card("C-Bet", pct(summary.cbet_flop_pct)),
    card("WTSD", pct(summary.wtsd_pct)),
    card("W$SD", pct(summary.wsd_pct)),
    card("WWSF", pct(summary.wwsf_pct)),
    card("F3B", pct(summary.fold_to_3bet_pct)),
    card("AF", af(summary.aggression_factor)),
  ];
  for (const [label, value, opp] of kOptional) {
    if (Number(summary[opp] ?? 0) > 0) cards.push(card(label, pct(summary[value] as number)));
  }
  cards.push({ label: "Rake Paid", value: rake, sub: rakePerHand });
  return cards;
}

export type SortKey =
  | "player"
  | "hands"
  | "vpip_pct"
  | "pfr_pct"
  | "three_bet_pct"
  | "cbet_flop_pct"
  | "fold_to_cbet_pct"
  | "aggression_factor";

export interface SortState {
  key: SortKey;
  descending: boolean;
}

export const kDefaultSort: SortState = { key: "hands", descending: true };

// The sort after a click on a column header: the same column reverses, a new one starts
// descending.
export function nextSort(current: SortState, clicked: SortKey): SortState {
  return clicked === current.key
    ? { key: clicked, descending: !current.descending }
    : { key: clicked, descending: true };
}

export type OpponentRow = { player: string } & Partial<Record<SortKey, number | string>>;

// The rows sorted by the raw values of a column (text comparison for names; a missing number
// sorts as the smallest); equal rows keep their order.
export function sortOpponents<T extends OpponentRow>(rows: readonly T[], sort: SortState): T[] {
  const sign = sort.descending ? -1 : 1;
  const compare = (a: T, b: T): number => {
    const x = a[sort.key] ?? -Infinity;
    const y = b[sort.key] ?? -Infinity;
    if (typeof x === "string" || typeof y === "string") {
      return String(x) < String(y) ? -1 : String(x) > String(y) ? 1 : 0;
    }
    return x < y ? -1 : x > y ? 1 : 0;
  };
  return [...rows].sort((a, b) => sign * compare(a, b));
}

const kNetworkMessages = /load failed|failed to fetch|networkerror|fetch failed/i;

// True when a load failure means the server did not answer: a TypeError, or a message naming a
// failed fetch in any of the browsers' wordings.
export function isNetworkFailure(error: unknown): boolean {
  if (error instanceof TypeError) return true;
  const message = error instanceof Error ? error.message : String(error ?? "");
  return kNetworkMessages.test(message);
}

// True when an error text means the database holds no hands of the hero yet.
export function isNoHandsError(text: string): boolean {
  return text.includes("no hero hands");
}

// Rules of the Dashboard and the Players table: the win rate shown under Net Won, the stat
// cards and their texts (each percentage with its sample), the opponents' sort order, name
// filter and minimum-hands choices, and which load failures mean the engine is not up yet.
// Pure.

import {
  af,
  bb100Text,
  countText,
  money,
  pctOf,
  rakePerHandText,
  signClass,
  type SignClass,
} from "./format";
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
  // The made and opportunity counts behind the percentages (VPIP and PFR are out of `hands`).
  vpip_n?: number;
  pfr_n?: number;
  three_bet_n?: number;
  three_bet_opp?: number;
  cbet_n?: number;
  cbet_opp?: number;
  saw_flop_n?: number;
  showdown_n?: number;
  won_showdown_n?: number;
  wwsf_n?: number;
  fold_3bet_n?: number;
  fold_3bet_opp?: number;
  cold_call_n?: number;
  call_2bet_n?: number;
  squeeze_n?: number;
  cold_4bet_n?: number;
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
// and the line below it (for a percentage, the sample it was made from: "6,930/30,000").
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

type SummaryKey = keyof Summary;

// A percentage card: its label and the summary's keys of its value, made count and
// opportunity count.
type PctCard = readonly [string, SummaryKey, SummaryKey, SummaryKey];

const kPercentages: readonly PctCard[] = [
  ["VPIP", "vpip_pct", "vpip_n", "hands"],
  ["PFR", "pfr_pct", "pfr_n", "hands"],
  ["3-Bet", "three_bet_pct", "three_bet_n", "three_bet_opp"],
  ["C-Bet", "cbet_flop_pct", "cbet_n", "cbet_opp"],
  ["WTSD", "wtsd_pct", "showdown_n", "saw_flop_n"],
  ["W$SD", "wsd_pct", "won_showdown_n", "showdown_n"],
  ["WWSF", "wwsf_pct", "wwsf_n", "saw_flop_n"],
  ["F3B", "fold_to_3bet_pct", "fold_3bet_n", "fold_3bet_opp"],
];

const kOptional: readonly PctCard[] = [
  ["Cold Call", "cold_call_pct", "cold_call_n", "cold_call_opp"],
  ["Call 2B", "call_2bet_pct", "call_2bet_n", "call_2bet_opp"],
  ["Sqz", "squeeze_pct", "squeeze_n", "squeeze_opp"],
  ["Cold 4B", "cold_4bet_pct", "cold_4bet_n", "cold_4bet_opp"],
];

function count(summary: Summary, key: SummaryKey): number | undefined {
  const value = summary[key];
  return typeof value === "number" ? value : undefined;
}

// The card of a percentage: "–" without an opportunity, else the value with 1 decimal and
// the made/opportunity counts below it when the summary carries them.
function pctCard(summary: Summary, [label, value, made, opp]: PctCard): StatCard {
  const n = count(summary, made);
  const d = count(summary, opp);
  return {
    label,
    value: [{ text: pctOf(count(summary, value), d), sign: null }],
    sub: n !== undefined && d !== undefined && d > 0 ? countText(n, d) : null,
  };
}

// The Dashboard's stat cards in order: Net Won, the eight percentages, AF, the four optional
// percentages whose opportunity count is above 0, Rake Paid. A percentage without an
// opportunity shows "–". Money is written in the summary's currency, or, for hands in several,
// as each currency's sum side by side, the rake per hand likewise.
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
    ...kPercentages.map((row) => pctCard(summary, row)),
    card("AF", af(summary.aggression_factor)),
  ];
  for (const row of kOptional) {
    if ((count(summary, row[3]) ?? 0) > 0) cards.push(pctCard(summary, row));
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

// The opponents whose name contains `text` (trimmed; case and accents aside: "JOSE" finds
// "josé"); all of them for a blank text.
export function filterByName<T extends { player: string }>(rows: readonly T[], text: string): T[] {
  const fold = (name: string) => name.normalize("NFD").replace(/\p{M}/gu, "").toLocaleLowerCase();
  const wanted = fold(text.trim());
  if (!wanted) return [...rows];
  return rows.filter((row) => fold(row.player).includes(wanted));
}

// The minimum hand counts the Players page offers; the frame loads the opponents with 15.
export const kMinHandsChoices: readonly number[] = [1, 5, 15, 30, 50, 100, 250, 500];
export const kDefaultMinHands = 15;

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

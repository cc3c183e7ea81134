// The Graphs tab's rules: the answers of the graph endpoints as bar-chart data, the all-in
// verdict under the all-in chart and the worst-seat headline. Pure.

import type { BarDatum } from "./barChart";
import { fixed, type SignClass } from "./format";
import type { XY } from "./winningsChart";

// GET /api/graphs/by-position.
export interface PositionRow {
  position: string;
  total_bb: number;
  hands: number;
}

// GET /api/graphs/max-street.
export interface StreetRow {
  street: string;
  count: number;
}

// GET /api/graphs/by-hour: one row per hour of the day, 0 to 23.
export interface HourRow {
  hour: number;
  bb: number;
  hands: number;
}

// GET /api/graphs/showdown-strength: won_bb ≥ 0, lost_bb ≤ 0.
export interface StrengthRow {
  hand_class: string;
  won_bb: number;
  lost_bb: number;
}

// GET /api/graphs/pot-size.
export interface PotRow {
  range: string;
  count: number;
}

// One entry of GET /api/rake.
export interface RakePoint {
  hand_index: number;
  cumulative_rake_cents: number;
}

// One entry of GET /api/allin.
export interface AllInPoint {
  hand_index: number;
  cum_actual_bb: number;
  cum_adjusted_bb: number;
}

// A line of text with the sign class that colours it.
export interface Verdict {
  text: string;
  sign: SignClass;
}

export const positionBars = (rows: readonly PositionRow[]): BarDatum[] =>
  rows.map((r) => ({ label: r.position, value: r.total_bb }));

export const streetBars = (rows: readonly StreetRow[]): BarDatum[] =>
  rows.map((r) => ({ label: r.street, value: r.count }));

// The hours in which hands were played, each labelled with its hour ("21").
export const hourBars = (rows: readonly HourRow[]): BarDatum[] =>
  rows.filter((r) => r.hands > 0).map((r) => ({ label: String(r.hour), value: r.bb }));

export const strengthBars = (rows: readonly StrengthRow[]): BarDatum[] =>
  rows.map((r) => ({ label: r.hand_class, pos: r.won_bb, neg: r.lost_bb }));

export const potBars = (rows: readonly PotRow[]): BarDatum[] =>
  rows.map((r) => ({ label: r.range, value: r.count }));

export const rakeLine = (points: readonly RakePoint[]): XY[] =>
  points.map((p) => ({ x: p.hand_index, y: p.cumulative_rake_cents }));

// The all-in chart's two series: what the hero won, and what the all-in equities say he
// should have won.
export function allInLines(points: readonly AllInPoint[]): { actual: XY[]; adjusted: XY[] } {
  return {
    actual: points.map((p) => ({ x: p.hand_index, y: p.cum_actual_bb })),
    adjusted: points.map((p) => ({ x: p.hand_index, y: p.cum_adjusted_bb })),
  };
}

// How the hero ran on his all-ins: the last point's actual minus adjusted big blinds, rounded
// to a whole number, as "ran good by <n>bb on all-ins" (green) or "ran bad by <n>bb on
// all-ins" (red); null without points or when the difference rounds to 0.
export function allInVerdict(points: readonly AllInPoint[]): Verdict | null {
  const last = points[points.length - 1];
  if (!last) return null;
  const text = fixed(last.cum_actual_bb - last.cum_adjusted_bb, 0);
  if (/^-?0$/.test(text)) return null;
  const good = !text.startsWith("-");
  return {
    text: `ran ${good ? "good" : "bad"} by ${text.replace("-", "")}bb on all-ins`,
    sign: good ? "positive" : "negative",
  };
}

// "<position> is your worst seat: <total_bb>bb" for the position with the lowest total (the
// first of equal ones) when that total is below 0; null otherwise.
export function worstSeat(rows: readonly PositionRow[]): string | null {
  let worst: PositionRow | null = null;
  for (const row of rows) if (worst === null || row.total_bb < worst.total_bb) worst = row;
  if (worst === null || !(worst.total_bb < 0)) return null;
  return `${worst.position} is your worst seat: ${fixed(worst.total_bb, 1)}bb`;
}

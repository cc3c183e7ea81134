// Geometry of the cumulative line chart: the winnings series cut into coloured pieces at its
// zero crossings, the single-colour series of the rake and all-in modes (the all-in mode with a
// second, dashed series), y-axis tick texts and the axis width that keeps every tick text
// visible. Colours are names of the theme's custom properties (theme.css), which the canvas
// code reads from the document. Pure.

import { compact } from "./format";

export interface XY {
  x: number;
  y: number;
}

export interface Piece {
  from: XY;
  to: XY;
  positive: boolean; // the piece's average is at least 0 (green), else red
}

export type ChartMode = "winnings" | "rake" | "allin";

// A second series drawn over the first without a band: its colour and its dash pattern
// (lengths in CSS pixels, drawn and skipped in turn).
export interface SecondStyle {
  colour: string;
  dash: readonly number[];
  seriesLabel: string;
}

export interface ChartStyle {
  colour: string | null; // custom property name; null: per piece, green or red
  fillAlpha: number; // 0: no band under the line
  seriesLabel: string;
  axisLabel: string;
  second: SecondStyle | null;
}

export const kPositiveColour = "--accent";
export const kNegativeColour = "--danger";
export const kAxisColour = "--muted";
export const kGridColour = "--line";

const kStyles: Record<ChartMode, ChartStyle> = {
  winnings: { colour: null, fillAlpha: 0.12, seriesLabel: "bb", axisLabel: "", second: null },
  rake: {
    colour: "--orange",
    fillAlpha: 0.12,
    seriesLabel: "rake ¢",
    axisLabel: "¢",
    second: null,
  },
  allin: {
    colour: kPositiveColour,
    fillAlpha: 0,
    seriesLabel: "actual bb",
    axisLabel: "",
    second: { colour: "--blue", dash: [6, 4], seriesLabel: "all-in adjusted bb" },
  },
};

// The drawing style of a chart mode.
export function chartStyle(mode: ChartMode): ChartStyle {
  return kStyles[mode];
}

function piece(from: XY, to: XY): Piece {
  return { from, to, positive: (from.y + to.y) / 2 >= 0 };
}

// The line between consecutive points, each segment split where it crosses zero (the crossing
// found by linear interpolation), so every piece lies on one side. Fewer than 2 points: none.
export function splitAtZero(points: readonly XY[]): Piece[] {
  const pieces: Piece[] = [];
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1]!;
    const b = points[i]!;
    if ((a.y > 0 && b.y < 0) || (a.y < 0 && b.y > 0)) {
      const cross = { x: a.x + ((b.x - a.x) * (0 - a.y)) / (b.y - a.y), y: 0 };
      pieces.push(piece(a, cross), piece(cross, b));
    } else {
      pieces.push(piece(a, b));
    }
  }
  return pieces;
}

// The pieces of a chart in its mode: winnings split at zero, the other modes as one unsplit run
// of segments (all drawn in the mode's colour).
export function chartPieces(mode: ChartMode, points: readonly XY[]): Piece[] {
  if (mode === "winnings") return splitAtZero(points);
  const pieces: Piece[] = [];
  for (let i = 1; i < points.length; i++) pieces.push(piece(points[i - 1]!, points[i]!));
  return pieces;
}

// A y-axis tick text: thousands separators, at most 2 decimals, no trailing zeros
// (-4000 → "-4,000", 2.5 → "2.5").
export function tickLabel(value: number): string {
  return compact(value, 2);
}

// Advance widths in em of the characters tick texts use; other characters count as wide.
const kCharEm: Readonly<Record<string, number>> = {
  ",": 0.3,
  ".": 0.3,
  "-": 0.4,
  "−": 0.6,
  " ": 0.3,
  "¢": 0.6,
  $: 0.6,
};
const kDigitEm = 0.6;
const kWideEm = 0.7;

// Width in points of a y axis whose tick texts are `labels`, drawn at `fontSize`: the widest
// text (estimated per character, rounded up) plus `gap` for the tick mark and spacing.
export function axisWidth(labels: readonly string[], fontSize = 12, gap = 16): number {
  let widest = 0;
  for (const label of labels) {
    let em = 0;
    for (const ch of label) em += kCharEm[ch] ?? (ch >= "0" && ch <= "9" ? kDigitEm : kWideEm);
    widest = Math.max(widest, em);
  }
  return Math.ceil(widest * fontSize) + gap;
}

// How many points to ask the winnings curve for when it is drawn `widthPx` points wide: about
// two per pixel, and never fewer than 2.
export function maxPointsFor(widthPx: number): number {
  return Math.max(2, Math.round(2 * (Number.isFinite(widthPx) ? widthPx : 0)));
}

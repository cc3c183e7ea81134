// The revealed-range grid: 13 × 13 cells with ranks A..2 on both axes (pairs on the diagonal,
// suited hands above it, offsuit below), each cell's fill from its tier and its count. Colours
// are the theme's custom properties (theme.css), written as CSS values. Pure.

import { fixed } from "./format";

export type Tier = "premium" | "strong" | "speculative" | "junk";

export interface RangeCellData {
  n: number;
  won: number;
  tier: string;
}

export interface RangeCell {
  row: number;
  col: number;
  label: string;
  data: RangeCellData | null; // null: shown as its label only
  fill: string | null; // the tier colour at the cell's alpha, a CSS colour value
  border: string | null; // tier colour
  count: string; // "" unless n is above 1
  tooltip: string;
}

export const kGridRanks = "AKQJT98765432";
export const kTierColours: Readonly<Record<Tier, string>> = {
  premium: "var(--tier-premium)",
  strong: "var(--tier-strong)",
  speculative: "var(--tier-speculative)",
  junk: "var(--tier-junk)",
};
const kUnknownTierColour = "var(--muted)";

// The hand in row `row`, column `col`: "AA" on the diagonal, "AKs" above it, "AKo" below.
export function cellLabel(row: number, col: number): string {
  const r = kGridRanks[row]!;
  const c = kGridRanks[col]!;
  if (row === col) return r + c;
  return row < col ? r + c + "s" : c + r + "o";
}

// The alpha of a count out of 255: 20 + 60 × n ÷ maxN, rounded (from 20 to 80).
export function cellAlpha(n: number, maxN: number): number {
  return Math.round(20 + (maxN > 0 ? (60 * n) / maxN : 0));
}

// `colour` (a CSS colour value) at `alpha` out of 255, mixed with transparency.
export function withAlpha(colour: string, alpha: number): string {
  return `color-mix(in srgb, ${colour} ${fixed((alpha * 100) / 255, 2)}%, transparent)`;
}

function cellData(grid: Readonly<Record<string, RangeCellData>>, label: string) {
  return Object.hasOwn(grid, label) ? grid[label]! : null;
}

// The 169 cells in row order, filled from `grid` (label → data); labels not in the grid stay
// plain; the alpha scales with the largest n among the grid's cells.
export function rangeCells(grid: Readonly<Record<string, RangeCellData>>): RangeCell[] {
  const cells: RangeCell[] = [];
  let maxN = 0;
  for (let row = 0; row < 13; row++) {
    for (let col = 0; col < 13; col++) {
      maxN = Math.max(maxN, cellData(grid, cellLabel(row, col))?.n ?? 0);
    }
  }
  for (let row = 0; row < 13; row++) {
    for (let col = 0; col < 13; col++) {
      const label = cellLabel(row, col);
      const data = cellData(grid, label);
      if (!data) {
        cells.push({ row, col, label, data, fill: null, border: null, count: "", tooltip: label });
        continue;
      }
      const colour = Object.hasOwn(kTierColours, data.tier)
        ? kTierColours[data.tier as Tier]
        : kUnknownTierColour;
      cells.push({
        row,
        col,
        label,
        data,
        fill: withAlpha(colour, cellAlpha(data.n, maxN)),
        border: colour,
        count: data.n > 1 ? String(data.n) : "",
        tooltip: `${label} — shown ${data.n}×, won ${data.won}`,
      });
    }
  }
  return cells;
}

// The revealed-range grid: 13 × 13 cells with ranks A..2 on both axes (pairs on the diagonal,
// suited hands above it, offsuit below), each cell's fill from its tier and its count. Pure.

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
  fill: string | null; // tier colour and alpha as "#rrggbbaa"
  border: string | null; // tier colour
  count: string; // "" unless n is above 1
  tooltip: string;
}

export const kGridRanks = "AKQJT98765432";
export const kTierColours: Readonly<Record<Tier, string>> = {
  premium: "#f2c94c",
  strong: "#4ade80",
  speculative: "#60a5fa",
  junk: "#f87171",
};
const kUnknownTierColour = "#8b98a9";

// The hand in row `row`, column `col`: "AA" on the diagonal, "AKs" above it, "AKo" below.
export function cellLabel(row: number, col: number): string {
  const r = kGridRanks[row]!;
  const c = kGridRanks[col]!;
  if (row === col) return r + c;
  return row < col ? r + c + "s" : c + r + "o";
}

// The alpha of a count as two hex digits: 20 + 60 × n ÷ maxN, rounded ("14" to "50").
export function alphaHex(n: number, maxN: number): string {
  const alpha = Math.round(20 + (maxN > 0 ? (60 * n) / maxN : 0));
  return alpha.toString(16).padStart(2, "0");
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
        fill: colour + alphaHex(data.n, maxN),
        border: colour,
        count: data.n > 1 ? String(data.n) : "",
        tooltip: `${label} — shown ${data.n}×, won ${data.won}`,
      });
    }
  }
  return cells;
}

// The revealed-range grid: 13 × 13 starting hands (pairs on the diagonal, suited above,
// offsuit below), the shown ones filled in their tier's colour by how often they were shown,
// and a legend of the tiers.
import { kTierColours, rangeCells, type RangeCellData, type Tier } from "../lib/rangeGrid";

const kTierNames: Record<Tier, string> = {
  premium: "Premium",
  strong: "Strong",
  speculative: "Speculative",
  junk: "Junk",
};

export function RangeGrid({ grid }: { grid: Readonly<Record<string, RangeCellData>> }) {
  return (
    <div class="range">
      <div class="range-grid">
        {rangeCells(grid).map((cell) => (
          <div
            class={cell.data ? "range-cell shown" : "range-cell"}
            style={cell.data ? { background: cell.fill!, borderColor: cell.border! } : undefined}
            title={cell.tooltip}
          >
            {cell.label}
            {cell.count && <span class="range-count num">{cell.count}</span>}
          </div>
        ))}
      </div>
      <ul class="range-legend">
        {(Object.keys(kTierNames) as Tier[]).map((tier) => (
          <li>
            <span class="range-swatch" style={{ background: kTierColours[tier] }} />
            {kTierNames[tier]}
          </li>
        ))}
      </ul>
    </div>
  );
}

// The SVG bar chart (600 units wide, 220 high by default): green bars above the zero line, red
// below, value labels at the bar ends and the datum labels along the bottom.
import { barLayout, kBarHeight, kBarWidth, type BarDatum } from "../lib/barChart";

interface Props {
  data: readonly BarDatum[];
  height?: number;
  unit?: string;
  label: string; // what the chart shows, for assistive technology
}

export function BarChart({ data, height = kBarHeight, unit = "", label }: Props) {
  const layout = barLayout(data, height, unit);
  return (
    <svg
      class="bar-chart"
      viewBox={`0 0 ${kBarWidth} ${height}`}
      role="img"
      aria-label={label}
      preserveAspectRatio="xMidYMid meet"
    >
      {layout.ticks.map((tick) => (
        <line class="bar-grid" x1={8} x2={kBarWidth - 8} y1={tick.y} y2={tick.y} />
      ))}
      <line class="bar-zero" x1={8} x2={kBarWidth - 8} y1={layout.zeroY} y2={layout.zeroY} />
      {layout.slots.map((slot) => (
        <g>
          {slot.bars.map((bar) => (
            <g class={bar.positive ? "bar positive" : "bar negative"}>
              <rect x={bar.x} y={bar.y} width={bar.width} height={bar.height} />
              <text class="bar-value" x={slot.centre} y={bar.valueLabelY}>
                {bar.valueLabel}
              </text>
            </g>
          ))}
          <text class="bar-label" x={slot.centre} y={slot.labelY}>
            {slot.label}
          </text>
        </g>
      ))}
    </svg>
  );
}

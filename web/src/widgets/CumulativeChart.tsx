// The cumulative line chart (uPlot): 320 px high and as wide as its container. In winnings
// mode the line is green where it is at or above zero and red below, split exactly at each
// zero crossing, with a 12% band of the same colour down to the zero line; in rake mode one
// orange line with an orange band. The y axis is as wide as its widest tick text. Without
// points no chart is drawn (the space stays reserved, so the page does not jump).
import { useEffect, useRef } from "preact/hooks";
import uPlot from "uplot";
import "uplot/dist/uPlot.min.css";
import {
  axisWidth,
  chartPieces,
  chartStyle,
  kNegativeColour,
  kPositiveColour,
  tickLabel,
  type ChartMode,
  type XY,
} from "../lib/winningsChart";

export const kChartHeight = 320;
const kAxisColour = "#8b98a9";
const kGridColour = "#2c3848";
const kFontSize = 12;
const kFont =
  `${kFontSize}px -apple-system, BlinkMacSystemFont, "Segoe UI", "Liberation Sans", ` +
  "Helvetica, Arial, sans-serif";
const kLabelFont = `600 ${kFont}`;

interface Props {
  points: readonly XY[];
  mode?: ChartMode;
  xLabel: string;
  yLabel: string;
  // Told the plot's width in CSS pixels whenever it changes.
  onWidth?: (width: number) => void;
  // Told each time the plot has drawn its points.
  onDrawn?: () => void;
}

function withAlpha(hex: string, alpha: number): string {
  return (
    hex +
    Math.round(alpha * 255)
      .toString(16)
      .padStart(2, "0")
  );
}

// Draws the pieces of the series straight onto the plot's canvas, clipped to the plot area.
function drawPieces(u: uPlot, mode: ChartMode): void {
  const xs = Array.from(u.data[0]);
  const ys = u.data[1] ?? [];
  const points: XY[] = xs.map((x, i) => ({ x, y: Number(ys[i] ?? 0) }));
  const style = chartStyle(mode);
  const zero = u.valToPos(0, "y", true);
  const lines = new Map<string, Path2D>();
  const fills = new Map<string, Path2D>();
  const pathOf = (paths: Map<string, Path2D>, colour: string) => {
    let path = paths.get(colour);
    if (!path) paths.set(colour, (path = new Path2D()));
    return path;
  };
  for (const piece of chartPieces(mode, points)) {
    const colour = style.colour ?? (piece.positive ? kPositiveColour : kNegativeColour);
    const x0 = u.valToPos(piece.from.x, "x", true);
    const y0 = u.valToPos(piece.from.y, "y", true);
    const x1 = u.valToPos(piece.to.x, "x", true);
    const y1 = u.valToPos(piece.to.y, "y", true);
    const line = pathOf(lines, colour);
    line.moveTo(x0, y0);
    line.lineTo(x1, y1);
    const fill = pathOf(fills, colour);
    fill.moveTo(x0, zero);
    fill.lineTo(x0, y0);
    fill.lineTo(x1, y1);
    fill.lineTo(x1, zero);
    fill.closePath();
  }
  const ctx = u.ctx;
  ctx.save();
  ctx.beginPath();
  ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
  ctx.clip();
  for (const [colour, fill] of fills) {
    ctx.fillStyle = withAlpha(colour, style.fillAlpha);
    ctx.fill(fill);
  }
  ctx.lineWidth = 2 * uPlot.pxRatio;
  ctx.lineJoin = "round";
  for (const [colour, line] of lines) {
    ctx.strokeStyle = colour;
    ctx.stroke(line);
  }
  ctx.restore();
}

function seriesData(points: readonly XY[]): uPlot.AlignedData {
  return [points.map((p) => p.x), points.map((p) => p.y)];
}

function options(
  width: number,
  mode: ChartMode,
  xLabel: string,
  yLabel: string,
  drawn: () => void,
): uPlot.Options {
  const axis = {
    stroke: kAxisColour,
    font: kFont,
    labelFont: kLabelFont,
    labelSize: kFontSize + 8,
    grid: { stroke: kGridColour, width: 1 },
    ticks: { stroke: kGridColour, width: 1 },
    values: (_u: uPlot, splits: number[]) => splits.map(tickLabel),
  };
  return {
    width,
    height: kChartHeight,
    legend: { show: false },
    cursor: { points: { show: false }, drag: { x: false, y: false } },
    scales: {
      x: { time: false },
      y: {
        range: (_u, min, max) => uPlot.rangeNum(Math.min(0, min), Math.max(0, max), 0.1, true),
      },
    },
    axes: [
      { ...axis, label: xLabel, size: kFontSize + 20 },
      {
        ...axis,
        label: yLabel,
        size: (_u, values) => axisWidth(values ?? [], kFontSize),
      },
    ],
    series: [
      {},
      { label: chartStyle(mode).seriesLabel, paths: () => null, points: { show: false } },
    ],
    hooks: { draw: [(u) => drawPieces(u, mode), drawn] },
  };
}

export function CumulativeChart({
  points,
  mode = "winnings",
  xLabel,
  yLabel,
  onWidth,
  onDrawn,
}: Props) {
  const box = useRef<HTMLDivElement>(null);
  const plot = useRef<uPlot | null>(null);
  const reportWidth = useRef(onWidth);
  reportWidth.current = onWidth;
  const reportDrawn = useRef(onDrawn);
  reportDrawn.current = onDrawn;

  // One plot for the widget's life (mode and labels are fixed with it); new points replace its
  // data without rebuilding it.
  useEffect(() => {
    const target = box.current;
    if (!target) return;
    if (points.length === 0) {
      plot.current?.destroy();
      plot.current = null;
      return;
    }
    if (plot.current) {
      plot.current.setData(seriesData(points));
      return;
    }
    plot.current = new uPlot(
      options(target.clientWidth, mode, xLabel, yLabel, () => reportDrawn.current?.()),
      seriesData(points),
      target,
    );
  }, [points]);

  useEffect(() => {
    const target = box.current;
    if (!target) return;
    const resize = () => {
      const width = target.clientWidth;
      plot.current?.setSize({ width, height: kChartHeight });
      reportWidth.current?.(width);
    };
    resize();
    const observer = new ResizeObserver(resize);
    observer.observe(target);
    return () => {
      observer.disconnect();
      plot.current?.destroy();
      plot.current = null;
    };
  }, []);

  return <div class="chart" ref={box} style={{ height: `${kChartHeight}px` }} />;
}

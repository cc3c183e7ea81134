// The cumulative line chart (uPlot): 320 px high and as wide as its container. In winnings
// mode the line is green where it is at or above zero and red below, split exactly at each
// zero crossing, with a 12% band of the same colour down to the zero line; in rake mode one
// orange line with an orange band; in all-in mode a green line and, over the same x values, a
// dashed blue second series, without bands. Colours are the theme's custom properties, read
// from the document when the plot draws. The y axis is as wide as its widest tick text.
// Without points no chart is drawn (the space stays reserved, so the page does not jump).
import { useEffect, useRef } from "preact/hooks";
import uPlot from "uplot";
import "uplot/dist/uPlot.min.css";
import {
  axisWidth,
  chartPieces,
  chartStyle,
  kAxisColour,
  kGridColour,
  kNegativeColour,
  kPositiveColour,
  tickLabel,
  type ChartMode,
  type XY,
} from "../lib/winningsChart";

export const kChartHeight = 320;
const kFontSize = 12;
const kFont =
  `${kFontSize}px -apple-system, BlinkMacSystemFont, "Segoe UI", "Liberation Sans", ` +
  "Helvetica, Arial, sans-serif";
const kLabelFont = `600 ${kFont}`;

interface Props {
  points: readonly XY[];
  // The all-in mode's second series, one y per point of `points` (same x values).
  second?: readonly XY[];
  mode?: ChartMode;
  xLabel: string;
  yLabel: string;
  // Told the plot's width in CSS pixels whenever it changes.
  onWidth?: (width: number) => void;
  // Told each time the plot has drawn its points.
  onDrawn?: () => void;
}

// The value of the theme's custom property `name` ("--accent") on the document.
function themeColour(name: string): string {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

// Draws the pieces of the series straight onto the plot's canvas, clipped to the plot area.
function drawPieces(u: uPlot, mode: ChartMode): void {
  const xs = Array.from(u.data[0]);
  const ys = u.data[1] ?? [];
  const points: XY[] = xs.map((x, i) => ({ x, y: Number(ys[i] ?? 0) }));
  const style = chartStyle(mode);
  // Read once per draw: a style lookup per piece would slow long series down.
  const single = style.colour === null ? null : themeColour(style.colour);
  const positive = themeColour(kPositiveColour);
  const negative = themeColour(kNegativeColour);
  const zero = u.valToPos(0, "y", true);
  const lines = new Map<string, Path2D>();
  const fills = new Map<string, Path2D>();
  const pathOf = (paths: Map<string, Path2D>, colour: string) => {
    let path = paths.get(colour);
    if (!path) paths.set(colour, (path = new Path2D()));
    return path;
  };
  for (const piece of chartPieces(mode, points)) {
    const colour = single ?? (piece.positive ? positive : negative);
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
  if (style.fillAlpha > 0) {
    ctx.globalAlpha = style.fillAlpha;
    for (const [colour, fill] of fills) {
      ctx.fillStyle = colour;
      ctx.fill(fill);
    }
    ctx.globalAlpha = 1;
  }
  ctx.lineWidth = 2 * uPlot.pxRatio;
  ctx.lineJoin = "round";
  for (const [colour, line] of lines) {
    ctx.strokeStyle = colour;
    ctx.stroke(line);
  }
  const second = style.second;
  const secondYs = u.data[2];
  if (second && secondYs) {
    const line = new Path2D();
    xs.forEach((x, i) => {
      const px = u.valToPos(x, "x", true);
      const py = u.valToPos(Number(secondYs[i] ?? 0), "y", true);
      if (i === 0) line.moveTo(px, py);
      else line.lineTo(px, py);
    });
    ctx.setLineDash(second.dash.map((d) => d * uPlot.pxRatio));
    ctx.strokeStyle = themeColour(second.colour);
    ctx.stroke(line);
  }
  ctx.restore();
}

// The plot's data: the x values and the first series, and in a mode with a second series its
// y values by index (0 where `second` has no point).
function seriesData(
  points: readonly XY[],
  mode: ChartMode,
  second: readonly XY[] = [],
): uPlot.AlignedData {
  const data: uPlot.AlignedData = [points.map((p) => p.x), points.map((p) => p.y)];
  return chartStyle(mode).second ? [...data, points.map((_, i) => second[i]?.y ?? 0)] : data;
}

function options(
  width: number,
  mode: ChartMode,
  xLabel: string,
  yLabel: string,
  drawn: () => void,
): uPlot.Options {
  const style = chartStyle(mode);
  const grid = themeColour(kGridColour);
  const axis = {
    stroke: themeColour(kAxisColour),
    font: kFont,
    labelFont: kLabelFont,
    labelSize: kFontSize + 8,
    grid: { stroke: grid, width: 1 },
    ticks: { stroke: grid, width: 1 },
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
      { label: style.seriesLabel, paths: () => null, points: { show: false } },
      ...(style.second
        ? [{ label: style.second.seriesLabel, paths: () => null, points: { show: false } }]
        : []),
    ],
    hooks: { draw: [(u) => drawPieces(u, mode), drawn] },
  };
}

export function CumulativeChart({
  points,
  second,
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
      plot.current.setData(seriesData(points, mode, second));
      return;
    }
    plot.current = new uPlot(
      options(target.clientWidth, mode, xLabel, yLabel, () => reportDrawn.current?.()),
      seriesData(points, mode, second),
      target,
    );
  }, [points, second]);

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

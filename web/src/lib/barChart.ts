// Geometry of the own SVG bar chart (600 units wide): the zero line, one slot per datum, bars
// above the line for positive values and below for negative ones (none for 0), value and datum
// labels, and grid ticks. Pure; the widget only draws what this computes.

import { compact } from "./format";

// A datum with one value, or with separate positive and negative parts (pos ≥ 0, neg ≤ 0).
export type BarDatum =
  { label: string; value: number } | { label: string; pos: number; neg: number };

export interface Bar {
  x: number;
  y: number;
  width: number;
  height: number;
  positive: boolean;
  value: number;
  valueLabel: string;
  valueLabelY: number;
}

export interface Slot {
  label: string;
  centre: number;
  labelY: number;
  bars: Bar[];
}

export interface Tick {
  value: number;
  y: number;
}

export interface BarLayout {
  zeroY: number;
  slots: Slot[];
  ticks: Tick[];
}

export const kBarWidth = 600;
export const kBarHeight = 220;
const kLeft = 8;
const kRight = 8;
const kTop = 18;
const kBottom = 28;
// Room under the lowest bar for its value label, kept off the datum labels below it.
const kBelowLabel = 14;

// The value label of a bar: rounded to 0.1 with thousands separators, trailing ".0" dropped,
// then the unit (1234.56, "bb" → "1,234.6bb").
export function barValueLabel(value: number, unit = ""): string {
  return compact(value, 1) + unit;
}

function parts(datum: BarDatum): number[] {
  return "value" in datum ? [datum.value] : [datum.pos, datum.neg];
}

// Tick values at a step of 1, 2 or 5 × 10^k covering [lo, hi], at most about `count` of them.
export function niceTicks(lo: number, hi: number, count = 4): number[] {
  if (!(hi > lo)) return [lo];
  const rough = (hi - lo) / Math.max(1, count);
  const power = 10 ** Math.floor(Math.log10(rough));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough) ?? 10 * power;
  const ticks: number[] = [];
  for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
    ticks.push(Math.abs(v) < step * 1e-9 ? 0 : Number(v.toPrecision(12)));
  }
  return ticks;
}

// The layout of `data` in a chart `height` units high, value labels carrying `unit`.
export function barLayout(data: readonly BarDatum[], height = kBarHeight, unit = ""): BarLayout {
  const values = data.flatMap(parts).filter(Number.isFinite);
  const top = Math.max(0, ...values);
  const bottom = Math.min(0, ...values);
  const range = Math.max(1, top - bottom);
  const plot = height - kTop - kBottom - (bottom < 0 ? kBelowLabel : 0);
  const yOf = (v: number) => kTop + ((top - v) / range) * plot;
  const zeroY = yOf(0);
  const slotWidth = (kBarWidth - kLeft - kRight) / Math.max(1, data.length);
  const barWidth = Math.max(6, 0.6 * slotWidth);
  const slots = data.map((datum, i): Slot => {
    const centre = kLeft + (i + 0.5) * slotWidth;
    const bars = parts(datum)
      .filter((v) => Number.isFinite(v) && v !== 0)
      .map((v): Bar => {
        const end = yOf(v);
        const positive = v > 0;
        return {
          x: centre - barWidth / 2,
          y: Math.min(end, zeroY),
          width: barWidth,
          height: Math.abs(end - zeroY),
          positive,
          value: v,
          valueLabel: barValueLabel(v, unit),
          valueLabelY: positive ? end - 4 : end + 12,
        };
      });
    return { label: datum.label, centre, labelY: height - 8, bars };
  });
  const ticks = niceTicks(bottom, Math.max(top, bottom + 1)).map((value) => ({
    value,
    y: yOf(value),
  }));
  return { zeroY, slots, ticks };
}

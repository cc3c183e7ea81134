import { describe, expect, it } from "vitest";
import { barLayout, barValueLabel, niceTicks } from "./barChart";

describe("barLayout", () => {
  it("mixed values: the zero line where the largest and the most negative fit", () => {
    const layout = barLayout([
      { label: "EP", value: 30 },
      { label: "BB", value: -10 },
    ]);
    // plot 220 − 18 − 28 − 14 (room for the lowest value label) = 160 over a range of 40
    expect(layout.zeroY).toBeCloseTo(18 + (30 / 40) * 160, 9);
    const [up, down] = layout.slots.map((s) => s.bars[0]!);
    expect(up).toMatchObject({ y: 18, positive: true, valueLabel: "30", valueLabelY: 14 });
    expect(up!.height).toBeCloseTo(layout.zeroY - 18, 9);
    expect(down).toMatchObject({ positive: false, valueLabel: "-10", valueLabelY: 18 + 160 + 12 });
    expect(down!.y).toBe(layout.zeroY);
    // The lowest value label ends above the datum labels' line.
    expect(down!.valueLabelY).toBeLessThan(layout.slots[1]!.labelY - 11);
  });

  it("all values negative: the zero line at the top margin, labels below the bars", () => {
    const layout = barLayout([
      { label: "a", value: -5 },
      { label: "b", value: -20 },
    ]);
    expect(layout.zeroY).toBe(18);
    const [small, big] = layout.slots.map((s) => s.bars[0]!);
    expect(big).toMatchObject({ y: 18, height: 160, valueLabelY: 18 + 160 + 12 });
    expect(small!.height).toBeCloseTo(160 / 4, 9);
  });

  it("all zero: the zero line at the top margin, no bars and no value labels", () => {
    const layout = barLayout([{ label: "a", value: 0 }], 220, "bb");
    expect(layout.zeroY).toBe(18);
    expect(layout.slots[0]!.bars).toEqual([]);
  });

  it("a small range stays at least 1 high", () => {
    const layout = barLayout([{ label: "a", value: 0.5 }]);
    expect(layout.slots[0]!.bars[0]!.height).toBeCloseTo(174 / 2, 9);
  });

  it("split data: a green part up and a red part down in one slot", () => {
    const layout = barLayout([{ label: "Two Pair", pos: 12, neg: -8 }], 240, "bb");
    const bars = layout.slots[0]!.bars;
    expect(bars.map((b) => [b.positive, b.valueLabel])).toEqual([
      [true, "12bb"],
      [false, "-8bb"],
    ]);
    expect(bars[0]!.x).toBe(bars[1]!.x);
    expect(layout.slots[0]!.labelY).toBe(232);
  });

  it.each([
    [1, 584, 0.6 * 584],
    [4, 146, 0.6 * 146],
    [200, 2.92, 6], // narrow slots keep bars 6 wide
  ])("%d data: slots %d wide, bars %d wide and centred", (n, slot, width) => {
    const data = Array.from({ length: n }, (_, i) => ({ label: String(i), value: i + 1 }));
    const layout = barLayout(data);
    const last = layout.slots[n - 1]!;
    expect(last.centre).toBeCloseTo(8 + (n - 0.5) * slot, 9);
    expect(last.bars[0]!.width).toBeCloseTo(width, 9);
    expect(last.bars[0]!.x).toBeCloseTo(last.centre - width / 2, 9);
  });

  it("no data: no slots", () => {
    expect(barLayout([]).slots).toEqual([]);
  });
});

describe("barValueLabel", () => {
  it.each([
    [1234.56, "bb", "1,234.6bb"],
    [-1234.56, "bb", "-1,234.6bb"],
    [7, "", "7"],
    [0.04, "", "0"],
    [2.25, "", "2.2"],
  ])("%d %s → %s", (value, unit, text) => {
    expect(barValueLabel(value, unit)).toBe(text);
  });
});

describe("niceTicks", () => {
  it.each([
    [0, 10, [0, 5, 10]],
    [-20, 30, [-20, 0, 20]],
    [-20, 30, [-20, -10, 0, 10, 20, 30], 6],
    [0, 1, [0, 0.5, 1]],
    [0, 0.3, [0, 0.1, 0.2, 0.3]],
    [-4000, 0, [-4000, -3000, -2000, -1000, 0]],
    [5, 5, [5]],
  ])("%d..%d → %j (about %s)", (lo, hi, ticks, count?: number) => {
    expect(niceTicks(lo, hi, count)).toEqual(ticks);
  });
});

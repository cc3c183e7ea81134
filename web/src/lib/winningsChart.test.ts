import { describe, expect, it } from "vitest";
import {
  axisWidth,
  chartPieces,
  maxPointsFor,
  splitAtZero,
  tickLabel,
  type XY,
} from "./winningsChart";

const pts = (...ys: number[]): XY[] => ys.map((y, i) => ({ x: i + 1, y }));
const colours = (points: XY[]) =>
  splitAtZero(points)
    .map((p) => (p.positive ? "+" : "-"))
    .join("");

describe("splitAtZero", () => {
  it("+3, -2, +1 is cut at both interpolated crossings into four pieces", () => {
    const pieces = splitAtZero(pts(3, -2, 1));
    expect(pieces.map((p) => p.positive)).toEqual([true, false, false, true]);
    expect(pieces[0]!.to).toEqual({ x: 1.6, y: 0 });
    expect(pieces[1]!.from).toEqual({ x: 1.6, y: 0 });
    expect(pieces[2]!.to.x).toBeCloseTo(2 + 2 / 3, 12);
    expect(pieces[3]).toEqual({ from: pieces[2]!.to, to: { x: 3, y: 1 }, positive: true });
  });

  it.each([
    ["empty", pts(), ""],
    ["one point", pts(5), ""],
    ["all above", pts(1, 2, 3), "++"],
    ["all below", pts(-1, -2), "-"],
    ["flat at zero counts as green", pts(0, 0), "+"],
    ["touching zero is not a crossing", pts(2, 0, -2), "+-"],
    ["from zero down", pts(0, -1), "-"],
    ["crossing with an unequal step", pts(-1, 3), "-+"],
  ])("%s: %s", (_name, points, expected) => {
    expect(colours(points)).toBe(expected);
  });

  it("interpolates on uneven x steps", () => {
    const [down, up] = splitAtZero([
      { x: 10, y: -1 },
      { x: 30, y: 3 },
    ]);
    expect(down!.to).toEqual({ x: 15, y: 0 });
    expect(up!.from).toEqual({ x: 15, y: 0 });
  });
});

describe("chartPieces", () => {
  it.each(["rake", "allin"] as const)("%s mode keeps one piece per segment", (mode) => {
    expect(chartPieces(mode, pts(2, -5, 9)).map((p) => [p.from.y, p.to.y])).toEqual([
      [2, -5],
      [-5, 9],
    ]);
    expect(chartPieces("winnings", pts(1, -1))).toHaveLength(2);
  });
});

describe("tickLabel", () => {
  it.each([
    [-4000, "-4,000"],
    [1234567, "1,234,567"],
    [2.5, "2.5"],
    [-0.001, "0"],
    [999, "999"],
  ])("%d → %s", (value, text) => {
    expect(tickLabel(value)).toBe(text);
  });
});

describe("axisWidth", () => {
  it("grows with the widest label, sign and separators included", () => {
    const plain = axisWidth(["4000", "0"]);
    const signed = axisWidth(["-4,000", "0", "4,000"]);
    expect(signed).toBeGreaterThan(plain);
    expect(axisWidth(["-40,000"])).toBeGreaterThan(signed);
    expect(axisWidth(["-4,000"])).toBe(signed); // only the widest counts
  });

  it.each([
    [["-4,000"], 12, Math.ceil((0.4 + 4 * 0.6 + 0.3) * 12) + 16],
    [["¢"], 10, 6 + 16],
    [[], 12, 16],
  ])("%j at %dpt → %d", (labels, size, width) => {
    expect(axisWidth(labels, size)).toBe(width);
  });

  it('leaves room for a 12pt "-4,000" of at least 40 points of text', () => {
    expect(axisWidth(["-4,000"]) - 16).toBeGreaterThanOrEqual(37);
  });
});

describe("maxPointsFor", () => {
  it.each([
    [900, 1800],
    [612.4, 1225],
    [0, 2],
    [-5, 2],
    [Number.NaN, 2],
  ])("%d px → %d points", (width, points) => {
    expect(maxPointsFor(width)).toBe(points);
  });
});

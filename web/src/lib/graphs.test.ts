import { describe, expect, it } from "vitest";
import { allInVerdict, hourBars, worstSeat, type AllInPoint, type PositionRow } from "./graphs";

const allIn = (...pairs: [number, number][]): AllInPoint[] =>
  pairs.map(([actual, adjusted], i) => ({
    hand_index: i + 1,
    cum_actual_bb: actual,
    cum_adjusted_bb: adjusted,
  }));

describe("allInVerdict", () => {
  it.each([
    [
      "ran above the equities",
      allIn([0, 0], [50.4, 12.1]),
      "ran good by 38bb on all-ins",
      "positive",
    ],
    ["ran below them", allIn([-20, 5.5]), "ran bad by 26bb on all-ins", "negative"],
    ["only the last point counts", allIn([90, 0], [3, 3.2]), null, null],
    ["a gap that rounds to 0", allIn([10.4, 10]), null, null],
    ["a gap just under -0.5", allIn([0, 0.6]), "ran bad by 1bb on all-ins", "negative"],
    ["an exact half rounds to even", allIn([2.5, 0]), "ran good by 2bb on all-ins", "positive"],
    ["no points", allIn(), null, null],
  ])("%s", (_name, points, text, sign) => {
    const verdict = allInVerdict(points);
    expect(verdict && verdict.text).toBe(text);
    expect(verdict && verdict.sign).toBe(sign);
  });
});

describe("worstSeat", () => {
  const seat = (position: string, total_bb: number): PositionRow => ({
    position,
    total_bb,
    hands: 10,
  });
  it.each([
    [
      "the lowest negative total",
      [seat("EP", 12), seat("BTN", -37.4), seat("SB", -3)],
      "BTN is your worst seat: -37.4bb",
    ],
    [
      "a whole number keeps its decimal",
      [seat("BB", -5), seat("CO", 1)],
      "BB is your worst seat: -5.0bb",
    ],
    ["no losing seat", [seat("EP", 0), seat("CO", 4)], null],
    ["no seats", [], null],
  ])("%s", (_name, rows, headline) => {
    expect(worstSeat(rows)).toBe(headline);
  });
});

describe("hourBars", () => {
  it("keeps the hours with hands, a losing or even one too", () => {
    const rows = Array.from({ length: 24 }, (_, hour) => ({ hour, bb: 0, hands: 0 }));
    rows[0] = { hour: 0, bb: 4.5, hands: 3 };
    rows[21] = { hour: 21, bb: -2, hands: 7 };
    rows[22] = { hour: 22, bb: 0, hands: 1 };
    rows[23] = { hour: 23, bb: 9, hands: 0 };
    expect(hourBars(rows)).toEqual([
      { label: "0", value: 4.5 },
      { label: "21", value: -2 },
      { label: "22", value: 0 },
    ]);
  });
});

import { describe, expect, it } from "vitest";
import { hitStat, tooltipFor, tooltipShift, type StatTarget } from "./tooltip";

const target = (element: string, key: string, x: number, y: number): StatTarget<string> => ({
  element,
  key,
  value: "23",
  rect: { x, y, width: 20, height: 10 },
});

describe("tooltip hit test", () => {
  const targets = [
    target("cbet", "cbet", 0, 0),
    target("vpip", "vpip", 0, 0),
    target("pfr", "pfr", 30, 0),
    target("later vpip", "vpip", 0, 0),
  ];
  it.each([
    ["inside: the first element in order with a glossary key", { x: 5, y: 5 }, "vpip"],
    ["on the right and bottom edges", { x: 20, y: 10 }, "vpip"],
    ["on the left edge of the next", { x: 30, y: 0 }, "pfr"],
    ["between elements: none", { x: 25, y: 5 }, null],
    ["below them all: none", { x: 5, y: 11 }, null],
  ])("%s", (_, point, want) => {
    expect(hitStat(targets, point)?.element ?? null).toBe(want);
  });
});

describe("tooltip placement", () => {
  it.each([
    ["a stat low on the screen: above it", 300, true, 292],
    ["a stat near the top: below it", 40, false, 58],
    ["a stat at exactly 80: below it", 80, false, 98],
  ])("%s", (_, top, above, y) => {
    const place = tooltipFor("three_bet", "7", { x: 100, y: top, width: 30, height: 10 });
    expect([place.x, place.y, place.above]).toEqual([115, y, above]);
  });

  it("reads the short name and value, the description and the healthy range", () => {
    expect(tooltipFor("fold_cbet", "48", { x: 0, y: 0, width: 1, height: 1 }).lines).toEqual([
      "FvCB: 48",
      "Fold to Flop C-Bet %",
      "Healthy: 40-55%",
    ]);
  });
});

describe("keeping the tooltip on the screen", () => {
  it.each([
    ["fits: stays centred", 500, 200, 0],
    ["past the left edge: moves right to 4 points in", 50, 200, 54],
    ["past the right edge: moves left to 4 points in", 1000, 200, -80],
    ["wider than the screen: its left edge wins", 100, 1100, 454],
  ])("%s", (_, centre, width, shift) => {
    expect(tooltipShift(centre, width, 1024)).toBe(shift);
  });
});

import { describe, expect, it } from "vitest";
import type { BoxMode } from "./geometry";
import type { ServerSeat } from "./matching";
import { seatOf } from "./test_seats";
import { hudCells, panelFigures, seatHeader, seatLines } from "./seatLines";

// A line as text: each stat's label and value, then the stack.
function texts(seat: ServerSeat, mode: BoxMode, dense: boolean): string[] {
  return seatLines(seat, mode, dense).map((line) =>
    [...line.stats.map((p) => p.label + p.value), ...(line.stack ? [line.stack] : [])].join(" "),
  );
}

describe("stat lines", () => {
  it.each([
    ["ultra", "ultra", false, ["V28 P18"]],
    ["ultra stays short in dense mode", "ultra", true, ["V28 P18"]],
    ["compact", "compact", false, ["VPIP 28 PFR 18", "3B 6 AF 2.2"]],
    ["full", "full", false, ["VPIP 28 PFR 18", "3B 6 AF 2.2", "FvCB 49 101bb"]],
    ["dense compact", "compact", true, ["V28 P18 3B6 AF2.2"]],
    ["dense full", "full", true, ["V28 P18 3B6 AF2.2", "FvCB49 101bb"]],
  ] as const)("%s", (_, mode, dense, want) => {
    expect(texts(seatOf(), mode, dense)).toEqual(want);
  });

  it.each([
    ["an unknown stack is left out", { stack_bb: 0 }, ["VPIP 28 PFR 18", "3B 6 AF 2.2", "FvCB 49"]],
    [
      "shares without a chance yet show –",
      { three_bet_opp: 0, fold_cbet_opp: 0 },
      ["VPIP 28 PFR 18", "3B – AF 2.2", "FvCB – 101bb"],
    ],
    ["halves go to the even neighbour", { vpip: 22.5, pfr: 23.5 }, ["VPIP 22 PFR 24"]],
  ] as [string, Partial<ServerSeat>, string[]][])("%s", (_, extra, want) => {
    expect(texts(seatOf(extra), "full", false).slice(0, want.length)).toEqual(want);
  });
});

describe("box header", () => {
  it.each([
    ["an opponent with 50 hands in full mode is offered the AI read", {}, "full", false, true],
    ["not in ultra mode", {}, "ultra", false, false],
    ["not in edit mode", {}, "compact", true, false],
    ["not with 49 hands", { hands: 49 }, "full", false, false],
    ["not for the hero", { is_hero: true }, "full", false, false],
  ] as [string, Partial<ServerSeat>, BoxMode, boolean, boolean][])(
    "%s",
    (_, extra, mode, edit, spark) => {
      expect(seatHeader(seatOf({ hands: 50, ...extra }), mode, edit).spark).toBe(spark);
    },
  );

  it.each([
    [24, true],
    [25, false],
  ])("the sample of %d hands is small: %s", (hands, small) => {
    const head = seatHeader(seatOf({ hands, session_hands: 7 }), "full", false);
    expect([head.sample, head.small]).toEqual([`${hands}·7`, small]);
  });

  it("names the hero with (you) and types every player", () => {
    const head = seatHeader(
      seatOf({ is_hero: true, player: "Hero", vpip: 40, pfr: 5 }),
      "full",
      false,
    );
    expect([head.name, head.type.label]).toEqual(["Hero (you)", "Station"]);
  });
});

describe("detail panel figures", () => {
  it("shows the eight figures, a dash for an unknown stack", () => {
    expect(panelFigures(seatOf({ stack_bb: 0 }))).toEqual([
      ["VPIP", "28"],
      ["PFR", "18"],
      ["3-Bet", "6"],
      ["AF", "2.2"],
      ["FvCB", "49"],
      ["Stack", "—"],
      ["Hands", "120"],
      ["Session", "14"],
    ]);
  });
});

describe("shown-down cells", () => {
  const cells = hudCells({
    AA: { n: 4, t: "premium" },
    AKs: { n: 1, t: "strong" },
    "72o": { n: 2, t: "mystery" },
  });
  const cell = (label: string) => cells.find((c) => c.label === label)!;
  it("lays out 169 hands: pairs on the diagonal, suited above, offsuit below", () => {
    expect(cells).toHaveLength(169);
    expect([cells[0]!.label, cells[1]!.label, cells[13]!.label, cells[168]!.label]).toEqual([
      "AA",
      "AKs",
      "AKo",
      "22",
    ]);
  });

  it.each([
    ["the most shown at full opacity", "AA", 4, "premium", "100.00%"],
    ["one of four at 0.25 + 0.75 ÷ 4", "AKs", 1, "strong", "43.75%"],
    ["an unknown tier as junk", "72o", 2, "junk", "62.50%"],
  ])("%s", (_, label, count, tier, share) => {
    const c = cell(label);
    expect([c.count, c.tier]).toEqual([count, tier]);
    expect(c.fill).toBe(`color-mix(in srgb, var(--hud-tier-${tier}) ${share}, transparent)`);
  });

  it("leaves hands never shown unfilled", () => {
    expect(cell("KK")).toMatchObject({ count: 0, fill: null });
  });
});

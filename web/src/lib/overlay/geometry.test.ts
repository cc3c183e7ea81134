import { describe, expect, it } from "vitest";
import {
  boxPlace,
  dragMoved,
  hotSlices,
  kBoxSizes,
  kNineSeatAnchors,
  kSixSeatAnchors,
  panelDragPlace,
  panelOpenPlace,
  readBounds,
  resizedScale,
  seatSlot,
  tableMode,
  tableScale,
  windowsChanged,
  type TableBounds,
} from "./geometry";

const seat = (seat_no: number | null, is_hero = false) => ({ seat_no, is_hero });

describe("seat slots", () => {
  it.each([
    ["9-max, hero in 7: seat 8 is the next slot clockwise", seat(8), 7, 9, 1],
    ["9-max, hero in 7: seat 6 is the last slot", seat(6), 7, 9, 8],
    ["9-max, hero in 7: seat 1 wraps round", seat(1), 7, 9, 3],
    ["the hero sits in slot 0", seat(7, true), 7, 9, 0],
    ["6-max, hero in 2: seat 1", seat(1), 2, 6, 5],
    ["hero not seated: no box", seat(3), 0, 6, null],
    ["a seat without a number: no box", seat(null), 2, 6, null],
    ["10 seats on nine anchors: the tenth slot has no anchor", seat(6), 7, 10, null],
    ["8 seats use the six anchors, so slots 6 and 7 have none", seat(8), 2, 8, null],
  ] as const)("%s", (_, s, hero, max, want) => {
    expect(seatSlot(s, hero, max)).toBe(want);
  });
});

describe("table modes and scales", () => {
  it.each([
    [450, "ultra", 0.47],
    [479, "ultra", 0.5],
    [480, "compact", 0.5],
    [699, "compact", 0.73],
    [700, "full", 0.73],
    [953, "full", 1],
    [1400, "full", 1],
    [300, "ultra", 0.45],
  ] as const)("a %d-point table: %s at %d", (width, mode, scale) => {
    expect(tableMode(width)).toBe(mode);
    expect(tableScale(width)).toBeCloseTo(scale, 2);
  });

  it("a 450-point table draws ultra boxes of 104 × 36 scaled by 0.47", () => {
    const table = { x: 0, y: 0, width: 450, height: 320 };
    const scale = tableScale(450);
    const at = boxPlace(
      table,
      kSixSeatAnchors[3]!,
      kBoxSizes[tableMode(450)],
      scale,
      { x: 0, y: 0 },
      {
        width: 1920,
        height: 1080,
      },
    );
    expect([at.width, at.height]).toEqual([104 * scale, 36 * scale]);
    expect(at.x).toBeCloseTo(225 - (104 * scale) / 2, 6);
  });
});

describe("box placement", () => {
  const view = { width: 1920, height: 1080 };
  const table = { x: 100, y: 50, width: 953, height: 700 };
  const full = kBoxSizes.full;
  it.each([
    ["centred on its anchor", kSixSeatAnchors[3]!, { x: 0, y: 0 }, [471.5, 94, 1]],
    ["moved by the stored offset", kSixSeatAnchors[3]!, { x: 30, y: -10 }, [501.5, 84, 1]],
    [
      "kept 2 points inside the table's left edge",
      kSixSeatAnchors[1]!,
      { x: -500, y: 0 },
      [102, 486, 1],
    ],
    [
      "kept 2 points inside the table's bottom",
      kSixSeatAnchors[0]!,
      { x: 0, y: 900 },
      [471.5, 668, 1],
    ],
  ] as const)("%s", (_, anchor, offset, [x, y, scale]) => {
    const at = boxPlace(table, anchor, full, scale, offset, view);
    expect([at.x, at.y]).toEqual([x, y]);
  });

  it("a box larger than its table keeps to the table's top-left margin", () => {
    const tiny = { x: 300, y: 300, width: 100, height: 40 };
    const at = boxPlace(tiny, kSixSeatAnchors[0]!, full, 1, { x: 0, y: 0 }, view);
    expect([at.x, at.y]).toEqual([302, 302]);
  });

  it.each([
    ["off the left of the screen", { x: -300, y: 200, width: 953, height: 700 }, [4, 636]],
    ["off the bottom of the screen", { x: 800, y: 700, width: 953, height: 700 }, [802, 996]],
  ] as const)("a table %s: the box stays 4 points inside the viewport", (_, t, [x, y]) => {
    const at = boxPlace(t, kSixSeatAnchors[1]!, full, 1, { x: 0, y: 0 }, view);
    expect(at.x).toBeCloseTo(x, 6);
    expect(at.y).toBeCloseTo(y, 6);
  });

  it("nine anchors for nine seats", () => {
    const at = boxPlace(table, kNineSeatAnchors[4]!, full, 0.5, { x: 0, y: 0 }, view);
    expect([at.x, at.y, at.width, at.height]).toEqual([
      100 + 0.34 * 953 - 52.5,
      50 + 0.17 * 700 - 20,
      105,
      40,
    ]);
  });
});

describe("detail panel placement", () => {
  const view = { width: 1920, height: 1080 };
  const box = (x: number, y: number) => ({ x, y, width: 210, height: 80 });
  it.each([
    ["right of the box when it fits", box(500, 300), [718, 300]],
    ["left of the box when the right side lacks 10 points", box(1400, 300), [1072, 300]],
    ["right side just fitting with 10 to spare", box(1372, 300), [1590, 300]],
    ["left but never closer than 10 to the edge", box(1700, 300), [1372, 300]],
    ["not above 80", box(500, 20), [718, 80]],
    ["not below the viewport's bottom less 440", box(500, 900), [718, 640]],
    ["at (200, 200) without a box", null, [200, 200]],
  ] as const)("%s", (_, b, want) => {
    const at = panelOpenPlace(b, view);
    expect([at.x, at.y]).toEqual(want);
  });

  it("a small viewport: the left-side fallback and the lower bounds win", () => {
    const at = panelOpenPlace(box(100, 100), { width: 500, height: 400 });
    expect([at.x, at.y]).toEqual([10, 80]);
  });

  it.each([
    ["inside", { x: 400, y: 300 }, [400, 300]],
    ["past the left and top", { x: -50, y: 10 }, [10, 80]],
    ["past the right and bottom", { x: 1800, y: 900 }, [1590, 640]],
  ] as const)("a panel dragged %s", (_, wanted, want) => {
    const at = panelDragPlace(wanted, { width: 320, height: 430 }, view);
    expect([at.x, at.y]).toEqual(want);
  });
});

describe("hot rectangles", () => {
  it.each([
    [
      "a 420 × 160 box is one rectangle",
      [{ x: 5, y: 6, width: 420, height: 160 }],
      [[5, 6, 420, 160]],
    ],
    [
      "the 430-point panel is two slices",
      [{ x: 60, y: 60, width: 320, height: 430 }],
      [
        [60, 60, 320, 300],
        [60, 360, 320, 130],
      ],
    ],
    [
      "exactly 600 points: two full slices",
      [{ x: 0, y: 0, width: 10, height: 600 }],
      [
        [0, 0, 10, 300],
        [0, 300, 10, 300],
      ],
    ],
    ["an element of no width gives none", [{ x: 0, y: 0, width: 0, height: 50 }], []],
  ] as const)("%s", (_, rects, want) => {
    expect(hotSlices(rects)).toEqual(want);
  });
});

describe("window jitter", () => {
  const w = (x: number, y = 0, width = 900, height = 600): TableBounds => ({
    x,
    y,
    width,
    height,
    title: "",
  });
  it.each([
    [
      "moves of 2 points and less keep the old windows",
      [w(0), w(1000)],
      [w(2, 1.5, 898, 601), w(998)],
      false,
    ],
    ["a move of more than 2 points replaces them", [w(0), w(1000)], [w(0), w(1002.5)], true],
    ["a resize of more than 2 points replaces them", [w(0)], [w(0, 0, 903)], true],
    ["another count replaces them", [w(0)], [w(0), w(1000)], true],
    [
      "titles withheld from now on replace them, the pairing reading titles",
      [{ ...w(0), title: "Alpha - NL Hold'em" }],
      [w(0)],
      true,
    ],
    [
      "another title in the same place replaces them",
      [{ ...w(0), title: "Alpha - NL Hold'em" }],
      [{ ...w(1), title: "Beta - NL Hold'em" }],
      true,
    ],
  ] as const)("%s", (_, old, next, changed) => {
    expect(windowsChanged(old, next)).toBe(changed);
  });

  it("reads the app's answer, dropping entries without a size", () => {
    expect(
      readBounds([
        { x: 10, y: 20, width: 900, height: 600, title: "Alpha" },
        { width: 800, height: 500 },
        { x: 1, y: 2, width: "wide", height: 3 },
        null,
      ]),
    ).toEqual([
      { x: 10, y: 20, width: 900, height: 600, title: "Alpha" },
      { x: 0, y: 0, width: 800, height: 500, title: "" },
    ]);
    expect(readBounds(null)).toEqual([]);
  });
});

describe("pointer rules", () => {
  it.each([
    [4, 0, false],
    [-4, 4, false],
    [4.5, 0, true],
    [0, -5, true],
  ])("a press moved by (%d, %d) is a drag: %s", (dx, dy, moved) => {
    expect(dragMoved(dx, dy)).toBe(moved);
  });

  it.each([
    ["the larger movement counts", 1, 40, 100, 1.5],
    ["a shrink", 1, -60, -20, 0.9],
    ["not above 2", 1.8, 300, 0, 2],
    ["not below 0.5", 0.7, -100, -100, 0.5],
  ])("resize: %s", (_, start, dx, dy, want) => {
    expect(resizedScale(start, dx, dy)).toBeCloseTo(want, 9);
  });
});

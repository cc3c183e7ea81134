import { describe, expect, it } from "vitest";
import { cellAlpha, cellLabel, kTierColours, rangeCells, withAlpha } from "./rangeGrid";

describe("cellLabel", () => {
  it.each([
    [0, 0, "AA"],
    [12, 12, "22"],
    [0, 1, "AKs"],
    [1, 0, "AKo"],
    [0, 12, "A2s"],
    [12, 0, "A2o"],
    [4, 5, "T9s"],
    [5, 4, "T9o"],
    [11, 12, "32s"],
  ])("row %d col %d → %s", (row, col, label) => {
    expect(cellLabel(row, col)).toBe(label);
  });

  it("all 169 labels are distinct: 13 pairs, 78 suited, 78 offsuit", () => {
    const labels = rangeCells({}).map((c) => c.label);
    expect(new Set(labels).size).toBe(169);
    expect(labels.filter((l) => l.endsWith("s"))).toHaveLength(78);
    expect(labels.filter((l) => l.endsWith("o"))).toHaveLength(78);
  });
});

describe("cellAlpha", () => {
  it.each([
    [0, 4, 0x14],
    [4, 4, 0x50],
    [1, 4, 0x23],
    [2, 4, 0x32],
    [1, 3, 0x28],
    [1, 8, 0x1c], // 27.5 rounds up to 28
    [0, 0, 0x14],
  ])("n %d of max %d → %d", (n, max, alpha) => {
    expect(cellAlpha(n, max)).toBe(alpha);
  });

  it("mixes a theme colour with transparency at alpha ÷ 255", () => {
    expect(withAlpha("var(--tier-junk)", 0x50)).toBe(
      "color-mix(in srgb, var(--tier-junk) 31.37%, transparent)",
    );
  });
});

describe("rangeCells", () => {
  const cells = rangeCells({
    AA: { n: 4, won: 3, tier: "premium" },
    T9s: { n: 1, won: 0, tier: "speculative" },
    "72o": { n: 2, won: 1, tier: "nonsense" },
    ZZ: { n: 99, won: 0, tier: "junk" }, // not a grid label: does not scale the others
  });
  const byLabel = new Map(cells.map((c) => [c.label, c]));

  it.each([
    ["AA", withAlpha(kTierColours.premium, 0x50), "4", "AA — shown 4×, won 3"],
    ["T9s", withAlpha(kTierColours.speculative, 0x23), "", "T9s — shown 1×, won 0"],
    ["72o", withAlpha("var(--muted)", 0x32), "2", "72o — shown 2×, won 1"],
    ["AKs", null, "", "AKs"],
  ])("%s: fill %s, count %j, tooltip %s", (label, fill, count, tooltip) => {
    expect(byLabel.get(label)).toMatchObject({ fill, count, tooltip });
  });

  it('an object key such as "constructor" in the data does not break the grid', () => {
    expect(
      rangeCells(JSON.parse('{"constructor":{"n":1,"won":0,"tier":"junk"}}')).every(
        (c) => c.fill === null,
      ),
    ).toBe(true);
  });
});

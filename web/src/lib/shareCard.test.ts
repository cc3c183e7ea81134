import { describe, expect, it } from "vitest";
import {
  cardAmount,
  cardBb100,
  cardDate,
  cardFileName,
  cardVariance,
  curveGeometry,
  fitText,
  footerLine,
  kNoCurveText,
  runningSum,
  shareCardLayout,
  smoothPath,
  withOpacity,
  type DrawStep,
  type Measure,
  type ShareCardInput,
} from "./shareCard";

// Every character 10 pixels wide.
const measure: Measure = (text) => [...text].length * 10;

describe("card texts", () => {
  it.each([
    [4771, "+$47.71"],
    [0, "+$0.00"],
    [-2270, "\u2212$22.70"],
    [-123456789, "\u2212$1,234,567.89"],
    [100000, "+$1,000.00"],
  ])("amount of %s cents is %s", (cents, text) => {
    expect(cardAmount(cents)).toBe(text);
  });

  it.each([
    [-2270, "EUR", "\u2212€22.70"],
    [4771, "USD", "+$47.71"],
  ])("amount of %s cents in %s is %s", (cents, currency, text) => {
    expect(cardAmount(cents, currency)).toBe(text);
  });

  it.each([
    [30.6, "+30.6 bb/100"],
    [0, "+0.0 bb/100"],
    [-12.25, "-12.2 bb/100"],
  ])("bb/100 %s", (value, text) => {
    expect(cardBb100(value)).toBe(text);
  });

  it.each([
    ["ran bad", "🎲↓ ran bad"],
    ["ran good", "🎲↑ ran good"],
    ["neutral", null],
    ["", null],
  ])("variance %s", (label, text) => {
    expect(cardVariance(label)).toBe(text);
  });

  it("dates the card and its file by the local day", () => {
    const day = new Date(2026, 0, 5, 23, 59);
    expect(cardDate(day)).toBe("Jan 5, 2026");
    expect(cardFileName(day)).toBe("feltwise-session-2026-01-05.png");
  });

  it.each([
    [400, 30.6, "ran bad", "400 hands  ·  +30.6 bb/100  ·  ran bad"],
    [1, null, "", "1 hands"],
    [25, -4, "neutral", "25 hands  ·  -4.0 bb/100  ·  neutral"],
  ])("footer of %s hands", (hands, bb, label, line) => {
    expect(footerLine(hands, bb, label)).toBe(line);
  });

  it.each([
    ["short", 60, "short"],
    ["exactly six", 110, "exactly six"],
    ["a summary too long", 100, "a summary…"],
    ["a cut here", 70, "a cut…"],
  ])("fits %j into %s px", (text, width, fitted) => {
    expect(fitText(text, width, { size: 12 }, measure)).toBe(fitted);
  });

  it("makes colours translucent", () => {
    expect(withOpacity("#4ade80", 0.28)).toBe("rgba(74, 222, 128, 0.28)");
    expect(withOpacity(" #F87171 ", 0.04)).toBe("rgba(248, 113, 113, 0.04)");
  });
});

describe("the curve", () => {
  const area = { left: 0, right: 100, top: 0, bottom: 100 };

  it("is the running sum of the hands", () => {
    expect(runningSum([1, -3, 0.5])).toEqual([1, -2, -1.5]);
  });

  it.each([
    [
      "winning: 0 at the bottom",
      [2, 2],
      [
        { x: 0, y: 50 },
        { x: 100, y: 0 },
      ],
      100,
    ],
    [
      "losing: 0 at the top",
      [-1, -3],
      [
        { x: 0, y: 25 },
        { x: 100, y: 100 },
      ],
      0,
    ],
    [
      "crossing zero",
      [3, -4, 2],
      [
        { x: 0, y: 0 },
        { x: 50, y: 100 },
        { x: 100, y: 50 },
      ],
      75,
    ],
    [
      "flat at zero",
      [0, 0],
      [
        { x: 0, y: 100 },
        { x: 100, y: 100 },
      ],
      100,
    ],
  ])("%s", (_name, netBb, points, zeroY) => {
    expect(curveGeometry(netBb, area)).toEqual({ points, zeroY });
  });

  it.each([
    ["one hand", [5]],
    ["no hands", []],
    ["no data", null],
  ])("%s: no curve", (_name, netBb) => {
    expect(curveGeometry(netBb, area)).toBeNull();
  });

  it("runs through the midpoints with each inner point as control", () => {
    const path = smoothPath([
      { x: 0, y: 0 },
      { x: 10, y: 20 },
      { x: 20, y: 0 },
      { x: 30, y: 10 },
    ]);
    expect(path).toEqual([
      { kind: "move", x: 0, y: 0 },
      { kind: "quad", cx: 10, cy: 20, x: 15, y: 10 },
      { kind: "quad", cx: 20, cy: 0, x: 25, y: 5 },
      { kind: "line", x: 30, y: 10 },
    ]);
  });
});

describe("shareCardLayout", () => {
  const input = (over: Partial<ShareCardInput> = {}): ShareCardInput => ({
    grade: "B",
    graded: true,
    netCents: 4771,
    varianceLabel: "ran bad",
    skillScore: 74.4,
    hands: 400,
    bbPer100: 30.6,
    summary: "Grade B — played well, ran bad.",
    curve: [1, -0.5, 3],
    today: new Date(2025, 5, 11),
    ...over,
  });
  const texts = (steps: DrawStep[]) =>
    steps.flatMap((s) => (s.kind === "text" ? [[s.text, s.x, s.y, s.align, s.colour]] : []));
  const find = (steps: DrawStep[], kind: DrawStep["kind"]) => steps.filter((s) => s.kind === kind);

  it("places every text of a graded winning session", () => {
    expect(texts(shareCardLayout(input(), measure))).toEqual([
      ["B", 124, 90, "center", "--bg"],
      ["SESSION RESULT", 214, 52, "left", "--muted"],
      ["+$47.71", 214, 106, "left", "--accent"],
      ["🎲↓ ran bad", 214, 138, "left", "--muted"],
      ["Skill score  74.4/100", 1144, 60, "right", "--text"],
      ["400 hands", 1144, 88, "right", "--muted"],
      ["+30.6 bb/100", 1144, 116, "right", "--accent"],
      ["Jun 11, 2025", 56, 554, "left", "--muted"],
      ["Grade B — played well, ran bad.", 600, 554, "center", "--card-summary"],
      ["🃏 Feltwise", 1144, 554, "right", "--accent"],
      ["400 hands  ·  +30.6 bb/100  ·  ran bad", 600, 588, "center", "--card-footer"],
    ]);
  });

  it("draws the frame, the grade circle, the zero line, the curve and the separator", () => {
    const steps = shareCardLayout(input(), measure);
    expect(find(steps, "rect")).toEqual([
      { kind: "rect", x: 0, y: 0, w: 1200, h: 675, fill: "--bg" },
      { kind: "rect", x: 0, y: 0, w: 1200, h: 4, fill: "--card-strip" },
    ]);
    expect(find(steps, "frame")).toEqual([
      { kind: "frame", x: 0.5, y: 0.5, w: 1199, h: 674, stroke: "--line" },
    ]);
    expect(find(steps, "circle")).toEqual([
      { kind: "circle", x: 124, y: 90, r: 58, fill: "--card-grade-b", glow: 28 },
    ]);
    const lines = find(steps, "line");
    // Sums 1, 0.5, 3.5 over 0…3.5: zero at the area's bottom.
    expect(lines).toEqual([
      { kind: "line", x1: 56, y1: 490, x2: 1144, y2: 490, stroke: "--card-zero", dash: [10, 7] },
      { kind: "line", x1: 56, y1: 512, x2: 1144, y2: 512, stroke: "--line" },
    ]);
    const [curve] = find(steps, "curve");
    expect(curve).toMatchObject({
      stroke: "--accent",
      width: 2.5,
      zeroY: 490,
      gradient: { y0: 165, y1: 490, from: 0.28, to: 0.04 },
    });
  });

  it("a losing, ungraded one-hand session: red, no summary, no curve", () => {
    const steps = shareCardLayout(
      input({
        grade: "F",
        graded: false,
        netCents: -2270,
        varianceLabel: "neutral",
        skillScore: null,
        bbPer100: -12,
        curve: [-2.27],
      }),
      measure,
    );
    const all = texts(steps).map((t) => t[0]);
    expect(all).toContain(kNoCurveText);
    expect(all).toContain("\u2212$22.70");
    expect(all).not.toContain("Grade B — played well, ran bad.");
    expect(all.some((t) => String(t).startsWith("Skill score"))).toBe(false);
    expect(all.some((t) => String(t).startsWith("🎲"))).toBe(false);
    expect(texts(steps).find((t) => t[0] === kNoCurveText)).toEqual([
      kNoCurveText,
      600,
      327.5,
      "center",
      "--muted",
    ]);
    expect(find(steps, "circle")[0]).toMatchObject({ fill: "--card-grade-other" });
    expect(find(steps, "curve")).toEqual([]);
  });

  it("a losing curve fades the other way; a long grade is drawn smaller", () => {
    const steps = shareCardLayout(input({ netCents: -1, grade: "N/A", curve: [-1, -2] }), measure);
    expect(find(steps, "curve")[0]).toMatchObject({
      stroke: "--danger",
      gradient: { from: 0.04, to: 0.28 },
    });
    expect(steps.find((s) => s.kind === "text" && s.text === "N/A")).toMatchObject({
      font: { size: 42, bold: true },
    });
  });

  it("shortens the summary to 768 px", () => {
    const steps = shareCardLayout(input({ summary: "x".repeat(100) }), measure);
    const summary = steps.find((s) => s.kind === "text" && s.colour === "--card-summary");
    expect(summary).toMatchObject({ text: "x".repeat(75) + "…" });
  });
});

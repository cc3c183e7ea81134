// The shareable session card, a 1200 × 675 picture: its texts (the net with a true minus sign,
// the bb/100, the variance, the date, the shortened summary, the centred footer line), the grade
// colours of the card, the result curve (running big blinds scaled to include 0, drawn as a
// smooth line through the midpoints) and the whole layout as a list of drawing steps that the
// canvas layer carries out one by one. Pure; colours are names of the theme's custom
// properties, sizes are pixels.
import { skillScoreText } from "./coach";
import { fixed, money } from "./format";
import { localDateBefore } from "./filterQuery";

export const kCardWidth = 1200;
export const kCardHeight = 675;
export const kMargin = 56;
export const kCurveArea = { left: 56, right: 1144, top: 165, bottom: 490 };
export const kSummaryWidth = 768;
export const kNoCurveText = "(no curve data for this session)";
export const kFooterJoin = "  ·  ";
const kGradeCentre = { x: 124, y: 90 };
const kGradeRadius = 58;

// What the card shows of one session. `grade` null draws "—"; `summary` is shown only when
// `graded`; `curve` is the session's net_bb per hand in order (null when it could not be
// loaded).
export interface ShareCardInput {
  grade: string | null;
  graded: boolean;
  netCents: number;
  currency?: string | null; // the session's currency word; missing means USD
  varianceLabel: string;
  skillScore: number | null;
  hands: number;
  bbPer100: number | null;
  summary: string;
  curve: readonly number[] | null;
  today: Date;
}

export interface Font {
  size: number;
  bold?: boolean;
  mono?: boolean;
}

export type Align = "left" | "center" | "right";

export interface Point {
  x: number;
  y: number;
}

export type PathStep =
  | { kind: "move"; x: number; y: number }
  | { kind: "quad"; cx: number; cy: number; x: number; y: number }
  | { kind: "line"; x: number; y: number };

export type DrawStep =
  | { kind: "rect"; x: number; y: number; w: number; h: number; fill: string }
  | { kind: "frame"; x: number; y: number; w: number; h: number; stroke: string }
  | {
      kind: "line";
      x1: number;
      y1: number;
      x2: number;
      y2: number;
      stroke: string;
      dash?: number[];
    }
  | { kind: "circle"; x: number; y: number; r: number; fill: string; glow: number }
  | {
      kind: "text";
      text: string;
      x: number;
      y: number;
      font: Font;
      colour: string;
      align: Align;
      middle?: boolean; // vertically centred on y instead of standing on it
    }
  | {
      kind: "curve";
      path: PathStep[];
      zeroY: number;
      stroke: string;
      width: number;
      // The fill's vertical gradient: opacity `from` at y0 to `to` at y1.
      gradient: { y0: number; y1: number; from: number; to: number };
    };

// Measures a text's width in pixels in a font (the canvas layer passes its measureText).
export type Measure = (text: string, font: Font) => number;

// The colour property of a grade on the card: A… green, B… lime, C… orange, D… red, no grade
// ("—" or empty) grey, any other grade (such as "F") a deep red.
export function cardGradeColour(grade: string | null): string {
  if (grade === null || grade === "" || grade === "—") return "--card-grade-none";
  const letter = grade.charAt(0);
  if (letter === "A" || letter === "B" || letter === "C" || letter === "D") {
    return `--card-grade-${letter.toLowerCase()}`;
  }
  return "--card-grade-other";
}

// The net as the card writes it: "+" or "−" (U+2212), the currency's sign ("$" for USD) and
// the absolute amount with thousands separators and 2 decimals ("−$1,234.50").
export function cardAmount(cents: number, currency?: string | null): string {
  return (cents >= 0 ? "+" : "\u2212") + money(Math.abs(cents), currency);
}

// The bb/100 as the card writes it: "+" when at least 0, 1 decimal, " bb/100".
export function cardBb100(value: number): string {
  return (value >= 0 ? "+" : "") + fixed(value, 1) + " bb/100";
}

// The variance text beside the net, or null when the label is empty or "neutral".
export function cardVariance(label: string): string | null {
  if (!label || label === "neutral") return null;
  return (label === "ran bad" ? "🎲↓" : "🎲↑") + " " + label;
}

// The card's date in the short US form ("Jun 11, 2025").
export function cardDate(today: Date): string {
  return today.toLocaleDateString("en-US", { month: "short", day: "numeric", year: "numeric" });
}

// The file name the card is saved under: feltwise-session-<local YYYY-MM-DD>.png.
export function cardFileName(today: Date): string {
  return `feltwise-session-${localDateBefore(today, 0)}.png`;
}

// The centred footer line: "<hands> hands", the bb/100 when known and the variance label when
// set, joined by "  ·  ".
export function footerLine(hands: number, bbPer100: number | null, label: string): string {
  const parts = [`${hands} hands`];
  if (bbPer100 !== null) parts.push(cardBb100(bbPer100));
  if (label) parts.push(label);
  return parts.join(kFooterJoin);
}

// `text` as it fits into `width`: whole when it fits, else cut and ended with "…".
export function fitText(text: string, width: number, font: Font, measure: Measure): string {
  if (measure(text, font) <= width) return text;
  let kept = text.length;
  while (kept > 0 && measure(text.slice(0, kept).trimEnd() + "…", font) > width) kept--;
  return text.slice(0, kept).trimEnd() + "…";
}

// The running sum of `netBb`: one point per hand.
export function runningSum(netBb: readonly number[]): number[] {
  let total = 0;
  return netBb.map((value) => (total += value));
}

export interface CurveGeometry {
  points: Point[];
  zeroY: number;
}

// The curve's points in `area`: first hand at the left edge, last at the right, the y scale
// spanning the lowest and highest value and 0. Null with fewer than 2 points.
export function curveGeometry(
  netBb: readonly number[] | null,
  area = kCurveArea,
): CurveGeometry | null {
  if (netBb === null || netBb.length < 2) return null;
  const sums = runningSum(netBb);
  const low = Math.min(0, ...sums);
  let high = Math.max(0, ...sums);
  if (high === low) high = low + 1;
  const y = (value: number) =>
    area.top + ((high - value) / (high - low)) * (area.bottom - area.top);
  const step = (area.right - area.left) / (sums.length - 1);
  return {
    points: sums.map((value, i) => ({ x: area.left + i * step, y: y(value) })),
    zeroY: y(0),
  };
}

// A smooth line through `points`: quadratic segments with each inner point as the control and
// the midpoint to the next as the end, then straight to the last point.
export function smoothPath(points: readonly Point[]): PathStep[] {
  if (points.length === 0) return [];
  const path: PathStep[] = [{ kind: "move", x: points[0]!.x, y: points[0]!.y }];
  for (let i = 1; i < points.length - 1; i++) {
    const here = points[i]!;
    const next = points[i + 1]!;
    path.push({
      kind: "quad",
      cx: here.x,
      cy: here.y,
      x: (here.x + next.x) / 2,
      y: (here.y + next.y) / 2,
    });
  }
  if (points.length > 1) {
    const last = points[points.length - 1]!;
    path.push({ kind: "line", x: last.x, y: last.y });
  }
  return path;
}

// Every drawing step of the card, back to front.
export function shareCardLayout(input: ShareCardInput, measure: Measure): DrawStep[] {
  const gradeText = input.grade || "—";
  const gradeColour = cardGradeColour(input.grade);
  const sign = input.netCents >= 0 ? "--accent" : "--danger";
  const textX = kGradeCentre.x + kGradeRadius + 32;
  const right = kCardWidth - kMargin;
  const steps: DrawStep[] = [
    { kind: "rect", x: 0, y: 0, w: kCardWidth, h: kCardHeight, fill: "--bg" },
    { kind: "frame", x: 0.5, y: 0.5, w: kCardWidth - 1, h: kCardHeight - 1, stroke: "--line" },
    { kind: "rect", x: 0, y: 0, w: kCardWidth, h: 4, fill: "--card-strip" },
    { kind: "circle", ...kGradeCentre, r: kGradeRadius, fill: gradeColour, glow: 28 },
    {
      kind: "text",
      text: gradeText,
      ...kGradeCentre,
      font: { size: gradeText.length > 2 ? 42 : 52, bold: true },
      colour: "--bg",
      align: "center",
      middle: true,
    },
    {
      kind: "text",
      text: "SESSION RESULT",
      x: textX,
      y: 52,
      font: { size: 11, bold: true },
      colour: "--muted",
      align: "left",
    },
    {
      kind: "text",
      text: cardAmount(input.netCents, input.currency),
      x: textX,
      y: 106,
      font: { size: 50, bold: true, mono: true },
      colour: sign,
      align: "left",
    },
  ];
  const variance = cardVariance(input.varianceLabel);
  if (variance !== null) {
    steps.push({
      kind: "text",
      text: variance,
      x: textX,
      y: 138,
      font: { size: 16 },
      colour: "--muted",
      align: "left",
    });
  }

  const side: { text: string; colour: string; font: Font }[] = [];
  if (input.skillScore !== null) {
    side.push({
      text: `Skill score  ${skillScoreText(input.skillScore)}/100`,
      colour: "--text",
      font: { size: 16, bold: true },
    });
  }
  side.push({ text: `${input.hands} hands`, colour: "--muted", font: { size: 15 } });
  if (input.bbPer100 !== null) {
    side.push({
      text: cardBb100(input.bbPer100),
      colour: input.bbPer100 >= 0 ? "--accent" : "--danger",
      font: { size: 15, bold: true, mono: true },
    });
  }
  side.forEach((line, i) =>
    steps.push({ kind: "text", ...line, x: right, y: 60 + 28 * i, align: "right" }),
  );

  const geometry = curveGeometry(input.curve);
  if (geometry === null) {
    steps.push({
      kind: "text",
      text: kNoCurveText,
      x: kCardWidth / 2,
      y: (kCurveArea.top + kCurveArea.bottom) / 2,
      font: { size: 15 },
      colour: "--muted",
      align: "center",
      middle: true,
    });
  } else {
    steps.push({
      kind: "line",
      x1: kCurveArea.left,
      y1: geometry.zeroY,
      x2: kCurveArea.right,
      y2: geometry.zeroY,
      stroke: "--card-zero",
      dash: [10, 7],
    });
    const win = input.netCents >= 0;
    steps.push({
      kind: "curve",
      path: smoothPath(geometry.points),
      zeroY: geometry.zeroY,
      stroke: sign,
      width: 2.5,
      gradient: {
        y0: kCurveArea.top,
        y1: kCurveArea.bottom,
        from: win ? 0.28 : 0.04,
        to: win ? 0.04 : 0.28,
      },
    });
  }

  steps.push({
    kind: "line",
    x1: kMargin,
    y1: 512,
    x2: right,
    y2: 512,
    stroke: "--line",
  });
  steps.push({
    kind: "text",
    text: cardDate(input.today),
    x: kMargin,
    y: 554,
    font: { size: 14 },
    colour: "--muted",
    align: "left",
  });
  if (input.graded && input.summary) {
    const font: Font = { size: 12 };
    steps.push({
      kind: "text",
      text: fitText(input.summary, kSummaryWidth, font, measure),
      x: kCardWidth / 2,
      y: 554,
      font,
      colour: "--card-summary",
      align: "center",
    });
  }
  steps.push({
    kind: "text",
    text: "🃏 Feltwise",
    x: right,
    y: 554,
    font: { size: 15, bold: true },
    colour: "--accent",
    align: "right",
  });
  steps.push({
    kind: "text",
    text: footerLine(input.hands, input.bbPer100, input.varianceLabel),
    x: kCardWidth / 2,
    y: 588,
    font: { size: 13 },
    colour: "--card-footer",
    align: "center",
  });
  return steps;
}

// A "#rrggbb" colour with an opacity as "rgba(r, g, b, a)"; other colour texts unchanged.
export function withOpacity(colour: string, opacity: number): string {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour.trim());
  if (!match) return colour;
  const [r, g, b] = match.slice(1).map((hex) => parseInt(hex, 16));
  return `rgba(${r}, ${g}, ${b}, ${opacity})`;
}

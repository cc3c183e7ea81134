// The Progress tab's texts from GET /api/quests, /api/progress and /api/progress/review: a
// quest's direction and figures, the win-rate bars, a trend's label and delta, and what the
// progress read shows in each of its states. Pure.

import type { BarDatum } from "./barChart";
import { compact, fixed, signed, type SignClass } from "./format";

// One entry of GET /api/quests `quests`.
export interface Quest {
  stat: string;
  attr: string;
  current_value: number;
  band_low: number;
  band_high: number;
  direction: string; // "above" or "below" the healthy band
  progress_pct: number;
  target: string;
  note: string;
}

export interface Quests {
  quests: Quest[];
}

// One window of GET /api/progress: a block of hands, oldest first.
export interface ProgressWindow {
  index: number;
  hands: number;
  bb_per_100: number;
  net_cents: number;
}

// One tracked statistic, latest block against the one before.
export interface StatTrend {
  stat: string;
  attr: string;
  current: number;
  previous: number;
  delta: number;
  toward_healthy?: boolean | null; // missing or null: no real change
}

// GET /api/progress; without `available` the other keys may be missing.
export interface ProgressAnswer {
  available: boolean;
  window_size?: number;
  windows?: ProgressWindow[];
  trends?: StatTrend[];
}

// GET /api/progress/review: `reason` says why `review` is empty when the server knows (e.g. no
// key for the model).
export interface ProgressReview {
  available: boolean;
  review?: string;
  reason?: string;
}

// The aggression factor has 2 decimals, the percentages 1.
function statValue(attr: string, value: number): string {
  return fixed(value, attr === "aggression_factor" ? 2 : 1);
}

export interface QuestView {
  direction: string;
  fill: number; // the bar's width in percent, 0 to 100
  now: string;
  target: string;
  progress: string;
}

// What a quest row shows: "↓ bring down" for a stat above its band, else "↑ bring up"; the bar
// filled to its progress; "Now: …", "Target: <low>–<high>" and "<progress>%".
export function questView(quest: Quest): QuestView {
  const progress = Number.isFinite(quest.progress_pct) ? quest.progress_pct : 0;
  return {
    direction: quest.direction === "above" ? "↓ bring down" : "↑ bring up",
    fill: Math.min(100, Math.max(0, progress)),
    now: `Now: ${statValue(quest.attr, quest.current_value)}`,
    target: `Target: ${compact(quest.band_low, 1)}–${compact(quest.band_high, 1)}`,
    progress: `${compact(progress, 1)}%`,
  };
}

// The win-rate chart's bars: one per window, labelled by its number, valued in bb/100.
export function winRateBars(windows: readonly ProgressWindow[]): BarDatum[] {
  return windows.map((w) => ({ label: String(w.index), value: w.bb_per_100 }));
}

export function trendCaption(windowSize: number): string {
  return `Each bar is a block of ${windowSize} hands (oldest → newest), in bb/100. Climbing = improving.`;
}

export function noTrendsNote(windowSize: number): string {
  return `Need at least two full blocks of ${windowSize} hands to compare trends. Keep going.`;
}

export interface TrendView {
  change: string; // "<previous> → <current>"
  delta: string; // "+" when positive
  label: string;
  tone: SignClass;
}

// A trend row: "↑ better" (green) toward the healthy band, "↓ worse" (red) away from it,
// "– flat" without a real change.
export function trendView(trend: StatTrend): TrendView {
  const value = (v: number) => statValue(trend.attr, v);
  const decimals = trend.attr === "aggression_factor" ? 2 : 1;
  let label = "– flat";
  let tone: SignClass = "zero";
  if (trend.toward_healthy === true) {
    label = "↑ better";
    tone = "positive";
  } else if (trend.toward_healthy === false) {
    label = "↓ worse";
    tone = "negative";
  }
  return {
    change: `${value(trend.previous)} → ${value(trend.current)}`,
    delta: signed(trend.delta, decimals),
    label,
    tone,
  };
}

// The state of the progress read: nothing asked yet, waiting, an answer, or a failed request.
export type ReadState =
  | { kind: "idle" }
  | { kind: "busy"; shown: ProgressReview | null }
  | { kind: "answer"; answer: ProgressReview }
  | { kind: "failed" };

export interface ReadView {
  button: string;
  text: string;
}

function answerText(answer: ProgressReview): string {
  const review = answer.review?.trim() ?? "";
  if (review !== "") return review;
  const reason = answer.reason?.trim() ?? "";
  return reason !== "" ? reason : "Not enough history yet for a progress read.";
}

// The read's button ("Get read", "…" while loading, "↻" once a read is shown) and text: the
// review, the server's reason when it has none (a missing key), or the fallbacks.
export function readView(state: ReadState): ReadView {
  switch (state.kind) {
    case "idle":
      return { button: "Get read", text: "Ask the coach how you're trending over time." };
    case "busy":
      return {
        button: "…",
        text: state.shown
          ? answerText(state.shown)
          : "Ask the coach how you're trending over time.",
      };
    case "answer":
      return { button: "↻", text: answerText(state.answer) };
    case "failed":
      return { button: "Get read", text: "Coach unavailable right now." };
  }
}

import { describe, expect, it } from "vitest";
import {
  noTrendsNote,
  questView,
  readView,
  trendCaption,
  trendView,
  winRateBars,
  type Quest,
  type StatTrend,
} from "./progress";

const quest = (over: Partial<Quest>): Quest => ({
  stat: "WTSD",
  attr: "wtsd_pct",
  current_value: 40.625,
  band_low: 24,
  band_high: 30,
  direction: "above",
  progress_pct: 0,
  target: "Bring WTSD down to 24–30%",
  note: "",
  ...over,
});

describe("questView", () => {
  it.each([
    [
      "above the band: bring down, value rounded half to even",
      quest({}),
      {
        direction: "↓ bring down",
        fill: 0,
        now: "Now: 40.6",
        target: "Target: 24–30",
        progress: "0%",
      },
    ],
    [
      "below the band: bring up, fractional band and progress",
      quest({
        direction: "below",
        current_value: 44.23,
        band_low: 48.5,
        band_high: 56,
        progress_pct: 52.9,
      }),
      {
        direction: "↑ bring up",
        fill: 52.9,
        now: "Now: 44.2",
        target: "Target: 48.5–56",
        progress: "52.9%",
      },
    ],
    [
      "aggression factor with two decimals; the bar never overflows",
      quest({ attr: "aggression_factor", current_value: 4.456, progress_pct: 130 }),
      {
        direction: "↓ bring down",
        fill: 100,
        now: "Now: 4.46",
        target: "Target: 24–30",
        progress: "130%",
      },
    ],
    [
      "a negative progress leaves the bar empty",
      quest({ progress_pct: -5 }),
      {
        direction: "↓ bring down",
        fill: 0,
        now: "Now: 40.6",
        target: "Target: 24–30",
        progress: "-5%",
      },
    ],
  ])("%s", (_name, input, want) => {
    expect(questView(input)).toEqual(want);
  });
});

const trend = (over: Partial<StatTrend>): StatTrend => ({
  stat: "VPIP",
  attr: "vpip_pct",
  current: 26.2,
  previous: 25.8,
  delta: 0.4,
  ...over,
});

describe("trendView", () => {
  it.each([
    [
      "toward healthy",
      trend({ toward_healthy: true }),
      "25.8 → 26.2",
      "+0.4",
      "↑ better",
      "positive",
    ],
    [
      "away from healthy",
      trend({ toward_healthy: false, delta: -0.4 }),
      "25.8 → 26.2",
      "-0.4",
      "↓ worse",
      "negative",
    ],
    [
      "null is no real change",
      trend({ toward_healthy: null, delta: 0 }),
      "25.8 → 26.2",
      "0.0",
      "– flat",
      "zero",
    ],
    ["missing is no real change", trend({}), "25.8 → 26.2", "+0.4", "– flat", "zero"],
    [
      "aggression factor with two decimals",
      trend({
        attr: "aggression_factor",
        previous: 7.5,
        current: 4.4,
        delta: -3.1,
        toward_healthy: true,
      }),
      "7.50 → 4.40",
      "-3.10",
      "↑ better",
      "positive",
    ],
  ])("%s", (_name, input, change, delta, label, tone) => {
    expect(trendView(input)).toEqual({ change, delta, label, tone });
  });
});

describe("win-rate bars and block texts", () => {
  it("one bar per window, labelled by its number, in window order", () => {
    const windows = [
      { index: 1, hands: 240, bb_per_100: 99.5, net_cents: 7537 },
      { index: 2, hands: 240, bb_per_100: -49.4, net_cents: -2842 },
      { index: 3, hands: 17, bb_per_100: 0, net_cents: 0 },
    ];
    expect(winRateBars(windows)).toEqual([
      { label: "1", value: 99.5 },
      { label: "2", value: -49.4 },
      { label: "3", value: 0 },
    ]);
    expect(winRateBars([])).toEqual([]);
  });

  it("the block size in the caption and the note without trends", () => {
    expect(trendCaption(240)).toBe(
      "Each bar is a block of 240 hands (oldest → newest), in bb/100. Climbing = improving.",
    );
    expect(noTrendsNote(100)).toBe(
      "Need at least two full blocks of 100 hands to compare trends. Keep going.",
    );
  });
});

describe("readView", () => {
  const keyReason = "No AI review of your progress: no ZAI_API_KEY is set for the model glm-5.2.";
  it.each([
    [
      "before the first read",
      { kind: "idle" } as const,
      "Get read",
      "Ask the coach how you're trending over time.",
    ],
    [
      "first load",
      { kind: "busy", shown: null } as const,
      "…",
      "Ask the coach how you're trending over time.",
    ],
    [
      "reloading keeps the shown read",
      { kind: "busy", shown: { available: true, review: "Steady." } } as const,
      "…",
      "Steady.",
    ],
    [
      "a read",
      { kind: "answer", answer: { available: true, review: "Trending up." } } as const,
      "↻",
      "Trending up.",
    ],
    [
      "an empty read with the server's reason names the missing key",
      { kind: "answer", answer: { available: true, review: "", reason: keyReason } } as const,
      "↻",
      keyReason,
    ],
    [
      "an empty read without a reason",
      { kind: "answer", answer: { available: false } } as const,
      "↻",
      "Not enough history yet for a progress read.",
    ],
    ["a failed request", { kind: "failed" } as const, "Get read", "Coach unavailable right now."],
  ])("%s", (_name, state, button, text) => {
    expect(readView(state)).toEqual({ button, text });
  });
});

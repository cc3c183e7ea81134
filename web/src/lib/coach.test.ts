import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import {
  byPenalty,
  chatHistory,
  gradeColour,
  handLinks,
  handTime,
  kChatKey,
  loadChat,
  saveChat,
  sessionTime,
  severityPercent,
  suggestions,
  varianceIcon,
  type ChatMessage,
  type LeakOfTheWeek,
  type StatGrade,
} from "./coach";
import { cardGradeColour } from "./shareCard";

// The value of a custom property in the theme's :root block.
const theme = readFileSync(new URL("../styles/theme.css", import.meta.url), "utf8");
function themeValue(property: string): string | undefined {
  const match = new RegExp(`^\\s*${property}:\\s*([^;]+);`, "m").exec(theme);
  return match?.[1]?.trim();
}

describe("grade colours", () => {
  it.each([
    ["A+", "#4caf50", "#4ade80"],
    ["A-", "#4caf50", "#4ade80"],
    ["B", "#8bc34a", "#a3e635"],
    ["C+", "#ff9800", "#fb923c"],
    ["D-", "#f44336", "#f87171"],
    ["F", "#d32f2f", "#ef4444"],
    ["F+", "#757575", "#ef4444"],
    ["E", "#757575", "#ef4444"],
    ["—", "#757575", "#8b98a9"],
  ])("%s: page %s, card %s", (grade, page, card) => {
    expect(themeValue(gradeColour(grade))).toBe(page);
    expect(themeValue(cardGradeColour(grade))).toBe(card);
  });

  it("a card without a grade is grey", () => {
    expect(themeValue(cardGradeColour(null))).toBe("#8b98a9");
  });
});

describe("varianceIcon", () => {
  it.each([
    ["ran bad", "🎲↓", "negative"],
    ["ran good", "🎲↑", "positive"],
    ["neutral", "🎲", "muted"],
    ["", "🎲", "muted"],
  ])("%s", (label, icon, tone) => {
    expect(varianceIcon(label)).toEqual({ icon, tone });
  });
});

describe("report card rows and times", () => {
  const grade = (stat: string, penalty: number): StatGrade => ({
    stat,
    value: 1,
    low: 0,
    high: 2,
    grade: "A",
    penalty,
  });

  it("orders the breakdown by penalty, largest first, ties in their order", () => {
    const rows = [grade("VPIP", 0.02), grade("W$SD", 1), grade("3-Bet", 0), grade("AF", 0)];
    expect(byPenalty(rows).map((r) => r.stat)).toEqual(["W$SD", "VPIP", "3-Bet", "AF"]);
  });

  it.each([
    [0.634, 63],
    [1, 100],
    [0.005, 0],
    [1.4, 100],
  ])("severity %s fills %i percent", (severity, percent) => {
    expect(severityPercent(severity)).toBe(percent);
  });

  it.each([
    ["2025/06/11 17:49:03 ET", "06/11 17:49", "2025/06/11 17:49"],
    ["2025/06/11 23:49:03 CET [2025/06/11 17:49:03 ET]", "06/11 23:49", "2025/06/11 23:49"],
    ["2025/06/12 0:01:13 CET [2025/06/11 18:01:13 ET]", "06/12 0:01", "2025/06/12 0:01"],
    ["odd text", "ext", "odd text"],
  ])("%s", (text, hand, session) => {
    expect(handTime(text)).toBe(hand);
    expect(sessionTime(text)).toBe(session);
  });
});

describe("suggestions", () => {
  const leak = (found: boolean): LeakOfTheWeek => ({
    found,
    note: "",
    stat: "W$SD",
    current_value: 37.5,
    direction: "below",
    band_low: 48,
    band_high: 56,
    severity: 1,
    target: "",
    hands: [],
    hands_analyzed: 400,
  });

  it("ties the first two to a found leak", () => {
    expect(suggestions(leak(true))).toEqual([
      "Why is my W$SD below the healthy range?",
      "How do I fix my W$SD?",
      "What are my other leaks?",
      "How is my c-bet strategy?",
    ]);
  });

  it.each([
    ["no leak found", leak(false)],
    ["no answer", null],
  ])("%s: the general ones", (_, l) => {
    expect(suggestions(l)[0]).toBe("What are my biggest leaks?");
    expect(suggestions(l)).toHaveLength(4);
  });
});

describe("handLinks", () => {
  const hand = (id: string) => ({ kind: "hand", id });
  const text = (t: string) => ({ kind: "text", text: t });
  it.each([
    [
      "12 digits after #",
      "Look at #253487202470 again.",
      [text("Look at "), hand("253487202470"), text(" again.")],
    ],
    ["bare 9 digits", "hand 123456789", [text("hand "), hand("123456789")]],
    ["14 digits", "12345678901234", [hand("12345678901234")]],
    ["8 digits stay text", "#12345678 and 12345678", [text("#12345678 and 12345678")]],
    ["15 digits stay text", "123456789012345", [text("123456789012345")]],
    ["two in a row", "#123456789,987654321", [hand("123456789"), text(","), hand("987654321")]],
    ["money stays text", "lost $22.70 in 40 hands", [text("lost $22.70 in 40 hands")]],
    ["empty", "", []],
  ])("%s", (_name, input, parts) => {
    expect(handLinks(input)).toEqual(parts);
  });
});

// A storage in memory, as local storage behaves.
function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (key) => items.get(key) ?? null,
    key: (i) => [...items.keys()][i] ?? null,
    removeItem: (key) => void items.delete(key),
    setItem: (key, value) => void items.set(key, String(value)),
  };
}

describe("the stored chat", () => {
  const messages = (n: number): ChatMessage[] =>
    Array.from({ length: n }, (_, i) => ({ role: i % 2 ? "coach" : "user", text: `m${i}` }));

  it.each([
    [3, 3, "m0"],
    [50, 50, "m0"],
    [60, 50, "m10"],
  ])("%s messages: the last %s are kept", (count, kept, first) => {
    const storage = memoryStorage();
    saveChat(storage, messages(count));
    const back = loadChat(storage);
    expect(back).toHaveLength(kept);
    expect(back[0]!.text).toBe(first);
    expect(back[back.length - 1]!.text).toBe(`m${count - 1}`);
  });

  it.each([
    ["nothing stored", null, []],
    ["not JSON", "{oops", []],
    ["not a list", '{"role":"user"}', []],
    [
      "foreign entries passed over",
      '[{"role":"user","text":"hi"},{"role":"bot","text":"x"},7,{"role":"coach","text":"yo"}]',
      [
        { role: "user", text: "hi" },
        { role: "coach", text: "yo" },
      ],
    ],
  ])("%s", (_name, stored, want) => {
    const storage = memoryStorage();
    if (stored !== null) storage.setItem(kChatKey, stored);
    expect(loadChat(storage)).toEqual(want);
  });

  it("sends coach messages as the assistant's", () => {
    expect(
      chatHistory([
        { role: "user", text: "why?" },
        { role: "coach", text: "because" },
      ]),
    ).toEqual([
      { role: "user", content: "why?" },
      { role: "assistant", content: "because" },
    ]);
  });
});

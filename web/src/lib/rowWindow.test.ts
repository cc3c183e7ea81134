import { describe, expect, it } from "vitest";
import { rowWindow } from "./rowWindow";

describe("rowWindow", () => {
  // count, scrollTop, viewport → [first, end, before, after] with rows of 36, overscan 12 and
  // lists of up to 200 drawn whole.
  it.each([
    ["a short list is drawn whole", 150, 900, 500, [0, 150, 0, 0]],
    ["the top of a long list", 10000, 0, 540, [0, 27, 0, 9973 * 36]],
    ["scrolled into the middle", 10000, 36_000, 540, [988, 1027, 988 * 36, 8973 * 36]],
    ["a partly visible row counts", 10000, 36_010, 540, [988, 1028, 988 * 36, 8972 * 36]],
    ["at the very end", 10000, 9985 * 36, 540, [9973, 10000, 9973 * 36, 0]],
    ["scrolled past the end (the list shrank)", 300, 50_000, 540, [288, 300, 288 * 36, 0]],
    ["a negative scroll (overscroll bounce)", 10000, -80, 540, [0, 27, 0, 9973 * 36]],
    ["a box not measured yet", 10000, 0, 0, [0, 12, 0, 9988 * 36]],
  ])("%s", (_name, count, scrollTop, viewport, expected) => {
    const w = rowWindow(count, scrollTop, viewport);
    expect([w.first, w.end, w.before, w.after]).toEqual(expected);
    // The spacers and the drawn rows always add up to the whole list's height.
    expect(w.before + (w.end - w.first) * 36 + w.after).toBe(count * 36);
  });
});

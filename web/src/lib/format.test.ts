import { describe, expect, it } from "vitest";
import {
  af,
  bb,
  bb100Text,
  compact,
  countText,
  datePart,
  fixed,
  grouped,
  money,
  pct,
  pct1,
  pct1Of,
  pctOf,
  rakePerHandText,
  signClass,
  signed,
  signedBb,
} from "./format";

describe("fixed", () => {
  it.each([
    [12.25, 1, "12.2"], // exact half: to the even neighbour
    [12.35, 1, "12.3"], // 12.35 is stored just below the half
    [12.75, 1, "12.8"], // exact half, odd digit below: up
    [0.125, 2, "0.12"],
    [0.375, 2, "0.38"],
    [2.5, 0, "2"],
    [3.5, 0, "4"],
    [0.15, 1, "0.1"], // stored below the half, like the server's rounding
    [-12.25, 1, "-12.2"],
    [-0.04, 1, "0.0"], // no negative zero
    [-0.05, 1, "-0.1"], // -0.05 is stored just above the half in magnitude
    [Number.NaN, 1, "0.0"],
    [1234567.891, 2, "1234567.89"],
  ])("fixed(%d, %d) = %s", (value, decimals, text) => {
    expect(fixed(value, decimals)).toBe(text);
  });
});

describe("money", () => {
  it.each([
    [-123456, "USD", "-$1,234.56"],
    [-1234, "USD", "-$12.34"],
    [0, "USD", "$0.00"],
    [-0, "USD", "$0.00"],
    [5, "USD", "$0.05"],
    [-1, "USD", "-$0.01"],
    [-0.4, "USD", "$0.00"], // rounds to no cents: no minus
    [99999, "USD", "$999.99"],
    [100000, "USD", "$1,000.00"],
    [123456789012, "USD", "$1,234,567,890.12"],
    [-123456, "EUR", "-€1,234.56"],
    [250, "EUR", "€2.50"],
    [123456, "GBP", "£1,234.56"],
    [-5, "GBP", "-£0.05"],
    [123456, "CNY", "CNY 1,234.56"], // another word: the word and a blank
    [-123456, "CNY", "-CNY 1,234.56"],
    [100, "PLAY_MONEY", "PLAY_MONEY 1.00"],
    [100, "constructor", "constructor 1.00"], // no inherited name passes as a sign
    [-100, "eur", "-eur 1.00"], // words are matched as written
    [-123456, undefined, "-$1,234.56"], // no currency known: dollars
    [100, null, "$1.00"],
    [100, "", "$1.00"],
  ])("%d cents in %s: %s", (cents, currency, text) => {
    expect(money(cents, currency)).toBe(text);
  });

  it.each([
    ["1234", "1,234"],
    ["-1234567.5", "-1,234,567.5"],
    ["999", "999"],
    ["0.12345", "0.12345"],
    ["abc", "abc"],
  ])("grouped(%s) = %s", (text, out) => {
    expect(grouped(text)).toBe(out);
  });
});

describe("sign class", () => {
  it.each([
    [1, "positive"],
    [0.001, "positive"],
    [-0.001, "negative"],
    [0, "zero"],
    [-0, "zero"],
    [null, "zero"],
    [undefined, "zero"],
    [Number.NaN, "zero"],
  ] as const)("%s → %s", (value, cls) => {
    expect(signClass(value)).toBe(cls);
  });
});

describe("stat texts", () => {
  it.each([
    ["pct", pct(23.45), "23.4%"],
    ["pct of a missing value", pct(null), "0.0%"],
    ["pct without sign", pct1(100), "100.0"],
    ["af", af(2.345), "2.35"], // 2.345 is stored above the half
    ["af missing", af(undefined), "0.00"],
    ["bb/100", bb100Text(-3.25), "-3.2 bb/100"],
    ["bb/100 of zero", bb100Text(0), "0.0 bb/100"],
    ["pot bb", bb(45.5), "45.5 bb"],
    ["won bb", signedBb(12.5), "+12.5 bb"],
    ["lost bb", signedBb(-3), "-3.0 bb"],
    ["bb rounding to zero", signedBb(0.04), "0.0 bb"],
    ["signed with two decimals", signed(1.5, 2), "+1.50"],
    ["signed loss rounding to zero", signed(-0.04, 1), "0.0"],
    ["rake per hand", rakePerHandText(3.456), "3.46¢/hand"],
  ])("%s: %s", (_name, text, expected) => {
    expect(text).toBe(expected);
  });
});

describe("datePart", () => {
  it.each([
    ["2026/06/25 21:04:33 ET", "2026/06/25"],
    ["  2026/06/25   21:04:33", "2026/06/25"],
    ["2026/06/25", "2026/06/25"],
    ["", ""],
    [null, ""],
  ])("%s → %s", (text, date) => {
    expect(datePart(text)).toBe(date);
  });
});

describe("compact", () => {
  it.each([
    [-4000, 2, "-4,000"],
    [2.5, 2, "2.5"],
    [0.1 + 0.2, 2, "0.3"],
    [-0.001, 2, "0"],
    [-12.345, 2, "-12.35"],
    [1234.56, 1, "1,234.6"],
    [100, 1, "100"],
    [0.05, 1, "0.1"],
  ])("compact(%d, %d) = %s", (value, decimals, text) => {
    expect(compact(value, decimals)).toBe(text);
  });
});

describe("percentages and their samples", () => {
  it.each([
    [23.08, 30000, "23.1%", "23.1"],
    [0, 12, "0.0%", "0.0"], // every opportunity declined
    [0, 0, "–", "–"], // no opportunity: nothing to show
    [null, 0, "–", "–"],
    [41.2, undefined, "41.2%", "41.2"], // no count known: the value as sent
  ])("%s of %s opportunities: %s", (value, opp, withSign, cell) => {
    expect([pctOf(value, opp), pct1Of(value, opp)]).toEqual([withSign, cell]);
  });

  it.each([
    [6930, 30000, "6,930/30,000"],
    [0, 7, "0/7"],
    [1234567, 1234567, "1,234,567/1,234,567"],
  ])("countText(%d, %d) = %s", (made, opp, text) => {
    expect(countText(made, opp)).toBe(text);
  });
});

// Number, money and date texts shown by the pages: money from cents, percentages, the
// aggression factor, big blinds, sign classes and the date part of a hand's time.
// Pure functions without state; safe to call from anywhere.

export type SignClass = "positive" | "negative" | "zero";

// Text of `value` with `decimals` digits after the point, rounded to the nearest and an exact
// half (of the number's exact binary value) to the even neighbour. Never "-0.0".
export function fixed(value: number, decimals: number): string {
  if (!Number.isFinite(value)) return (0).toFixed(decimals);
  const magnitude = Math.abs(value);
  let text = magnitude.toFixed(decimals);
  const exact = magnitude.toFixed(decimals + 30);
  if (exact.slice(-30) === "5".padEnd(30, "0")) {
    // An exact tie: toFixed rounded it up; step back down when that made the last digit odd.
    const down = exact.slice(0, exact.length - 30);
    const digits = down.replace(".", "");
    if (Number(digits[digits.length - 1]) % 2 === 0) {
      text = down.endsWith(".") ? down.slice(0, -1) : down;
    }
  }
  const isZero = /^[0.]*$/.test(text);
  return value < 0 && !isZero ? "-" + text : text;
}

// Inserts thousands separators into the whole part of a number text ("-1234.5" → "-1,234.5").
export function grouped(text: string): string {
  const match = /^(-?)(\d+)(.*)$/.exec(text);
  if (!match) return text;
  const [, sign, whole, rest] = match;
  return sign + whole!.replace(/\B(?=(\d{3})+(?!\d))/g, ",") + rest;
}

// A number with at most `maxDecimals` decimals (rounded as `fixed`), trailing zeros dropped,
// with thousands separators (-4000 → "-4,000", 1234.56 with 1 → "1,234.6").
export function compact(value: number, maxDecimals: number): string {
  const text = fixed(value, maxDecimals);
  return grouped(text.includes(".") ? text.replace(/\.?0+$/, "") : text);
}

function centsText(cents: number): string {
  return fixed(Math.round(cents) / 100, 2);
}

// The currency assumed where an answer names none.
export const kDefaultCurrency = "USD";

const kCurrencySigns: ReadonlyMap<string, string> = new Map([
  ["USD", "$"],
  ["EUR", "€"],
  ["GBP", "£"],
]);

// Cents as money of `currency` (a currency word such as "USD"; missing or empty means USD):
// separators, 2 decimals, the minus before the sign. USD, EUR and GBP show their sign
// (-123456 → "-$1,234.56", "-€1,234.56"); any other word is written before the amount with a
// blank ("CNY 1,234.56", "-CNY 1,234.56").
export function money(cents: number, currency?: string | null): string {
  const word = currency || kDefaultCurrency;
  const sign = kCurrencySigns.get(word) ?? word + " ";
  const text = grouped(centsText(cents));
  return text.startsWith("-") ? "-" + sign + text.slice(1) : sign + text;
}

// The sign class of a number: positive, negative or zero (also for a missing value).
export function signClass(value: number | null | undefined): SignClass {
  if (value == null || !Number.isFinite(value) || value === 0) return "zero";
  return value > 0 ? "positive" : "negative";
}

// A percentage with 1 decimal and "%" (12.345 → "12.3%"); a missing value shows "0.0%".
export function pct(value: number | null | undefined): string {
  return fixed(value ?? 0, 1) + "%";
}

// A percentage with 1 decimal, no "%" (table cells); a missing value shows "0.0".
export function pct1(value: number | null | undefined): string {
  return fixed(value ?? 0, 1);
}

// What a percentage shows when it had no opportunity at all.
export const kNoValue = "–";

// A percentage with 1 decimal and "%", or "–" when `opp` is 0 (no opportunity: the server's
// 0.0 then means nothing); an unknown `opp` shows the value.
export function pctOf(value: number | null | undefined, opp: number | null | undefined): string {
  return opp === 0 ? kNoValue : pct(value);
}

// pct1 (no "%", table cells) with pctOf's "–" rule.
export function pct1Of(value: number | null | undefined, opp: number | null | undefined): string {
  return opp === 0 ? kNoValue : pct1(value);
}

// The sample behind a percentage: "<made>/<opp>" with thousands separators ("6,930/30,000").
export function countText(made: number, opp: number): string {
  return `${grouped(String(made))}/${grouped(String(opp))}`;
}

// The aggression factor with 2 decimals; a missing value shows "0.00".
export function af(value: number | null | undefined): string {
  return fixed(value ?? 0, 2);
}

// `value` with `decimals` digits (as `fixed`) and "+" before a positive text: "+0.4", "-2.0",
// and "0.0" for anything that rounds to zero.
export function signed(value: number, decimals: number): string {
  const text = fixed(value, decimals);
  return text.startsWith("-") || /^[0.]*$/.test(text) ? text : "+" + text;
}

// Big blinds with 1 decimal, "+" before a positive value: "+12.5 bb", "-3.0 bb", "0.0 bb".
export function signedBb(value: number): string {
  return signed(value, 1) + " bb";
}

// Big blinds with 1 decimal and " bb" (a pot size: 45.5 → "45.5 bb").
export function bb(value: number): string {
  return fixed(value, 1) + " bb";
}

// A win rate as "<x> bb/100" with 1 decimal.
export function bb100Text(value: number): string {
  return fixed(value, 1) + " bb/100";
}

// Rake per hand in cents as "<x>¢/hand" with 2 decimals.
export function rakePerHandText(cents: number): string {
  return fixed(cents, 2) + "¢/hand";
}

// The date part of a hand's time text: its first blank-separated word ("2026/06/25 21:04:33 ET"
// → "2026/06/25"); "" for an empty text.
export function datePart(text: string | null | undefined): string {
  return (text ?? "").trim().split(/\s+/)[0] ?? "";
}

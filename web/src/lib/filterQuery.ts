// The dashboard filter selection and its query string for the summary, winnings and rake
// requests: positions joined by commas, date_from as a local calendar date, pot_type, and the
// hands' currency; and which currency chips the bar offers. Pure: the current time is a parameter.

export const kPositions = ["EP", "MP", "CO", "BTN", "SB", "BB"] as const;
export type Position = (typeof kPositions)[number];

export const kPotOptions = [
  { label: "All pots", value: null },
  { label: "SRP", value: "srp" },
  { label: "3-bet", value: "3bet" },
  { label: "Limped", value: "limped" },
] as const;
export type PotType = "srp" | "3bet" | "limped";

export const kDateOptions = ["Today", "7d", "30d", "All"] as const;
export type DateRange = (typeof kDateOptions)[number];

export interface FilterSelection {
  positions: ReadonlySet<Position>;
  date: DateRange;
  pot: PotType | null;
  // The currency word whose hands every figure counts; null counts the hands of every
  // currency (the "All" chip).
  currency: string | null;
}

export const kNoFilter: FilterSelection = {
  positions: new Set(),
  date: "All",
  pot: null,
  currency: null,
};

const kDaysBack: Record<DateRange, number | null> = { Today: 0, "7d": 7, "30d": 30, All: null };

// The local calendar date `days` days before `now` as "YYYY-MM-DD" (calendar days, so a
// daylight-saving change in between does not shift it).
export function localDateBefore(now: Date, days: number): string {
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() - days);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}`;
}

// The query string of a selection: "" without any filter, else "?" and the set parameters in
// the order positions, date_from, pot_type, currency; positions in the bar's order.
export function filterQuery(selection: FilterSelection, now: Date): string {
  const params: string[] = [];
  const positions = kPositions.filter((p) => selection.positions.has(p));
  if (positions.length > 0) params.push("positions=" + positions.join(","));
  const days = kDaysBack[selection.date];
  if (days !== null) params.push("date_from=" + localDateBefore(now, days));
  if (selection.pot) params.push("pot_type=" + selection.pot);
  if (selection.currency) params.push("currency=" + encodeURIComponent(selection.currency));
  return params.length > 0 ? "?" + params.join("&") : "";
}

// True when any filter is set (the bar then shows the filtered hand count).
export function isFiltered(selection: FilterSelection): boolean {
  return (
    selection.positions.size > 0 ||
    selection.date !== "All" ||
    selection.pot !== null ||
    selection.currency !== null
  );
}

// The selection with `position` toggled on or off.
export function togglePosition(selection: FilterSelection, position: Position): FilterSelection {
  const positions = new Set(selection.positions);
  if (positions.has(position)) positions.delete(position);
  else positions.add(position);
  return { ...selection, positions };
}

// `query` ("" or "?…") with one more parameter appended: "?name=value" or "&name=value".
export function withParam(query: string, name: string, value: string | number): string {
  return (query === "" ? "?" : query + "&") + name + "=" + encodeURIComponent(String(value));
}

// One entry of GET /api/currencies: a currency word and the hero's hands in it.
export interface CurrencyHands {
  currency: string;
  hands: number;
}

// The well-formed entries of a /api/currencies answer (a non-empty currency word and a hand
// count), in the answer's order (most hands first); anything but a list gives none.
export function currencyList(body: unknown): CurrencyHands[] {
  if (!Array.isArray(body)) return [];
  return body.filter(
    (entry): entry is CurrencyHands =>
      entry !== null &&
      typeof entry === "object" &&
      typeof entry.currency === "string" &&
      entry.currency !== "" &&
      typeof entry.hands === "number",
  );
}

// A currency chip of the filter bar: its label, the currency it chooses (null for "All") and
// whether it is the choice in force.
export interface CurrencyChip {
  label: string;
  currency: string | null;
  on: boolean;
}

// The currency chips for the hero's currencies `list` (most hands first) and the `chosen`
// one: "All" first, then each currency, exactly one of them on (the chosen one, "All" when
// none is). None when the hero played in one currency and none is chosen (there is nothing
// to choose); a chosen currency missing from the list still has its chip.
export function currencyChips(
  list: readonly CurrencyHands[],
  chosen: string | null,
): CurrencyChip[] {
  const currencies = list.map((entry) => entry.currency);
  if (chosen !== null && !currencies.includes(chosen)) currencies.push(chosen);
  if (currencies.length < 2 && chosen === null) return [];
  return [
    { label: "All", currency: null, on: chosen === null },
    ...currencies.map((currency) => ({ label: currency, currency, on: currency === chosen })),
  ];
}

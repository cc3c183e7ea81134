// The dashboard filter selection and its query string for the filtered requests (summary,
// winnings, rake, graphs, biggest pots): positions joined by commas, date_from as a local
// calendar date, pot_type, the hands' currency, the game and the stake's big blind; and which
// currency chips the bar offers. Pure: the current time is a parameter.

// The six-handed labels, in the bar's order.
export const kPositions = ["EP", "MP", "CO", "BTN", "SB", "BB"] as const;
// Every label of seven to ten seats as well, in the bar's order (table order from the seat
// after the big blind, each six-handed label beside its larger-table neighbours).
export const kAllPositions = [
  "UTG",
  "UTG1",
  "EP",
  "MP",
  "MP1",
  "LJ",
  "HJ",
  "CO",
  "BTN",
  "SB",
  "BB",
] as const;
export type Position = (typeof kAllPositions)[number];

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
  // A game label ("Omaha PL"); null for every game.
  game: string | null;
  // The big blind in cents of the chosen stake (in the chosen currency when one is); null for
  // every stake.
  stake: number | null;
}

export const kNoFilter: FilterSelection = {
  positions: new Set(),
  date: "All",
  pot: null,
  currency: null,
  game: null,
  stake: null,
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
// the order positions, date_from, pot_type, currency, game, then the stake as min_bb and max_bb
// both its big blind; positions in the bar's order.
export function filterQuery(selection: FilterSelection, now: Date): string {
  const params: string[] = [];
  const positions = kAllPositions.filter((p) => selection.positions.has(p));
  if (positions.length > 0) params.push("positions=" + positions.join(","));
  const days = kDaysBack[selection.date];
  if (days !== null) params.push("date_from=" + localDateBefore(now, days));
  if (selection.pot) params.push("pot_type=" + selection.pot);
  if (selection.currency) params.push("currency=" + encodeURIComponent(selection.currency));
  if (selection.game) params.push("game=" + encodeURIComponent(selection.game));
  if (selection.stake !== null)
    params.push(`min_bb=${selection.stake}`, `max_bb=${selection.stake}`);
  return params.length > 0 ? "?" + params.join("&") : "";
}

// True when any filter is set (the bar then shows the filtered hand count).
export function isFiltered(selection: FilterSelection): boolean {
  return (
    selection.positions.size > 0 ||
    selection.date !== "All" ||
    selection.pot !== null ||
    selection.currency !== null ||
    selection.game !== null ||
    selection.stake !== null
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

// A chip of a one-choice row of the filter bar: its label, the value it chooses (null for
// "All") and whether it is the choice in force.
export interface Chip<T> {
  label: string;
  value: T | null;
  on: boolean;
}

// The chips of a one-choice row over `values` (most hands first) and the `chosen` one: "All"
// first, then each value, exactly one of them on (the chosen one, "All" when none is). None
// when there is one value or none and nothing is chosen (there is nothing to choose); a chosen
// value missing from the list still has its chip.
export function choiceChips(values: readonly string[], chosen: string | null): Chip<string>[] {
  const offered = [...values];
  if (chosen !== null && !offered.includes(chosen)) offered.push(chosen);
  if (offered.length < 2 && chosen === null) return [];
  return [
    { label: "All", value: null, on: chosen === null },
    ...offered.map((value) => ({ label: value, value, on: value === chosen })),
  ];
}

// The currency chips for the hero's currencies `list` (most hands first) and the `chosen` one.
export function currencyChips(
  list: readonly CurrencyHands[],
  chosen: string | null,
): Chip<string>[] {
  return choiceChips(
    list.map((entry) => entry.currency),
    chosen,
  );
}

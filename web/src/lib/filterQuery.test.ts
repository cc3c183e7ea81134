import { describe, expect, it } from "vitest";
import {
  currencyChips,
  currencyList,
  filterQuery,
  isFiltered,
  kNoFilter,
  localDateBefore,
  togglePosition,
  withParam,
  type DateRange,
  type FilterSelection,
  type Position,
  type PotType,
} from "./filterQuery";

// Dates below are calendar days in New York, where 2026-03-08 moves the clocks forward.
(globalThis as unknown as { process: { env: Record<string, string> } }).process.env.TZ =
  "America/New_York";

const kLateEvening = new Date("2026-03-10T03:30:00Z"); // 2026-03-09 23:30 local, 10th in UTC
const kAfterMidnight = new Date("2026-03-10T04:30:00Z"); // 2026-03-10 00:30 local

const select = (
  positions: Position[],
  date: DateRange = "All",
  pot: PotType | null = null,
  currency: string | null = null,
  game: string | null = null,
  stake: number | null = null,
): FilterSelection => ({ positions: new Set(positions), date, pot, currency, game, stake });

describe("localDateBefore", () => {
  it.each([
    [kLateEvening, 0, "2026-03-09"], // the local day, not the UTC one
    [kAfterMidnight, 0, "2026-03-10"],
    [kAfterMidnight, 7, "2026-03-03"], // calendar days across the clock change, not 7 × 24 h
    [kAfterMidnight, 30, "2026-02-08"],
    [new Date(2026, 0, 3, 12), 7, "2025-12-27"], // across the year
  ])("%s minus %d days → %s", (now, days, date) => {
    expect(localDateBefore(now, days)).toBe(date);
  });
});

describe("filterQuery", () => {
  it.each([
    ["nothing set", kNoFilter, ""],
    ["positions in the bar order", select(["SB", "BTN"]), "?positions=BTN,SB"],
    [
      "BTN and SB over 7 days",
      select(["BTN", "SB"], "7d"),
      "?positions=BTN,SB&date_from=2026-03-03",
    ],
    ["today", select([], "Today"), "?date_from=2026-03-10"],
    ["30 days", select([], "30d"), "?date_from=2026-02-08"],
    ["pot type only", select([], "All", "3bet"), "?pot_type=3bet"],
    ["currency only", select([], "All", null, "EUR"), "?currency=EUR"],
    [
      "everything",
      select(["EP", "BB", "CO"], "Today", "limped", "GBP"),
      "?positions=EP,CO,BB&date_from=2026-03-10&pot_type=limped&currency=GBP",
    ],
    ["a currency word is escaped", select([], "All", null, "A&B"), "?currency=A%26B"],
    [
      "a game, escaped",
      select([], "All", null, null, "Omaha Hi/Lo PL"),
      "?game=Omaha%20Hi%2FLo%20PL",
    ],
    [
      "a stake is its big blind both ways",
      select([], "All", null, null, null, 25),
      "?min_bb=25&max_bb=25",
    ],
    [
      "nine-seat positions in the bar order",
      select(["HJ", "BB", "UTG", "EP", "LJ", "UTG1", "MP1"]),
      "?positions=UTG,UTG1,EP,MP1,LJ,HJ,BB",
    ],
    [
      "everything with game and stake",
      select(["BTN"], "7d", "srp", "EUR", "Hold'em NL", 10),
      "?positions=BTN&date_from=2026-03-03&pot_type=srp&currency=EUR&game=Hold'em%20NL&min_bb=10&max_bb=10",
    ],
  ])("%s → %j", (_name, selection, query) => {
    expect(filterQuery(selection, kAfterMidnight)).toBe(query);
  });
});

describe("selection", () => {
  it.each([
    [kNoFilter, false],
    [select(["BB"]), true],
    [select([], "7d"), true],
    [select([], "All", "srp"), true],
    [select([], "All", null, "EUR"), true],
    [select([], "All", null, null, "Omaha PL"), true],
    [select([], "All", null, null, null, 10), true],
  ])("%j filtered: %s", (selection, filtered) => {
    expect(isFiltered(selection)).toBe(filtered);
  });

  it("toggling adds and removes a position without touching the old selection", () => {
    const on = togglePosition(kNoFilter, "CO");
    expect([...on.positions]).toEqual(["CO"]);
    expect(kNoFilter.positions.size).toBe(0);
    expect(togglePosition(on, "CO").positions.size).toBe(0);
  });
});

describe("withParam", () => {
  it.each([
    ["", "max_points", 1800, "?max_points=1800"],
    ["?positions=BTN,SB", "max_points", 40, "?positions=BTN,SB&max_points=40"],
    ["?pot_type=srp", "note", "a b&c", "?pot_type=srp&note=a%20b%26c"],
  ])("%j + %s=%s → %j", (query, name, value, want) => {
    expect(withParam(query, name, value)).toBe(want);
  });
});

describe("currencies", () => {
  const usd = { currency: "USD", hands: 120 };
  const eur = { currency: "EUR", hands: 40 };

  it.each([
    ["a list, in its order", [usd, eur], [usd, eur]],
    ["empty without hero hands", [], []],
    ["an error answer", { detail: "Not Found" }, []],
    ["null", null, []],
    [
      "malformed entries are left out",
      [null, { currency: "", hands: 3 }, { currency: 7, hands: 3 }, { currency: "GBP" }, eur],
      [eur],
    ],
  ])("%s", (_name, body, list) => {
    expect(currencyList(body)).toEqual(list);
  });

  // Each chip as its label, with "*" on the one that is on.
  it.each([
    ["no currency", [], null, []],
    ["one currency: no choice to make", [usd], null, []],
    ["two, none chosen: All is on", [usd, eur], null, ["All*", "USD", "EUR"]],
    ["two, EUR chosen", [usd, eur], "EUR", ["All", "USD", "EUR*"]],
    ["the most played one chosen is on, not All", [usd, eur], "USD", ["All", "USD*", "EUR"]],
    [
      "three in the list order",
      [eur, usd, { currency: "GBP", hands: 1 }],
      null,
      ["All*", "EUR", "USD", "GBP"],
    ],
    [
      "a chosen currency missing from the list keeps its chip",
      [usd],
      "EUR",
      ["All", "USD", "EUR*"],
    ],
  ] as const)("%s", (_name, list, chosen, chips) => {
    const offered = currencyChips(list, chosen);
    expect(offered.map((chip) => chip.label + (chip.on ? "*" : ""))).toEqual(chips);
    for (const chip of offered) expect(chip.value).toBe(chip.label === "All" ? null : chip.label);
  });
});

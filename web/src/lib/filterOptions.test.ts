import { describe, expect, it } from "vitest";
import {
  chooseCurrency,
  chooseStake,
  filterOptionsOf,
  gameChips,
  positionChips,
  stakeChips,
  type StakeHands,
} from "./filterOptions";
import { kNoFilter, type FilterSelection, type Position } from "./filterQuery";

const stake = (currency: string, sb: number, bb: number): StakeHands => ({
  currency,
  sb_cents: sb,
  bb_cents: bb,
  hands: 10,
});
const kMicro = stake("USD", 5, 10);
const kSmall = stake("USD", 10, 25);
const kEuroMicro = stake("EUR", 5, 10);
const kEuroLow = stake("EUR", 25, 50);

const chosen = (
  currency: string | null,
  stake: number | null = null,
  game: string | null = null,
): FilterSelection => ({ ...kNoFilter, currency, stake, game });

// A row as text: each label, "*" after the one that is on.
const row = (chips: { label: string; on: boolean }[]) =>
  chips.map((chip) => chip.label + (chip.on ? "*" : ""));

describe("positionChips", () => {
  it.each([
    [0, [], ["EP", "MP", "CO", "BTN", "SB", "BB"]],
    [6, [], ["EP", "MP", "CO", "BTN", "SB", "BB"]],
    [7, [], ["UTG", "UTG1", "EP", "MP", "MP1", "LJ", "HJ", "CO", "BTN", "SB", "BB"]],
    [10, [], ["UTG", "UTG1", "EP", "MP", "MP1", "LJ", "HJ", "CO", "BTN", "SB", "BB"]],
    // A chosen label keeps its chip after the larger tables' hands are gone.
    [6, ["HJ"], ["EP", "MP", "HJ", "CO", "BTN", "SB", "BB"]],
  ] as const)("most seats %d, chosen %j → %j", (seats, picked, chips) => {
    expect(positionChips(seats, new Set<Position>(picked))).toEqual(chips);
  });
});

describe("gameChips", () => {
  it.each([
    ["no games", [], null, []],
    ["one game: nothing to choose", ["Hold'em NL"], null, []],
    ["two games, All on", ["Hold'em NL", "Omaha PL"], null, ["All*", "Hold'em NL", "Omaha PL"]],
    [
      "a chosen game is on",
      ["Hold'em NL", "Omaha PL"],
      "Omaha PL",
      ["All", "Hold'em NL", "Omaha PL*"],
    ],
    ["one game chosen keeps the row", ["Omaha PL"], "Omaha PL", ["All", "Omaha PL*"]],
  ] as const)("%s", (_name, games, game, chips) => {
    expect(
      row(
        gameChips(
          games.map((g) => ({ game: g, hands: 5 })),
          game,
        ),
      ),
    ).toEqual(chips);
  });
});

describe("stakeChips", () => {
  it.each([
    ["one stake: nothing to choose", [kMicro], chosen(null), []],
    [
      "two stakes in the hands' money",
      [kMicro, kSmall],
      chosen(null),
      ["All*", "$0.05/$0.10", "$0.10/$0.25"],
    ],
    [
      "a chosen stake is on",
      [kMicro, kSmall],
      chosen(null, 25),
      ["All", "$0.05/$0.10", "$0.10/$0.25*"],
    ],
    [
      "every currency's stakes under All",
      [kEuroMicro, kEuroLow, kMicro],
      chosen(null),
      ["All*", "€0.05/€0.10", "€0.25/€0.50", "$0.05/$0.10"],
    ],
    [
      "only the chosen currency's",
      [kEuroMicro, kEuroLow, kMicro],
      chosen("EUR"),
      ["All*", "€0.05/€0.10", "€0.25/€0.50"],
    ],
    ["a currency with one stake: no row", [kEuroMicro, kEuroLow, kMicro], chosen("USD"), []],
    [
      "the same big blind in another currency is not on",
      [kEuroMicro, kEuroLow, kMicro],
      chosen("EUR", 10),
      ["All", "€0.05/€0.10*", "€0.25/€0.50"],
    ],
    [
      "a chosen stake no longer listed keeps a chip",
      [kMicro, kSmall],
      chosen(null, 50),
      ["All", "$0.05/$0.10", "$0.10/$0.25", "$0.50 BB*"],
    ],
  ] as const)("%s", (_name, stakes, selection, chips) => {
    expect(row(stakeChips(stakes, selection))).toEqual(chips);
  });
});

describe("choosing", () => {
  it.each([
    [
      "a stake of a one-currency hero keeps All currencies",
      [kMicro, kSmall],
      chosen(null),
      2,
      chosen(null, 25),
    ],
    [
      "a stake of several currencies chooses its currency",
      [kEuroMicro, kEuroLow, kMicro],
      chosen(null),
      3,
      chosen("USD", 10),
    ],
    [
      "All stakes drops the stake only",
      [kEuroMicro, kEuroLow],
      chosen("EUR", 50, "Omaha PL"),
      0,
      chosen("EUR", null, "Omaha PL"),
    ],
  ] as const)("%s", (_name, stakes, selection, index, want) => {
    const chip = stakeChips(stakes, selection)[index]!;
    expect(chooseStake(selection, chip, stakes)).toEqual(want);
  });

  it.each([
    [
      "another currency drops the stake",
      chosen("EUR", 10, "Hold'em NL"),
      "USD",
      chosen("USD", null, "Hold'em NL"),
    ],
    ["All drops it too", chosen("EUR", 10), null, chosen(null)],
    ["the same currency keeps it", chosen("EUR", 10), "EUR", chosen("EUR", 10)],
  ] as const)("%s", (_name, selection, currency, want) => {
    expect(chooseCurrency(selection, currency)).toEqual(want);
  });
});

describe("filterOptionsOf", () => {
  it.each([
    ["not an object", null, { games: [], stakes: [], most_seats: 0 }],
    ["a list", [], { games: [], stakes: [], most_seats: 0 }],
    [
      "malformed entries dropped",
      {
        games: [{ game: "Omaha PL", hands: 3 }, { game: "", hands: 1 }, { game: "Razz" }, null],
        stakes: [kMicro, { currency: "USD", bb_cents: 10 }, "x"],
        most_seats: "9",
      },
      { games: [{ game: "Omaha PL", hands: 3 }], stakes: [kMicro], most_seats: 0 },
    ],
    [
      "the whole answer",
      { games: [], stakes: [kMicro], most_seats: 9 },
      { games: [], stakes: [kMicro], most_seats: 9 },
    ],
  ])("%s", (_name, body, want) => {
    expect(filterOptionsOf(body)).toEqual(want);
  });
});

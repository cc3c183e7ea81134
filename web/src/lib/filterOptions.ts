// What the filter bar offers for the hero's hands (GET /api/filter-options): the position
// chips by the largest table he sat at, a game row and a stake row when he played more than one
// of each, and how a stake chip or a currency chip changes the selection. Pure.
import {
  choiceChips,
  kAllPositions,
  kPositions,
  type Chip,
  type FilterSelection,
  type Position,
} from "./filterQuery";
import { money } from "./format";

// One game of the hero's hands ("Hold'em NL") and his hands in it.
export interface GameHands {
  game: string;
  hands: number;
}

// One stake of the hero's hands: a big blind in a currency and its usual small blind.
export interface StakeHands {
  currency: string;
  sb_cents: number;
  bb_cents: number;
  hands: number;
}

export interface FilterOptions {
  games: GameHands[]; // most hands first
  stakes: StakeHands[]; // by currency, then big blind ascending
  most_seats: number; // the most seats dealt in one of his hands
}

export const kNoOptions: FilterOptions = { games: [], stakes: [], most_seats: 0 };

const isObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object";

// The well-formed parts of a /api/filter-options answer (entries with their fields of the
// right types, a non-empty game); anything else gives kNoOptions' parts.
export function filterOptionsOf(body: unknown): FilterOptions {
  if (!isObject(body)) return kNoOptions;
  const games = Array.isArray(body.games)
    ? body.games.filter(
        (g): g is GameHands =>
          isObject(g) && typeof g.game === "string" && g.game !== "" && typeof g.hands === "number",
      )
    : [];
  const stakes = Array.isArray(body.stakes)
    ? body.stakes.filter(
        (s): s is StakeHands =>
          isObject(s) &&
          typeof s.currency === "string" &&
          typeof s.sb_cents === "number" &&
          typeof s.bb_cents === "number" &&
          typeof s.hands === "number",
      )
    : [];
  const seats = typeof body.most_seats === "number" ? body.most_seats : 0;
  return { games, stakes, most_seats: seats };
}

// The position chips in the bar's order: the six-handed labels, with the labels of seven to ten
// seats (UTG, UTG1, MP1, LJ, HJ) when the hero has hands of more than six seats; a chosen label
// always keeps its chip.
export function positionChips(mostSeats: number, chosen: ReadonlySet<Position>): Position[] {
  const base: readonly Position[] = mostSeats > 6 ? kAllPositions : kPositions;
  return kAllPositions.filter((p) => base.includes(p) || chosen.has(p));
}

// The game chips: "All" and each game, when there is more than one (or one is chosen).
export function gameChips(games: readonly GameHands[], chosen: string | null): Chip<string>[] {
  return choiceChips(
    games.map((g) => g.game),
    chosen,
  );
}

// A stake as the hands write it: "$0.05/$0.10", "€0.25/€0.50".
export function stakeLabel(stake: StakeHands): string {
  return money(stake.sb_cents, stake.currency) + "/" + money(stake.bb_cents, stake.currency);
}

// A chip of the stake row: the big blind (null for "All") and the currency it chooses.
export interface StakeChip {
  label: string;
  bb: number | null;
  currency: string | null;
  on: boolean;
}

// The stake chips: "All" and each stake of the chosen currency (of every currency when none is
// chosen), when there are two or more of them or one is chosen. A stake chip is on when its
// big blind is the chosen one and its currency the chosen one (any, when none is); a chosen big
// blind missing from the list keeps a chip, labelled by that big blind.
export function stakeChips(stakes: readonly StakeHands[], selection: FilterSelection): StakeChip[] {
  const shown = stakes.filter(
    (s) => selection.currency === null || s.currency === selection.currency,
  );
  const chosen = selection.stake;
  if (shown.length < 2 && chosen === null) return [];
  const chips: StakeChip[] = shown.map((s) => ({
    label: stakeLabel(s),
    bb: s.bb_cents,
    currency: s.currency,
    on: chosen === s.bb_cents && (selection.currency ?? s.currency) === s.currency,
  }));
  if (chosen !== null && !chips.some((chip) => chip.on)) {
    chips.push({
      label: money(chosen, selection.currency) + " BB",
      bb: chosen,
      currency: selection.currency,
      on: true,
    });
  }
  return [{ label: "All", bb: null, currency: null, on: chosen === null }, ...chips];
}

// The selection after a click on a stake chip: its big blind, and its currency too when the
// hero played in several (so the currency row shows what the stake means).
export function chooseStake(
  selection: FilterSelection,
  chip: StakeChip,
  stakes: readonly StakeHands[],
): FilterSelection {
  if (chip.bb === null) return { ...selection, stake: null };
  const several = new Set(stakes.map((s) => s.currency)).size > 1;
  return { ...selection, stake: chip.bb, currency: several ? chip.currency : selection.currency };
}

// The selection after a click on a currency chip: a different currency drops the chosen stake
// (a big blind of one currency means nothing in another).
export function chooseCurrency(
  selection: FilterSelection,
  currency: string | null,
): FilterSelection {
  if (currency === selection.currency) return selection;
  return { ...selection, currency, stake: null };
}

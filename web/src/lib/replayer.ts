// The hand replayer's steps: from a hand's replay object (GET /api/hand/<id>) to the sequence of
// states the dialog steps through (board, pot, stacks, who acted and who folded, the cards face
// up, the action line), and which key moves where. Pure; amounts in cents until formatted as
// money of the hand's currency.

import { money } from "./format";

export interface ReplayAction {
  player: string;
  type: string;
  amount_cents: number;
  to_cents: number;
  all_in: boolean;
}

export interface ReplayStreet {
  street: string;
  board: string[];
  actions: ReplayAction[];
}

export interface ReplaySeat {
  seat_no: number;
  player: string;
  stack_cents: number;
  posted_cents?: number;
}

export interface ReplayHand {
  hand_id: string;
  board: string[];
  seats: ReplaySeat[];
  hero: string;
  hero_cards: string[];
  button_seat: number;
  streets: ReplayStreet[];
  collected_cents: Record<string, number>;
  currency?: string; // the currency word of the hand's amounts; missing means USD
  shown_cards?: Record<string, string[]>; // player → the cards he showed
}

export interface ReplayStep {
  kind: "street" | "action" | "end";
  street: string; // "" for the end step
  board: string[];
  actor: string | null; // the player acting in an action step
  line: string; // the action line
  winners: string[]; // end step: "<player> won <amount>" per collected entry
  pot_cents: number; // blinds and bets so far, uncalled parts returned; antes are not included
  stacks_cents: Record<string, number>; // behind, per player
  folded: string[]; // the players who folded up to and including this step, in fold order
  face_up: Record<string, string[]>; // player → his cards shown face up at this step
}

export const kEmptyPlace = "·";

// The text of one action, amounts in `currency`: "folds", "checks", "calls $1.00", "bets $2.00",
// "raises to $6.00", " (all-in)" after an all-in bet or raise, "shows", any other type its raw
// name.
export function actionText(action: ReplayAction, currency?: string): string {
  switch (action.type) {
    case "fold":
      return "folds";
    case "check":
      return "checks";
    case "call":
      return "calls " + money(action.amount_cents, currency);
    case "bet":
    case "raise": {
      const text =
        action.type === "bet"
          ? "bets " + money(action.amount_cents, currency)
          : "raises to " + money(action.to_cents, currency);
      return action.all_in ? text + " (all-in)" : text;
    }
    case "show":
      return "shows";
    default:
      return action.type;
  }
}

// Chips tracked while stepping: what each player has in on the current street and in total.
class Ledger {
  private street = new Map<string, number>();
  private total = new Map<string, number>();

  constructor(private readonly seats: readonly ReplaySeat[]) {
    for (const seat of seats) this.put(seat.player, seat.posted_cents ?? 0);
  }

  put(player: string, cents: number): void {
    this.street.set(player, (this.street.get(player) ?? 0) + cents);
    this.total.set(player, (this.total.get(player) ?? 0) + cents);
  }

  apply(action: ReplayAction): void {
    if (action.type === "call" || action.type === "bet") {
      this.put(action.player, action.amount_cents);
    }
    if (action.type === "raise") {
      this.put(action.player, Math.max(0, action.to_cents - (this.street.get(action.player) ?? 0)));
    }
  }

  // Ends a street: the part of the largest wager that nobody matched goes back to its owner.
  closeStreet(): void {
    const wagers = [...this.street.entries()].sort((a, b) => b[1] - a[1]);
    const [first, second] = wagers;
    const matched = second?.[1] ?? 0;
    if (first && first[1] > matched) this.put(first[0], matched - first[1]);
    this.street.clear();
  }

  pot(): number {
    let sum = 0;
    for (const cents of this.total.values()) sum += cents;
    return sum;
  }

  stacks(collected: Record<string, number> = {}): Record<string, number> {
    const out: Record<string, number> = {};
    for (const seat of this.seats) {
      out[seat.player] =
        seat.stack_cents - (this.total.get(seat.player) ?? 0) + (collected[seat.player] ?? 0);
    }
    return out;
  }
}

// The steps of a hand: per street a street step and one step per action, then an end step
// showing the final board and who won what, amounts in the hand's currency.
// The hero's cards face up on every step; at the end step every shown hand too.
export function buildSteps(hand: ReplayHand): ReplayStep[] {
  const steps: ReplayStep[] = [];
  const ledger = new Ledger(hand.seats);
  const folded: string[] = [];
  const heroCards: Record<string, string[]> =
    hand.hero_cards.length > 0 ? { [hand.hero]: hand.hero_cards } : {};
  hand.streets.forEach((street, i) => {
    if (i > 0) ledger.closeStreet();
    const base = { street: street.street, board: street.board, winners: [], face_up: heroCards };
    steps.push({
      ...base,
      kind: "street",
      actor: null,
      line: street.street.toUpperCase(),
      pot_cents: ledger.pot(),
      stacks_cents: ledger.stacks(),
      folded: [...folded],
    });
    for (const action of street.actions) {
      ledger.apply(action);
      if (action.type === "fold" && !folded.includes(action.player)) folded.push(action.player);
      steps.push({
        ...base,
        kind: "action",
        actor: action.player,
        line: action.player + " " + actionText(action, hand.currency),
        pot_cents: ledger.pot(),
        stacks_cents: ledger.stacks(),
        folded: [...folded],
      });
    }
  });
  ledger.closeStreet();
  steps.push({
    kind: "end",
    street: "",
    board: hand.board,
    actor: null,
    line: "SHOWDOWN / END",
    winners: Object.entries(hand.collected_cents).map(
      ([p, c]) => p + " won " + money(c, hand.currency),
    ),
    pot_cents: ledger.pot(),
    stacks_cents: ledger.stacks(hand.collected_cents),
    folded,
    face_up: { ...heroCards, ...hand.shown_cards },
  });
  return steps;
}

// The five board places of a step: its cards, then "·" for each empty place.
export function boardPlaces(board: readonly string[]): string[] {
  return Array.from({ length: 5 }, (_, i) => board[i] ?? kEmptyPlace);
}

// A seat's name line: the player's name, with " 🔘" on the button seat.
export function seatName(seat: ReplaySeat, buttonSeat: number): string {
  return seat.seat_no === buttonSeat ? seat.player + " 🔘" : seat.player;
}

// The counter under the board: "<step> / <steps>", counting from 1.
export function stepCounter(index: number, count: number): string {
  return `${index + 1} / ${count}`;
}

export type KeyOutcome = { kind: "move"; index: number } | { kind: "close" } | { kind: "none" };

// What a key does at step `index` of `count`: ← and → step back and forth (staying within the
// steps; no move at an end), Escape closes, every other key does nothing.
export function replayerKey(key: string, index: number, count: number): KeyOutcome {
  if (key === "Escape") return { kind: "close" };
  const step = key === "ArrowLeft" ? -1 : key === "ArrowRight" ? 1 : 0;
  const next = index + step;
  if (step === 0 || next < 0 || next >= count) return { kind: "none" };
  return { kind: "move", index: next };
}

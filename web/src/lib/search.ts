// The Search tab's rules: the example requests, the answer of POST /api/search read into the
// result line and the rows of its table, and whether the request was understood at all (a
// request the server could not translate runs as the empty query and brings every hand). Pure.

import { datePart } from "./format";

export const kSearchExamples = [
  "hands I 3-bet from the button",
  "hands I faced a 4-bet",
  "big pots I won at showdown",
  "hands I c-bet the flop and got called",
] as const;

// The most rows the result table shows.
export const kMaxRows = 50;

// One hand of the answer (the hero's digest of it).
export interface SearchHand {
  hand_id: string;
  played_at: string;
  board: string[];
  pot_cents: number;
  player_net_cents: number;
  went_to_showdown: boolean;
}

// POST /api/search: `query` is the criteria the request was translated into; `understood`
// says whether it was translated at all, and `reason` why not (e.g. the AI key that is missing).
export interface SearchAnswer {
  count: number;
  query?: Record<string, unknown> | null;
  understood?: boolean;
  reason?: string;
  hands: SearchHand[];
}

// What a failed search shows: no hands.
export const kFailedSearch: SearchAnswer = { count: 0, hands: [], understood: true };

// Whether the request was understood: the server says `understood` false (and why, in
// `reason`) when it ran the empty query because the request could not be translated.
export function understood(answer: SearchAnswer): boolean {
  return answer.understood !== false;
}

// The line above the table: "<count> hand found" / "<count> hands found", or, for a request
// that was not understood, that all hands are shown instead of matches.
export function resultText(answer: SearchAnswer): string {
  const hands = `${answer.count} ${answer.count === 1 ? "hand" : "hands"}`;
  if (!understood(answer))
    return `Your search wasn't understood, so no filter was applied — showing all ${hands}.`;
  return `${hands} found`;
}

// One row of the result table.
export interface SearchRow {
  handId: string;
  when: string; // the date part of the hand's time
  board: string; // the board's cards joined by blanks
  potCents: number;
  netCents: number;
  showdown: string; // "✓" when the hand went to showdown, else ""
}

// The rows of the first kMaxRows hands, in the answer's order.
export function searchRows(answer: SearchAnswer): SearchRow[] {
  return answer.hands.slice(0, kMaxRows).map((hand) => ({
    handId: hand.hand_id,
    when: datePart(hand.played_at),
    board: hand.board.join(" "),
    potCents: hand.pot_cents,
    netCents: hand.player_net_cents,
    showdown: hand.went_to_showdown ? "✓" : "",
  }));
}

import { describe, expect, it } from "vitest";
import { resultText, searchRows, understood, type SearchAnswer, type SearchHand } from "./search";

// The empty query as the server sends it for a request it could not translate.
const kEmptyQuery = {
  positions: [],
  hero_3bet_pf: null,
  hero_faced_3bet: null,
  hero_faced_4bet: null,
  hero_cbet_flop: null,
  went_to_showdown: null,
  hero_won: null,
  saw_flop: null,
  min_pot_bb: 0.0,
  text_terms: [],
};

const answer = (count: number, query: object | null, extra: object = {}): SearchAnswer => ({
  count,
  query: query as Record<string, unknown> | null,
  hands: [],
  ...extra,
});

describe("understood and resultText", () => {
  it.each([
    ["one match", answer(1, { ...kEmptyQuery, hero_won: true }), true, "1 hand found"],
    [
      "a no counts as a criterion",
      answer(3, { ...kEmptyQuery, saw_flop: false }),
      true,
      "3 hands found",
    ],
    ["positions", answer(0, { ...kEmptyQuery, positions: ["BTN"] }), true, "0 hands found"],
    ["a minimum pot", answer(12, { ...kEmptyQuery, min_pot_bb: 40 }), true, "12 hands found"],
    ["board terms", answer(2, { ...kEmptyQuery, text_terms: ["As"] }), true, "2 hands found"],
    ["the empty query understood is every hand", answer(300, kEmptyQuery), true, "300 hands found"],
    [
      "a request not understood says so over every hand",
      answer(300, { ...kEmptyQuery, hero_won: true }, { understood: false }),
      false,
      "Your search wasn't understood, so no filter was applied — showing all 300 hands.",
    ],
    ["a failed search shows no hands", answer(0, null), true, "0 hands found"],
  ])("%s", (_name, given, isUnderstood, text) => {
    expect(understood(given)).toBe(isUnderstood);
    expect(resultText(given)).toBe(text);
  });
});

describe("searchRows", () => {
  const hand = (i: number, extra: Partial<SearchHand> = {}): SearchHand => ({
    hand_id: String(1000 + i),
    played_at: "2025/06/11 21:23:28 CET [2025/06/11 15:23:28 ET]",
    board: [],
    pot_cents: 25,
    player_net_cents: -5,
    went_to_showdown: false,
    ...extra,
  });

  it("reads the date part, the board, the money and the showdown mark", () => {
    const [row] = searchRows({
      count: 1,
      hands: [hand(0, { board: ["7h", "3h", "Td"], pot_cents: 359, went_to_showdown: true })],
    });
    expect(row).toEqual({
      handId: "1000",
      when: "2025/06/11",
      board: "7h 3h Td",
      potCents: 359,
      netCents: -5,
      showdown: "✓",
    });
  });

  it("keeps the first 50 hands in the answer's order", () => {
    const hands = Array.from({ length: 73 }, (_, i) => hand(i));
    const rows = searchRows({ count: 73, hands });
    expect(rows.map((r) => r.handId)).toEqual(hands.slice(0, 50).map((h) => h.hand_id));
    expect(rows[0]!.showdown).toBe("");
  });
});

import { describe, expect, it } from "vitest";
import {
  actionText,
  boardPlaces,
  buildSteps,
  replayerKey,
  seatName,
  stepCounter,
  type ReplayAction,
  type ReplayHand,
} from "./replayer";

const act = (player: string, type: string, amount = 0, to = 0, allIn = false): ReplayAction => ({
  player,
  type,
  amount_cents: amount,
  to_cents: to,
  all_in: allIn,
});

// Ann (button, small blind 50) raises, Bob (big blind 100) calls, bets the flop, Ann folds.
const kHand: ReplayHand = {
  hand_id: "42",
  board: ["Ah", "Kd", "7c"],
  seats: [
    { seat_no: 1, player: "Ann", stack_cents: 10000, posted_cents: 50 },
    { seat_no: 2, player: "Bob", stack_cents: 8000, posted_cents: 100 },
  ],
  hero: "Ann",
  hero_cards: ["Qs", "Qh"],
  button_seat: 1,
  streets: [
    {
      street: "preflop",
      board: [],
      actions: [act("Ann", "raise", 200, 300), act("Bob", "call", 200)],
    },
    {
      street: "flop",
      board: ["Ah", "Kd", "7c"],
      actions: [act("Bob", "bet", 400), act("Ann", "fold")],
    },
  ],
  collected_cents: { Bob: 600 },
};

describe("actionText", () => {
  it.each([
    [act("a", "fold"), "folds"],
    [act("a", "check"), "checks"],
    [act("a", "call", 150), "calls $1.50"],
    [act("a", "bet", 1234), "bets $12.34"],
    [act("a", "raise", 200, 600), "raises to $6.00"],
    [act("a", "raise", 200, 600, true), "raises to $6.00 (all-in)"],
    [act("a", "bet", 500, 0, true), "bets $5.00 (all-in)"],
    [act("a", "call", 500, 0, true), "calls $5.00"], // the all-in mark follows bets and raises only
    [act("a", "show"), "shows"],
    [act("a", "muck"), "muck"],
  ])("%j → %s", (action, text) => {
    expect(actionText(action)).toBe(text);
  });

  it.each([
    ["EUR", act("a", "bet", 123456), "bets €1,234.56"],
    ["GBP", act("a", "raise", 200, 600, true), "raises to £6.00 (all-in)"],
    ["CNY", act("a", "call", 150), "calls CNY 1.50"],
    ["USD", act("a", "call", 150), "calls $1.50"],
  ])("in %s: %j → %s", (currency, action, text) => {
    expect(actionText(action, currency)).toBe(text);
  });
});

describe("buildSteps", () => {
  const steps = buildSteps(kHand);

  it("a street step, one step per action, then the end step", () => {
    expect(steps.map((s) => s.line)).toEqual([
      "PREFLOP",
      "Ann raises to $3.00",
      "Bob calls $2.00",
      "FLOP",
      "Bob bets $4.00",
      "Ann folds",
      "SHOWDOWN / END",
    ]);
    expect(steps.map((s) => s.actor)).toEqual([null, "Ann", "Bob", null, "Bob", "Ann", null]);
    expect(steps[6]!.winners).toEqual(["Bob won $6.00"]);
  });

  it("pot and stacks follow the chips; the uncalled bet goes back before the end", () => {
    expect(steps.map((s) => s.pot_cents)).toEqual([150, 400, 600, 600, 1000, 1000, 600]);
    expect(steps[2]!.stacks_cents).toEqual({ Ann: 9700, Bob: 7700 });
    expect(steps[6]!.stacks_cents).toEqual({ Ann: 9700, Bob: 8300 });
  });

  it("a hand's own currency names every amount", () => {
    const euros = buildSteps({ ...kHand, currency: "EUR" });
    expect(euros.map((s) => s.line).filter((line) => /\d/.test(line))).toEqual([
      "Ann raises to €3.00",
      "Bob calls €2.00",
      "Bob bets €4.00",
    ]);
    expect(euros[6]!.winners).toEqual(["Bob won €6.00"]);
  });

  it("the board of each step, the final board at the end", () => {
    expect(steps.map((s) => s.board.length)).toEqual([0, 0, 0, 3, 3, 3, 3]);
  });

  it("a hand that ended preflop shows five empty places until the end step", () => {
    const preflop = buildSteps({
      ...kHand,
      board: [],
      collected_cents: { Bob: 100 },
      streets: [{ street: "preflop", board: [], actions: [act("Ann", "fold")] }],
    });
    expect(preflop.map((s) => boardPlaces(s.board).join(""))).toEqual(["·····", "·····", "·····"]);
    // the big blind's unmatched 50 comes back; he collects the 100 left in the pot
    expect(preflop[2]).toMatchObject({ pot_cents: 100, stacks_cents: { Ann: 9950, Bob: 8050 } });
  });

  it("a hand without streets still has its end step", () => {
    expect(buildSteps({ ...kHand, streets: [], collected_cents: {} }).map((s) => s.kind)).toEqual([
      "end",
    ]);
  });
});

describe("board, seat and counter texts", () => {
  it.each([
    [[], "· · · · ·"],
    [["Ah", "Kd", "7c"], "Ah Kd 7c · ·"],
    [["Ah", "Kd", "7c", "2s", "9h"], "Ah Kd 7c 2s 9h"],
  ])("board %j → %s", (board, text) => {
    expect(boardPlaces(board).join(" ")).toBe(text);
  });

  it.each([
    [1, "Ann 🔘"],
    [2, "Ann"],
  ])("button on seat %d → %s", (button, text) => {
    expect(seatName(kHand.seats[0]!, button)).toBe(text);
  });

  it("counts steps from 1", () => {
    expect(stepCounter(0, 7)).toBe("1 / 7");
  });
});

describe("replayerKey", () => {
  it.each([
    ["ArrowRight", 0, 3, { kind: "move", index: 1 }],
    ["ArrowRight", 2, 3, { kind: "none" }],
    ["ArrowLeft", 2, 3, { kind: "move", index: 1 }],
    ["ArrowLeft", 0, 3, { kind: "none" }],
    ["Escape", 1, 3, { kind: "close" }],
    ["Enter", 1, 3, { kind: "none" }],
    ["ArrowUp", 1, 3, { kind: "none" }],
  ])("%s at %d of %d", (key, index, count, outcome) => {
    expect(replayerKey(key, index, count)).toEqual(outcome);
  });
});

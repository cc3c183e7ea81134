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

// Six-card Omaha, three-handed: Bob folds his small blind, Cat check-raises the flop and goes
// all-in on the turn, Ann calls; both show down and Cat collects the pot less 50 of rake.
const kOmaha: ReplayHand = {
  hand_id: "77",
  board: ["Ah", "Kd", "7c", "2s", "9h"],
  seats: [
    { seat_no: 1, player: "Ann", stack_cents: 10000, posted_cents: 0 },
    { seat_no: 2, player: "Bob", stack_cents: 5000, posted_cents: 50 },
    { seat_no: 3, player: "Cat", stack_cents: 8000, posted_cents: 100 },
  ],
  hero: "Ann",
  hero_cards: ["As", "Ks", "Qd", "Jd", "Tc", "9c"],
  button_seat: 1,
  streets: [
    {
      street: "preflop",
      board: [],
      actions: [act("Ann", "raise", 200, 300), act("Bob", "fold"), act("Cat", "call", 200)],
    },
    {
      street: "flop",
      board: ["Ah", "Kd", "7c"],
      actions: [
        act("Cat", "check"),
        act("Ann", "bet", 400),
        act("Cat", "raise", 800, 1200),
        act("Ann", "call", 800),
      ],
    },
    {
      street: "turn",
      board: ["Ah", "Kd", "7c", "2s"],
      actions: [act("Cat", "bet", 6500, 0, true), act("Ann", "call", 6500)],
    },
    { street: "river", board: ["Ah", "Kd", "7c", "2s", "9h"], actions: [] },
  ],
  collected_cents: { Cat: 16000 },
  shown_cards: {
    Ann: ["As", "Ks", "Qd", "Jd", "Tc", "9c"],
    Cat: ["7h", "7d", "2c", "3c", "4h", "5h"],
  },
};

describe("buildSteps: pot, stacks and folds after each step", () => {
  const steps = buildSteps(kOmaha);
  it.each([
    ["PREFLOP", 150, [10000, 4950, 7900], []],
    ["Ann raises to $3.00", 450, [9700, 4950, 7900], []],
    ["Bob folds", 450, [9700, 4950, 7900], ["Bob"]],
    ["Cat calls $2.00", 650, [9700, 4950, 7700], ["Bob"]],
    ["FLOP", 650, [9700, 4950, 7700], ["Bob"]],
    ["Cat checks", 650, [9700, 4950, 7700], ["Bob"]],
    ["Ann bets $4.00", 1050, [9300, 4950, 7700], ["Bob"]],
    ["Cat raises to $12.00", 2250, [9300, 4950, 6500], ["Bob"]],
    ["Ann calls $8.00", 3050, [8500, 4950, 6500], ["Bob"]],
    ["TURN", 3050, [8500, 4950, 6500], ["Bob"]],
    ["Cat bets $65.00 (all-in)", 9550, [8500, 4950, 0], ["Bob"]],
    ["Ann calls $65.00", 16050, [2000, 4950, 0], ["Bob"]],
    ["RIVER", 16050, [2000, 4950, 0], ["Bob"]],
    ["SHOWDOWN / END", 16050, [2000, 4950, 16000], ["Bob"]],
  ])("%s: pot %d, stacks %j, folded %j", (line, pot, [ann, bob, cat], folded) => {
    const step = steps.find((s) => s.line === line)!;
    expect(step).toMatchObject({
      pot_cents: pot,
      stacks_cents: { Ann: ann, Bob: bob, Cat: cat },
      folded,
    });
  });

  it("the hero's cards face up throughout; every shown hand at the end", () => {
    for (const step of steps.slice(0, -1)) {
      expect(step.face_up).toEqual({ Ann: kOmaha.hero_cards });
    }
    expect(steps.at(-1)!.face_up).toEqual(kOmaha.shown_cards);
  });

  it("a hand without the hero's cards or shown cards has none face up", () => {
    const blind = buildSteps({ ...kHand, hero_cards: [] });
    expect(blind.every((s) => Object.keys(s.face_up).length === 0)).toBe(true);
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

import { describe, expect, it } from "vitest";
import {
  cardText,
  dashboardBb100,
  filterByName,
  isNetworkFailure,
  isNoHandsError,
  kDefaultSort,
  nextSort,
  sortOpponents,
  statCards,
  type Summary,
} from "./dashboard";

const kSummary: Summary = {
  player: "Ann",
  hands: 200,
  net_cents: -123456,
  vpip_pct: 23.45,
  pfr_pct: 18,
  three_bet_pct: 7.25,
  cbet_flop_pct: 61,
  wtsd_pct: 27,
  wsd_pct: 52.5,
  wwsf_pct: null,
  fold_to_3bet_pct: undefined,
  aggression_factor: 2.345,
  total_rake_cents: 4321,
  rake_per_hand_cents: 21.605,
  cold_call_pct: 9.9,
  cold_call_opp: 12,
  call_2bet_pct: 5,
  call_2bet_opp: 0,
  squeeze_pct: 3.3,
  squeeze_opp: 1,
};

describe("dashboardBb100", () => {
  it.each([
    ["the summary value", { bb_100: 4.2 }, [{ hand_index: 200, cumulative_bb: 50 }], 4.2],
    ["a summary value of 0 is used", { bb_100: 0 }, [{ hand_index: 200, cumulative_bb: 50 }], 0],
    [
      "from the last point",
      { bb_100: null },
      [
        { hand_index: 1, cumulative_bb: 2 },
        { hand_index: 200, cumulative_bb: -30 },
      ],
      -15,
    ],
    ["no points", { bb_100: undefined }, [], 0],
    ["no hands", { bb_100: undefined, hands: 0 }, [{ hand_index: 1, cumulative_bb: 3 }], 0],
  ])("%s", (_name, patch, points, value) => {
    expect(dashboardBb100({ ...kSummary, ...patch }, points)).toBe(value);
  });
});

describe("statCards", () => {
  const cards = statCards(kSummary, []);
  const byLabel = new Map(cards.map((c) => [c.label, c]));

  it("lists the cards in order, optional ones only with opportunities", () => {
    expect(cards.map((c) => c.label)).toEqual([
      "Net Won",
      "VPIP",
      "PFR",
      "3-Bet",
      "C-Bet",
      "WTSD",
      "W$SD",
      "WWSF",
      "F3B",
      "AF",
      "Cold Call",
      "Sqz",
      "Rake Paid",
    ]);
  });

  it.each([
    ["Net Won", "-$1,234.56", "0.0 bb/100"],
    ["VPIP", "23.4%", null],
    ["3-Bet", "7.2%", null],
    ["WWSF", "0.0%", null], // missing shows 0.0%
    ["F3B", "0.0%", null],
    ["AF", "2.35", null],
    ["Cold Call", "9.9%", null],
    ["Rake Paid", "$43.21", "21.61¢/hand"],
  ])("%s shows %s", (label, value, sub) => {
    const shown = byLabel.get(label)!;
    expect([cardText(shown), shown.sub]).toEqual([value, sub]);
  });

  // Each percentage with the sample it was made from; "–" where there was no opportunity.
  const kCounted: Summary = {
    ...kSummary,
    hands: 30000,
    vpip_pct: 23.1,
    vpip_n: 6930,
    pfr_n: 5400,
    three_bet_n: 0,
    three_bet_opp: 0,
    cbet_n: 3,
    cbet_opp: 4,
    saw_flop_n: 0,
    showdown_n: 0,
    won_showdown_n: 0,
    wwsf_pct: 0,
    wwsf_n: 0,
    fold_to_3bet_pct: 50,
    fold_3bet_n: 1,
    fold_3bet_opp: 2,
    cold_call_n: 1,
  };
  it.each([
    ["VPIP", "23.1%", "6,930/30,000"],
    ["PFR", "18.0%", "5,400/30,000"],
    ["3-Bet", "–", null],
    ["C-Bet", "61.0%", "3/4"],
    ["WTSD", "–", null],
    ["W$SD", "–", null],
    ["WWSF", "–", null],
    ["F3B", "50.0%", "1/2"],
    ["Cold Call", "9.9%", "1/12"],
  ])("with counts, %s shows %s over %s", (label, value, sub) => {
    const shown = statCards(kCounted, []).find((c) => c.label === label)!;
    expect([cardText(shown), shown.sub]).toEqual([value, sub]);
  });

  // The money cards as [value, sub] and Net Won's signs, for both shapes of the answer.
  const kSeveral = {
    currency: "",
    net_cents: undefined,
    total_rake_cents: undefined,
    rake_per_hand_cents: undefined,
    net_cents_by_currency: { USD: 97537, EUR: -12147 },
    total_rake_cents_by_currency: { USD: 4321, EUR: 880 },
    rake_per_hand_cents_by_currency: { USD: 21.605, EUR: 4.4 },
  };
  it.each([
    [
      "one currency: EUR",
      { currency: "EUR" },
      ["-€1,234.56", "0.0 bb/100"],
      ["€43.21", "21.61¢/hand"],
      ["negative"],
    ],
    [
      "one currency: GBP",
      { currency: "GBP" },
      ["-£1,234.56", "0.0 bb/100"],
      ["£43.21", "21.61¢/hand"],
      ["negative"],
    ],
    [
      "one currency: CNY",
      { currency: "CNY" },
      ["-CNY 1,234.56", "0.0 bb/100"],
      ["CNY 43.21", "21.61¢/hand"],
      ["negative"],
    ],
    [
      "no currency named: dollars",
      { currency: undefined },
      ["-$1,234.56", "0.0 bb/100"],
      ["$43.21", "21.61¢/hand"],
      ["negative"],
    ],
    [
      "several: each sum side by side, most played first, each with its sign",
      kSeveral,
      ["$975.37 · -€121.47", "0.0 bb/100"],
      ["$43.21 · €8.80", "21.61¢/hand · 4.40¢/hand"],
      ["positive", "negative"],
    ],
  ] as const)("money, %s", (_name, patch, net, rake, signs) => {
    const cards = statCards({ ...kSummary, ...patch }, []);
    const netCard = cards[0]!;
    const rakeCard = cards.at(-1)!;
    expect([cardText(netCard), netCard.sub]).toEqual(net);
    expect([cardText(rakeCard), rakeCard.sub]).toEqual(rake);
    expect(netCard.value.map((part) => part.sign)).toEqual(signs);
    expect(rakeCard.value.every((part) => part.sign === null)).toBe(true);
  });

  it.each([
    [-1, "negative"],
    [0, "zero"],
    [1, "positive"],
  ])("net %d is %s", (net, sign) => {
    expect(statCards({ ...kSummary, net_cents: net }, [])[0]!.value[0]!.sign).toBe(sign);
  });
});

describe("opponents sort", () => {
  const rows = [
    { player: "bob", hands: 40, vpip_pct: 30 },
    { player: "Ann", hands: 90, vpip_pct: 12.5 },
    { player: "cid", hands: 40, vpip_pct: 55 },
    { player: "dan", hands: 15 },
  ];

  it.each([
    [kDefaultSort, ["Ann", "bob", "cid", "dan"]], // equal hands keep their order
    [{ key: "vpip_pct", descending: true }, ["cid", "bob", "Ann", "dan"]],
    [{ key: "vpip_pct", descending: false }, ["dan", "Ann", "bob", "cid"]],
    [{ key: "player", descending: false }, ["Ann", "bob", "cid", "dan"]], // upper case first
    [{ key: "player", descending: true }, ["dan", "cid", "bob", "Ann"]],
  ] as const)("%j", (sort, order) => {
    expect(sortOpponents(rows, sort).map((r) => r.player)).toEqual(order);
  });

  it.each([
    [kDefaultSort, "hands", { key: "hands", descending: false }],
    [{ key: "hands", descending: false }, "hands", { key: "hands", descending: true }],
    [{ key: "hands", descending: false }, "vpip_pct", { key: "vpip_pct", descending: true }],
  ] as const)("%j then %s → %j", (current, clicked, next) => {
    expect(nextSort(current, clicked)).toEqual(next);
  });
});

describe("load failures", () => {
  it.each([
    [new TypeError("whatever"), true],
    [new Error("Load failed"), true],
    [new Error("Failed to fetch"), true],
    [new Error("NetworkError when attempting to fetch resource."), true],
    [new Error("fetch failed"), true],
    ["TypeError: fetch failed", true],
    [new Error("no hero hands in database"), false],
    [new Error("HTTP 500"), false],
    [null, false],
  ])("%s → %s", (error, network) => {
    expect(isNetworkFailure(error)).toBe(network);
  });

  it.each([
    ["no hero hands in database", true],
    ["hand not found", false],
  ])("%s", (text, none) => {
    expect(isNoHandsError(text)).toBe(none);
  });
});

describe("filterByName", () => {
  const rows = [
    { player: "gonfishñ2002" },
    { player: "José_77" },
    { player: "r0Ka" },
    { player: "bel.Nut" },
  ];
  it.each([
    ["", ["gonfishñ2002", "José_77", "r0Ka", "bel.Nut"]],
    ["   ", ["gonfishñ2002", "José_77", "r0Ka", "bel.Nut"]],
    ["NUT", ["bel.Nut"]],
    [" r0k ", ["r0Ka"]],
    ["jose", ["José_77"]],
    ["fishn", ["gonfishñ2002"]],
    ["l.n", ["bel.Nut"]], // a dot is a plain character
    ["zzz", []],
  ])("%j finds %j", (text, names) => {
    expect(filterByName(rows, text).map((r) => r.player)).toEqual(names);
  });
});

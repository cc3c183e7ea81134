import { describe, expect, it } from "vitest";
import {
  emptyReadNotice,
  lineRows,
  overviewCells,
  positionCells,
  showdownChips,
  showdownTitle,
  streetCells,
  tallyText,
  tierSegments,
  vsText,
  type DetailOverall,
  type PlayerDetail,
  type RevealedHand,
  type StreetRow,
} from "./playerDetail";

const kOverall: DetailOverall = {
  hands: 312,
  vpip: 18.6,
  pfr: 15.4,
  three_bet: 9.9,
  cbet: 71.4,
  fold_to_cbet: 85.7,
  af: 14,
  wtsd: 17.4,
  wsd: 50,
  wwsf: 43.5,
  fold_to_3bet: 85.7,
  fold_to_3bet_opp: 7,
  cold_call: 7.5,
  cold_call_opp: 93,
  call_2bet: 7.5,
  call_2bet_opp: 0,
  squeeze: 5.3,
  squeeze_opp: 19,
  cold_4bet: 0,
  cold_4bet_opp: 12,
  vpip_n: 58,
  pfr_n: 48,
  three_bet_n: 10,
  three_bet_opp: 101,
  cbet_n: 10,
  cbet_opp: 14,
  fold_cbet_n: 6,
  fold_cbet_opp: 7,
  saw_flop_n: 46,
  showdown_n: 8,
  won_showdown_n: 4,
  wwsf_n: 20,
  fold_3bet_n: 6,
  cold_call_n: 7,
  call_2bet_n: 0,
  squeeze_n: 1,
  cold_4bet_n: 0,
};

// A cell as "<label> <value> <note> | <sample>".
const cellText = (o: DetailOverall) =>
  overviewCells(o).map((c) => `${c.label} ${c.value}${c.note ? " " + c.note : ""} | ${c.sample}`);

describe("overviewCells", () => {
  it("lists the cells in order with their samples; situational ones only with opportunities", () => {
    expect(cellText(kOverall)).toEqual([
      "VPIP 18.6% | 58/312",
      "PFR 15.4% | 48/312",
      "3B 9.9% | 10/101",
      "CB 71.4% | 10/14",
      "FCB 85.7% | 6/7",
      "AF 14.00 | null",
      "WTSD 17.4% | 8/46",
      "W$SD 50.0% | 4/8",
      "WWSF 43.5% | 20/46",
      "F3B 85.7% (7) | 6/7",
      "Cold Call 7.5% (93) | 7/93",
      "Sqz 5.3% (19) | 1/19",
      "Cold 4B 0.0% (12) | 0/12",
    ]);
  });

  // F3B names its opportunities only below 10.
  it.each([
    [0, "F3B – (0) | null"],
    [7, "F3B 85.7% (7) | 6/7"],
    [9, "F3B 85.7% (9) | 6/9"],
    [10, "F3B 85.7% | 6/10"],
    [250, "F3B 85.7% | 6/250"],
  ])("F3B with %d opportunities", (opp, text) => {
    const cells = cellText({ ...kOverall, fold_to_3bet_opp: opp });
    expect(cells.find((c) => c.startsWith("F3B"))).toBe(text);
  });

  it("shows – for every percentage without an opportunity (a stranger)", () => {
    const stranger: DetailOverall = {
      hands: 0,
      vpip: 0,
      pfr: 0,
      three_bet: 0,
      cbet: 0,
      fold_to_cbet: 0,
      af: 0,
      wtsd: 0,
      wsd: 0,
      vpip_n: 0,
      pfr_n: 0,
      three_bet_n: 0,
      three_bet_opp: 0,
      cbet_n: 0,
      cbet_opp: 0,
      fold_cbet_n: 0,
      fold_cbet_opp: 0,
      saw_flop_n: 0,
      showdown_n: 0,
      won_showdown_n: 0,
    };
    expect(cellText(stranger)).toEqual([
      "VPIP – | null",
      "PFR – | null",
      "3B – | null",
      "CB – | null",
      "FCB – | null",
      "AF 0.00 | null",
      "WTSD – | null",
      "W$SD – | null",
    ]);
  });

  it("without the counts (an older answer) shows the values as sent", () => {
    const { hands, vpip, pfr, three_bet, cbet, fold_to_cbet, af, wtsd, wsd } = kOverall;
    const bare = { hands, vpip, pfr, three_bet, cbet, fold_to_cbet, af, wtsd, wsd };
    expect(cellText(bare).slice(2, 5)).toEqual([
      "3B 9.9% | null",
      "CB 71.4% | null",
      "FCB 85.7% | null",
    ]);
  });
});

describe("tally texts", () => {
  it.each([
    [{ pct: 32.14, made: 18, opp: 56 }, "32.1 (18/56)", "32.1% (18/56)"],
    [{ pct: 0, made: 0, opp: 4 }, "0.0 (0/4)", "0.0% (0/4)"],
    [{ pct: null, made: 0, opp: 0 }, "–", "–"],
    [{ pct: 0, made: 0, opp: 0 }, "–", "–"], // 0.0 without an opportunity means nothing
    [{ pct: 50, made: 1500, opp: 3000 }, "50.0 (1,500/3,000)", "50.0% (1,500/3,000)"],
  ])("%o", (tally, plain, vs) => {
    expect(tallyText(tally)).toBe(plain);
    expect(vsText({ pct: tally.pct, n: tally.made, opp: tally.opp })).toBe(vs);
  });
});

describe("table rows", () => {
  it.each([
    [
      { position: "BTN", hands: 58, vpip: 24.1, pfr: 22.4, three_bet: 4, three_bet_opp: 25 },
      ["BTN", "58", "24.1", "22.4", "4.0"],
    ],
    [
      { position: "EP", hands: 27, vpip: 14.8, pfr: 14.8, three_bet: 0, three_bet_opp: 0 },
      ["EP", "27", "14.8", "14.8", "–"],
    ],
  ])("position row %#", (row, cells) => {
    expect(positionCells(row)).toEqual(cells);
  });

  const street = (patch: Partial<StreetRow>): StreetRow => ({
    bets: 0,
    raises: 0,
    calls: 0,
    checks: 0,
    folds: 0,
    actions: 0,
    agg_factor: 0,
    agg_factor_inf: false,
    agg_frequency: 0,
    ...patch,
  });
  it.each([
    [
      "aggression with calls",
      street({ bets: 10, calls: 1, checks: 9, folds: 8, agg_factor: 10, agg_frequency: 52.6 }),
      ["10.00", "52.6", "10", "0", "1", "9", "8"],
    ],
    [
      "aggression without a call",
      street({
        bets: 3,
        folds: 3,
        checks: 1,
        agg_factor: null,
        agg_factor_inf: true,
        agg_frequency: 50,
      }),
      ["∞", "50.0", "3", "0", "0", "1", "3"],
    ],
    ["only checks", street({ checks: 4 }), ["0.00", "–", "0", "0", "0", "4", "0"]],
  ])("street row: %s", (_name, row, cells) => {
    expect(streetCells(row)).toEqual(cells);
  });

  it("lists postflop lines only for streets with an opportunity", () => {
    const none = { pct: null, made: 0, opp: 0 };
    const detail = {
      by_street: {
        preflop: street({}),
        flop: street({
          lines: { cbet: { pct: 76.9, made: 10, opp: 13 }, donk: { pct: 0, made: 0, opp: 5 } },
        }),
        turn: street({ lines: { cbet: none, fold_to_cbet: none } }),
        river: street({ lines: { check_raise: { pct: 0, made: 0, opp: 1 } } }),
      },
    } as unknown as PlayerDetail;
    expect(lineRows(detail)).toEqual([
      { street: "flop", cells: ["76.9 (10/13)", "–", "–", "–", "–", "0.0 (0/5)"] },
      { street: "river", cells: ["–", "–", "–", "–", "0.0 (0/1)", "–"] },
    ]);
  });
});

describe("shown-down hands", () => {
  it("titles the section and segments the tiers with a count", () => {
    expect(showdownTitle({ n_revealed: 4, loose_showdown_pct: 25 })).toBe(
      "Shown-down hands (4 revealed · 25.0% speculative/junk)",
    );
    expect(tierSegments({ premium: 3, strong: 0, speculative: 1, junk: 0 })).toEqual([
      { tier: "premium", count: 3 },
      { tier: "speculative", count: 1 },
    ]);
  });

  const hand = (label: string, tier: string, won: boolean, date: string, cards = ["Ah", "Kc"]) =>
    ({ hand_id: date, date, cards, label, tier, won }) as RevealedHand;

  it("groups the recent hands by label, most shown first, drawn with the newest showing", () => {
    const recent = [
      hand("KJo", "speculative", false, "2025/07/20 19:24:06 CET [2025/07/20 13:24:06 ET]", [
        "Jh",
        "Ks",
      ]),
      hand("QQ", "premium", true, "2025/07/20 19:08:52 ET", ["Qc", "Qs"]),
      hand("AKo", "premium", true, "2025/07/19 18:50:45 ET"),
      hand("QQ", "premium", false, "2025/07/18 12:00:00 ET", ["Qd", "Qh"]),
      hand("AKo", "premium", false, "2025/07/17 18:02:06 ET"),
      hand("72o", "junk", true, "2025/07/16 18:02:06 ET", ["7c", "2d"]),
    ];
    const chips = showdownChips(recent);
    expect(chips.map((c) => [c.label, c.count, c.won, c.cards.join(" ")])).toEqual([
      ["QQ", 2, true, "Qc Qs"], // equal counts: the most recently shown first
      ["AKo", 2, true, "Ah Kc"],
      ["KJo", 1, false, "Jh Ks"],
      ["72o", 1, true, "7c 2d"],
    ]);
    expect(chips.map((c) => c.tooltip)).toEqual([
      "QQ (premium) — shown 2× · won most recent · 2025/07/20",
      "AKo (premium) — shown 2× · won most recent · 2025/07/19",
      "KJo (speculative) — shown 1× · lost most recent · 2025/07/20",
      "72o (junk) — shown 1× · won most recent · 2025/07/16",
    ]);
  });

  it("reads only the 50 newest hands and draws at most 20 chips", () => {
    const ranks = "AKQJT98765432";
    const labels = [...ranks].flatMap((r, i) => [...ranks.slice(i + 1)].map((c) => `${r}${c}o`));
    const recent = labels.slice(0, 30).map((l, i) => hand(l, "junk", false, `2025/07/${30 - i}`));
    // Hands past the 50th do not count: "AKo" shown 40 more times long ago stays at 1.
    const old = Array.from({ length: 40 }, () => hand("AKo", "premium", true, "2024/01/01"));
    const chips = showdownChips([...recent, ...recent.slice(1, 21), ...old]);
    expect(chips).toHaveLength(20);
    expect(chips.map((c) => [c.label, c.count]).slice(0, 2)).toEqual([
      [labels[1], 2],
      [labels[2], 2],
    ]);
    expect(chips.some((c) => c.label === "AKo")).toBe(false); // shown once: past the 20
  });
});

describe("emptyReadNotice", () => {
  it.each([
    [
      {
        summary: "",
        ai_error: "no_api_key",
        reason:
          "No AI read of this player: no ZAI_API_KEY is set. Add the line ZAI_API_KEY=your-key to ~/.feltwise/.env.",
      },
      "No AI read of this player: no ZAI_API_KEY is set. Add the line ZAI_API_KEY=your-key to ~/.feltwise/.env.",
    ],
    [
      { summary: "", ai_error: "no_api_key" },
      "No read: no AI service is set up yet. Add a key in Settings.",
    ],
    [
      { summary: "", ai_error: "too_few_hands", reason: "  " },
      "No read yet: there are too few hands on this player so far.",
    ],
    [
      { summary: "" },
      "No read could be made: the sample may still be too small, or no AI service is set up.",
    ],
  ])("%o", (read, text) => {
    expect(emptyReadNotice(read)).toBe(text);
  });
});

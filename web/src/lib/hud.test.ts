import { describe, expect, it } from "vitest";
import { hudRow, hudState, type HudSeat } from "./hud";

describe("hudState", () => {
  it.each([
    [{ active: true, table: "T", seats: [] }, "live"],
    [{ active: false, reason: "no hand-history path configured" }, "not-connected"],
    [{ active: false, reason: "no hand-history path configured in /x" }, "looking"],
    [
      { active: false, reason: "no hand-history files found in /hh (only recent files)" },
      "looking",
    ],
    [{ active: false, reason: "no hands seen yet" }, "looking"],
    [{ active: false }, "looking"],
  ])("%j → %s", (answer, state) => {
    expect(hudState(answer)).toBe(state);
  });
});

describe("hudRow", () => {
  const seat = (extra: Partial<HudSeat>): HudSeat => ({
    player: "luxshi17",
    is_hero: false,
    seat_no: 1,
    hands: 19,
    vpip: 15.8,
    pfr: 15.8,
    three_bet: 0,
    cbet: 100,
    af: 0,
    tilting: false,
    tilt_reasons: [],
    ...extra,
  });

  it.each([
    [
      "an opponent, figures as sent",
      seat({}),
      {
        name: "luxshi17",
        tilt: null,
        hands: "19",
        vpip: "15.8",
        pfr: "15.8",
        threeBet: "0.0",
        cbet: "100.0",
        af: "0.00",
        highlight: null,
      },
      "Nit",
    ],
    [
      "the hero: (you), no type, highlighted",
      seat({ player: "Hero", is_hero: true, vpip: 40, pfr: 5 }),
      { name: "Hero (you)", highlight: "hero", type: null },
      null,
    ],
    [
      "a tilting opponent: the reasons joined, highlighted",
      seat({
        tilting: true,
        tilt_reasons: ["lost 3 big pots", "VPIP up 20 points"],
        vpip: 45,
        pfr: 30,
        af: 3.5,
      }),
      { tilt: "lost 3 big pots; VPIP up 20 points", highlight: "tilting", af: "3.50" },
      "Maniac",
    ],
    [
      "no 3-bet or c-bet spot yet: –",
      seat({ three_bet_opp: 0, cbet_opp: 0, cbet: 0 }),
      { threeBet: "–", cbet: "–", vpip: "15.8" },
      "Nit",
    ],
    [
      "spots taken none of the time stay 0.0",
      seat({ three_bet_opp: 4, cbet_opp: 2, cbet: 0 }),
      { threeBet: "0.0", cbet: "0.0" },
      "Nit",
    ],
    [
      "no hands at all: every share –",
      seat({ hands: 0, vpip: 0, pfr: 0, three_bet_opp: 0, cbet_opp: 0 }),
      { hands: "0", vpip: "–", pfr: "–", threeBet: "–", cbet: "–", af: "–" },
      "Nit",
    ],
  ])("%s", (_name, given, cells, type) => {
    const row = hudRow(given);
    expect(row).toMatchObject(cells);
    expect(row.type?.label ?? null).toBe(type);
  });
});

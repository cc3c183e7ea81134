import { describe, expect, it } from "vitest";
import { badgeClass, playerType } from "./playerType";

describe("playerType", () => {
  it.each([
    // station: VPIP ≥ 35 and PFR < 12
    [35, 11.9, 0, "Station"],
    [34.9, 11.9, 0, "Reg"],
    [35, 12, 0, "Reg"],
    // maniac: VPIP ≥ 35 and PFR ≥ 22
    [35, 22, 0, "Maniac"],
    [35, 21.9, 0, "Reg"],
    [34.9, 22, 5, "LAG"], // not loose enough for maniac, aggressive enough for LAG
    // nit: VPIP < 16 and VPIP − PFR < 6
    [15.9, 10, 0, "Nit"],
    [16, 10.1, 0, "Reg"],
    [15, 9, 0, "Reg"], // a gap of exactly 6 is not a nit
    [15, 9.1, 0, "Nit"],
    [12, 12, 9, "Nit"], // nit comes before LAG
    // LAG: PFR ≥ 18 and AF ≥ 2.5
    [30, 18, 2.5, "LAG"],
    [30, 17.9, 2.5, "Reg"],
    [30, 18, 2.49, "Reg"],
    [40, 25, 4, "Maniac"], // maniac comes before LAG
    // missing numbers count as 0: VPIP 0 − PFR 0 < 6
    [null, null, null, "Nit"],
  ])("VPIP %s PFR %s AF %s → %s", (vpip, pfr, factor, label) => {
    expect(playerType(vpip, pfr, factor).label).toBe(label);
  });

  it.each([
    [40, 5, 0, "badge badge-station"],
    [24, 20, 3, "badge badge-lag"],
    [24, 20, 1, "badge badge-reg"],
  ])("badge of VPIP %s PFR %s AF %s is %s", (vpip, pfr, factor, cls) => {
    expect(badgeClass(playerType(vpip, pfr, factor))).toBe(cls);
  });
});

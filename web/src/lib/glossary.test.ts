import { describe, expect, it } from "vitest";
import {
  entryForLabel,
  glossaryKey,
  indexGlossary,
  placeTip,
  type GlossaryEntry,
} from "./glossary";

const entry = (key: string, short: string): GlossaryEntry => ({
  key,
  name: key.toUpperCase(),
  short,
  what: "",
  read: "",
  healthy: "",
});

describe("glossaryKey", () => {
  it.each([
    // every label the dashboard cards and the tables show
    ["VPIP", "vpip"],
    ["PFR", "pfr"],
    ["3-Bet", "three_bet"],
    ["3Bet", "three_bet"],
    ["3B", "three_bet"],
    ["C-Bet", "cbet"],
    ["CBet", "cbet"],
    ["CB", "cbet"],
    ["F2CB", "fold_to_cbet"],
    ["FCB", "fold_to_cbet"],
    ["Fold to C-Bet", "fold_to_cbet"],
    ["AF", "af"],
    ["Agg Factor", "af"],
    ["WTSD", "wtsd"],
    ["W$SD", "wsd"],
    ["WSD", "wsd"],
    ["WWSF", "wwsf"],
    ["F3B", "fold_to_3bet"],
    ["Fold to 3-Bet", "fold_to_3bet"],
    ["Donk", "donk"],
    ["XR", "check_raise"],
    ["Check Raise", "check_raise"],
    ["Call CB", "call_cbet"],
    ["Call C-Bet", "call_cbet"],
    ["Cold Call", "cold_call"],
    ["Call 2B", "call_2bet"],
    ["Sqz", "squeeze"],
    ["Squeeze", "squeeze"],
    ["Cold 4B", "cold_4bet"],
    ["Cold 4-Bet", "cold_4bet"],
    ["  vpip  ", "vpip"], // trimmed
  ])("%j → %s", (label, key) => {
    expect(glossaryKey(label)).toBe(key);
  });

  it.each(["Net Won", "Rake Paid", "Hands", "", "3 bet", "toString", "constructor"])(
    "%j has no key",
    (label) => {
      expect(glossaryKey(label)).toBeNull();
    },
  );
});

describe("entryForLabel", () => {
  const index = indexGlossary([
    entry("three_bet", "3Bet"),
    entry("vpip", "VPIP"),
    entry("rfi", "RFI"),
    entry("af", "vpip"),
  ]);

  it.each([
    ["3-Bet", "three_bet"],
    ["3B", "three_bet"],
    ["RFI", "rfi"], // not in the label map: found by its short name
    ["VPIP", "vpip"], // the key wins over another entry's short name
    ["Hands", null],
  ])("%s → %s", (label, key) => {
    expect(entryForLabel(index, label)?.key ?? null).toBe(key);
  });

  it("an empty index explains nothing", () => {
    expect(entryForLabel(indexGlossary([]), "VPIP")).toBeNull();
  });
});

describe("placeTip", () => {
  const label = (left: number, top: number) => ({ left, top, width: 40, height: 20 });
  it.each([
    ["centred, below in the upper 40%", label(500, 100), { left: 400, top: 128, below: true }],
    ["above from 40% down", label(500, 400), { left: 400, top: 400 - 8 - 50, below: false }],
    ["at exactly 40% opens above", label(500, 320), { left: 400, top: 262, below: false }],
    ["kept 8 inside the left edge", label(0, 100), { left: 8, top: 128, below: true }],
    [
      "kept 8 inside the right edge",
      label(990, 100),
      { left: 1000 - 8 - 240, top: 128, below: true },
    ],
  ])("%s", (_name, rect, place) => {
    expect(placeTip(rect, 50, 1000, 800)).toEqual(place);
  });

  it("a viewport narrower than the tip pins it to the left margin", () => {
    expect(placeTip(label(50, 10), 50, 200, 800).left).toBe(8);
  });
});

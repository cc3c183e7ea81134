import { describe, expect, it } from "vitest";
import { MemoryStore } from "../../frame/test_fakes";
import { loadPrefs, saveValue } from "./storage";

function storeWith(values: Record<string, string>): MemoryStore {
  const store = new MemoryStore();
  for (const [k, v] of Object.entries(values)) store.setItem(k, v);
  return store;
}

describe("overlay preferences", () => {
  it.each([
    ["nothing stored: shown, not dense, no offsets or scales", {}, [true, false, {}, {}]],
    [
      "unreadable JSON in every key: the defaults",
      {
        "hud-on": "fals",
        "hud-dense": "{",
        "hud-seat-offsets-v2": "{x",
        "hud-seat-scales": "[1,",
      },
      [true, false, {}, {}],
    ],
    [
      "stored values",
      {
        "hud-on": "false",
        "hud-dense": "true",
        "hud-seat-offsets-v2": '{"Ann":{"x":12,"y":-4}}',
        "hud-seat-scales": '{"Ann":1.5}',
      },
      [false, true, { Ann: { x: 12, y: -4 } }, { Ann: 1.5 }],
    ],
    [
      "malformed entries are dropped, anything but false shows the HUD",
      {
        "hud-on": '"no"',
        "hud-dense": '"true"',
        "hud-seat-offsets-v2": '{"Ann":{"x":"1","y":2},"Bob":{"x":3,"y":4}}',
        "hud-seat-scales": '{"Ann":"big","Bob":0.8,"Cy":-1}',
      },
      [true, false, { Bob: { x: 3, y: 4 } }, { Bob: 0.8 }],
    ],
    ["a list where a map belongs", { "hud-seat-offsets-v2": "[1,2]" }, [true, false, {}, {}]],
  ] as [string, Record<string, string>, unknown[]][])("%s", (_, values, want) => {
    const prefs = loadPrefs(storeWith(values));
    expect([prefs.on, prefs.dense, prefs.offsets, prefs.scales]).toEqual(want);
  });

  it("saves JSON that loads back, and ignores a storage that refuses it", () => {
    const store = new MemoryStore();
    saveValue(store, "hud-on", false);
    saveValue(store, "hud-seat-scales", { Ann: 2 });
    expect(loadPrefs(store)).toMatchObject({ on: false, scales: { Ann: 2 } });
    const full = {
      getItem: () => null,
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    };
    expect(() => saveValue(full, "hud-on", true)).not.toThrow();
    const broken = {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {},
    };
    expect(loadPrefs(broken).on).toBe(true);
  });
});

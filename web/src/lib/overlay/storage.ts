// The overlay's preferences in the page's local storage, as JSON values: the HUD switch, the
// dense-line switch, and per player the box offset and the box scale. A missing or unreadable
// value, or a storage that cannot be used, counts as the default. Page thread only.

import type { Point } from "./geometry";

export const kHudOnKey = "hud-on";
export const kHudDenseKey = "hud-dense";
export const kSeatOffsetsKey = "hud-seat-offsets-v2";
export const kSeatScalesKey = "hud-seat-scales";

export type Offsets = Readonly<Record<string, Point>>;
export type Scales = Readonly<Record<string, number>>;

export interface HudPrefs {
  on: boolean;
  dense: boolean;
  offsets: Offsets;
  scales: Scales;
}

type Store = Pick<Storage, "getItem" | "setItem">;

function readJson(store: Store, key: string): unknown {
  try {
    const text = store.getItem(key);
    return text === null ? undefined : (JSON.parse(text) as unknown);
  } catch {
    return undefined;
  }
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : {};
}

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

// The stored preferences: the HUD is shown unless "hud-on" is false, dense lines only when
// "hud-dense" is true; offsets and scales keep only well-formed entries.
export function loadPrefs(store: Store): HudPrefs {
  const offsets: Record<string, Point> = {};
  for (const [name, v] of Object.entries(record(readJson(store, kSeatOffsetsKey)))) {
    const p = record(v);
    if (isNumber(p.x) && isNumber(p.y)) offsets[name] = { x: p.x, y: p.y };
  }
  const scales: Record<string, number> = {};
  for (const [name, v] of Object.entries(record(readJson(store, kSeatScalesKey)))) {
    if (isNumber(v) && v > 0) scales[name] = v;
  }
  return {
    on: readJson(store, kHudOnKey) !== false,
    dense: readJson(store, kHudDenseKey) === true,
    offsets,
    scales,
  };
}

// Stores `value` under `key` as JSON; a storage that refuses it is ignored.
export function saveValue(store: Store, key: string, value: unknown): void {
  try {
    store.setItem(key, JSON.stringify(value));
  } catch {
    // The preference lasts for this page only.
  }
}

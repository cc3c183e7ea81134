// Stat labels that explain themselves: the label text → glossary key map, the index of the
// glossary entries (by key and by short name) and where a label's tip is placed. Pure.

export interface GlossaryEntry {
  key: string;
  name: string;
  short: string;
  what: string;
  read: string;
  healthy: string;
}

export type GlossaryIndex = ReadonlyMap<string, GlossaryEntry>;

const kLabelKeys: ReadonlyMap<string, string> = new Map(
  Object.entries({
    vpip: "vpip",
    pfr: "pfr",
    "3bet": "three_bet",
    "3-bet": "three_bet",
    "3b": "three_bet",
    cbet: "cbet",
    "c-bet": "cbet",
    cb: "cbet",
    f2cb: "fold_to_cbet",
    fcb: "fold_to_cbet",
    "fold to c-bet": "fold_to_cbet",
    af: "af",
    "agg factor": "af",
    wtsd: "wtsd",
    w$sd: "wsd",
    wsd: "wsd",
    wwsf: "wwsf",
    f3b: "fold_to_3bet",
    "fold to 3-bet": "fold_to_3bet",
    donk: "donk",
    xr: "check_raise",
    "check raise": "check_raise",
    "call cb": "call_cbet",
    "call c-bet": "call_cbet",
    "cold call": "cold_call",
    "call 2b": "call_2bet",
    sqz: "squeeze",
    squeeze: "squeeze",
    "cold 4b": "cold_4bet",
    "cold 4-bet": "cold_4bet",
  }),
);

// The glossary key of a label text (lower-cased and trimmed), or null when the label has none.
export function glossaryKey(label: string): string | null {
  return kLabelKeys.get(label.trim().toLowerCase()) ?? null;
}

// Indexes entries by `key` and by `short` lower-cased; a key wins over another entry's short.
export function indexGlossary(entries: readonly GlossaryEntry[]): GlossaryIndex {
  const index = new Map<string, GlossaryEntry>();
  for (const entry of entries) {
    const short = entry.short.trim().toLowerCase();
    if (short && !index.has(short)) index.set(short, entry);
  }
  for (const entry of entries) index.set(entry.key, entry);
  return index;
}

// The entry explaining a label: through the label map, else the label as a short name; null
// when none (also with an empty index after a failed fetch).
export function entryForLabel(index: GlossaryIndex, label: string): GlossaryEntry | null {
  const key = glossaryKey(label);
  return (key ? index.get(key) : undefined) ?? index.get(label.trim().toLowerCase()) ?? null;
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface TipPlace {
  left: number;
  top: number;
  below: boolean;
}

export const kTipWidth = 240;
const kTipMargin = 8;

// Where a tip of `tipHeight` goes for a label at `label` in a viewport of the given size:
// centred over the label, kept 8 points inside the viewport, below the label when the label's
// top is in the upper 40% of the viewport, otherwise above it, 8 points away.
export function placeTip(
  label: Rect,
  tipHeight: number,
  viewWidth: number,
  viewHeight: number,
  tipWidth: number = kTipWidth,
): TipPlace {
  const centred = label.left + label.width / 2 - tipWidth / 2;
  const maxLeft = Math.max(kTipMargin, viewWidth - kTipMargin - tipWidth);
  const left = Math.min(Math.max(centred, kTipMargin), maxLeft);
  const below = label.top < viewHeight * 0.4;
  const top = below ? label.top + label.height + kTipMargin : label.top - kTipMargin - tipHeight;
  return { left, top, below };
}

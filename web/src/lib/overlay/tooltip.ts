// The overlay's stat tooltips: the glossary of the five box stats, the hit test of the pointer
// position the desktop app reports against the stat elements, and where the tooltip goes.
// Pure.

import type { Point, Rect } from "./geometry";

export type StatKey = "vpip" | "pfr" | "three_bet" | "af" | "fold_cbet";

export interface StatEntry {
  short: string;
  description: string;
  healthy: string;
}

export const kStatGlossary: Readonly<Record<StatKey, StatEntry>> = {
  vpip: { short: "VPIP", description: "Voluntarily Put $ In Pot", healthy: "22-26% (6-max)" },
  pfr: { short: "PFR", description: "Preflop Raise %", healthy: "16-22%" },
  three_bet: { short: "3B", description: "3-Bet % — re-raise a preflop raiser", healthy: "6-10%" },
  af: { short: "AF", description: "Aggression Factor — bets+raises ÷ calls", healthy: "2-4" },
  fold_cbet: { short: "FvCB", description: "Fold to Flop C-Bet %", healthy: "40-55%" },
};

// A stat element as the hit test sees it: its stat key, shown value and rectangle.
export interface StatTarget<E = unknown> {
  element: E;
  key: string;
  value: string;
  rect: Rect;
}

export function isStatKey(key: string): key is StatKey {
  return Object.hasOwn(kStatGlossary, key);
}

// The first target, in the given (document) order, whose rectangle holds `point` (edges
// included) and whose key is in the glossary; null when none does.
export function hitStat<E>(targets: Iterable<StatTarget<E>>, point: Point): StatTarget<E> | null {
  for (const target of targets) {
    const r = target.rect;
    const inside =
      point.x >= r.x && point.x <= r.x + r.width && point.y >= r.y && point.y <= r.y + r.height;
    if (inside && isStatKey(target.key)) return target;
  }
  return null;
}

// A shown tooltip: the point it is centred on horizontally, whether it sits above that point
// (its bottom there) or below it (its top there), and its three lines.
export interface TooltipPlace extends Point {
  above: boolean;
  lines: [string, string, string];
}

const kGap = 8;
const kAboveFrom = 80;

// The tooltip of a stat element: centred on it, 8 points above its top when the top is lower
// on the screen than 80, else 8 points under its bottom.
export function tooltipFor(key: StatKey, value: string, rect: Rect): TooltipPlace {
  const entry = kStatGlossary[key];
  const above = rect.y > kAboveFrom;
  return {
    x: rect.x + rect.width / 2,
    y: above ? rect.y - kGap : rect.y + rect.height + kGap,
    above,
    lines: [`${entry.short}: ${value}`, entry.description, `Healthy: ${entry.healthy}`],
  };
}

const kEdge = 4;

// How far a tooltip `width` wide, centred on `centre`, moves sideways to stay 4 points inside
// a viewport `viewportWidth` wide (0 when it fits; the left edge wins when it cannot fit).
export function tooltipShift(centre: number, width: number, viewportWidth: number): number {
  const left = centre - width / 2;
  const overRight = left + width - (viewportWidth - kEdge);
  if (left - Math.max(0, overRight) < kEdge) return kEdge - left;
  return overRight > 0 ? -overRight : 0;
}

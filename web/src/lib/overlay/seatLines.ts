// What a seat box and the detail panel show of a seat: the header (tilt mark, name, player
// type, "✨" offer, sample), the stat lines of each box mode, the figures of the panel and the
// cells of the shown-down range grids. Whole numbers everywhere except AF (1 decimal); a share
// that had no chance yet shows "–". Pure.

import { fixed, kNoValue } from "../format";
import { playerType, type PlayerType } from "../playerType";
import { cellLabel, withAlpha } from "../rangeGrid";
import type { BoxMode } from "./geometry";
import type { ServerSeat } from "./matching";
import type { StatKey } from "./tooltip";

export const kSmallSample = 25;
export const kAiReadFrom = 50;

// The shown value of a stat of `seat`.
export function statValue(seat: ServerSeat, key: StatKey): string {
  switch (key) {
    case "vpip":
      return seat.hands === 0 ? kNoValue : fixed(seat.vpip, 0);
    case "pfr":
      return seat.hands === 0 ? kNoValue : fixed(seat.pfr, 0);
    case "three_bet":
      return seat.three_bet_opp === 0 ? kNoValue : fixed(seat.three_bet, 0);
    case "af":
      return seat.hands === 0 ? kNoValue : fixed(seat.af, 1);
    case "fold_cbet":
      return seat.fold_cbet_opp === 0 ? kNoValue : fixed(seat.fold_cbet, 0);
  }
}

// "<stack>bb", or null when the stack is unknown (0).
export function stackText(stackBb: number): string | null {
  return stackBb ? fixed(stackBb, 0) + "bb" : null;
}

// One stat of a line: its label written before the value ("VPIP " or "V") and the value.
export interface StatPart {
  key: StatKey;
  label: string;
  value: string;
}

// A stat line: its stats and, on the line with FvCB, the stack.
export interface StatLine {
  stats: StatPart[];
  stack: string | null;
}

// The stat lines of a box in `mode`, dense or not (ultra boxes have one short line either way).
export function seatLines(seat: ServerSeat, mode: BoxMode, dense: boolean): StatLine[] {
  const part = (key: StatKey, label: string): StatPart => ({
    key,
    label,
    value: statValue(seat, key),
  });
  const stack = stackText(seat.stack_bb);
  if (mode === "ultra") return [{ stats: [part("vpip", "V"), part("pfr", "P")], stack: null }];
  if (dense) {
    const first = [part("vpip", "V"), part("pfr", "P"), part("three_bet", "3B"), part("af", "AF")];
    const lines: StatLine[] = [{ stats: first, stack: null }];
    if (mode === "full") lines.push({ stats: [part("fold_cbet", "FvCB")], stack });
    return lines;
  }
  const lines: StatLine[] = [
    { stats: [part("vpip", "VPIP "), part("pfr", "PFR ")], stack: null },
    { stats: [part("three_bet", "3B "), part("af", "AF ")], stack: null },
  ];
  if (mode === "full") lines.push({ stats: [part("fold_cbet", "FvCB ")], stack });
  return lines;
}

// A box's header.
export interface SeatHeader {
  name: string;
  type: PlayerType;
  spark: boolean; // the "✨" offer of an AI read
  sample: string;
  small: boolean;
}

// Whether the AI read is offered for `seat` (a non-hero with enough hands).
export function offersAiRead(seat: ServerSeat): boolean {
  return !seat.is_hero && seat.hands >= kAiReadFrom;
}

export function seatHeader(seat: ServerSeat, mode: BoxMode, edit: boolean): SeatHeader {
  return {
    name: seat.is_hero ? `${seat.player} (you)` : seat.player,
    type: playerType(seat.vpip, seat.pfr, seat.af),
    spark: offersAiRead(seat) && !edit && mode !== "ultra",
    sample: `${seat.hands}·${seat.session_hands}`,
    small: seat.hands < kSmallSample,
  };
}

// The class naming a player type's name colour.
export function typeClass(type: PlayerType): string {
  return "hud-type-" + (type.tag ?? "reg");
}

// The eight figures of the detail panel, label and value.
export function panelFigures(seat: ServerSeat): [string, string][] {
  return [
    ["VPIP", statValue(seat, "vpip")],
    ["PFR", statValue(seat, "pfr")],
    ["3-Bet", statValue(seat, "three_bet")],
    ["AF", statValue(seat, "af")],
    ["FvCB", statValue(seat, "fold_cbet")],
    ["Stack", stackText(seat.stack_bb) ?? "—"],
    ["Hands", String(seat.hands)],
    ["Session", String(seat.session_hands)],
  ];
}

export type HudTier = "premium" | "strong" | "speculative" | "junk";
export const kHudTiers: readonly HudTier[] = ["premium", "strong", "speculative", "junk"];

// The colour of a tier, a theme custom property.
export function tierColour(tier: HudTier): string {
  return `var(--hud-tier-${tier})`;
}

// A cell of the shown-down grid: its hand, how often it was shown, its tier and its fill
// (null when never shown).
export interface HudCell {
  label: string;
  count: number;
  tier: HudTier;
  fill: string | null;
}

// Whether a seat has shown-down hands to draw.
export function hasShowdowns(seat: ServerSeat): boolean {
  return seat.sd_count > 0 && seat.sd_grid !== null && Object.keys(seat.sd_grid).length > 0;
}

// The 169 cells in row order (ranks A to 2; pairs on the diagonal, suited above it, offsuit
// below); a shown cell takes its tier's colour at opacity 0.25 + 0.75 × count ÷ the largest
// count; an unknown tier counts as junk.
export function hudCells(grid: Readonly<Record<string, { n: number; t: string }>>): HudCell[] {
  const raw: { label: string; count: number; tier: HudTier }[] = [];
  let most = 0;
  for (let row = 0; row < 13; row++) {
    for (let col = 0; col < 13; col++) {
      const label = cellLabel(row, col);
      const entry = Object.hasOwn(grid, label) ? grid[label] : undefined;
      const count = entry && entry.n > 0 ? entry.n : 0;
      const tier = kHudTiers.includes(entry?.t as HudTier) ? (entry!.t as HudTier) : "junk";
      most = Math.max(most, count);
      raw.push({ label, count, tier });
    }
  }
  return raw.map((cell) => ({
    ...cell,
    fill: cell.count
      ? withAlpha(tierColour(cell.tier), (0.25 + (0.75 * cell.count) / most) * 255)
      : null,
  }));
}

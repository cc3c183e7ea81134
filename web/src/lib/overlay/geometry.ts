// Where the overlay draws things: the seat anchors of six- and nine-seat tables, the slot of
// each seat, a table's box mode and scale, a seat box's place clamped into its table and the
// viewport, the detail panel's place and drag clamps, the hot rectangles sent to the desktop
// app and the rule that ignores window jitter. Page coordinates are global screen points.
// Pure.

import type { TableBounds } from "../bridge";

export type { TableBounds };

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Rect extends Point, Size {}

// [x, y, width, height], as the desktop app takes it.
export type HotRect = [number, number, number, number];

export type BoxMode = "full" | "compact" | "ultra";

// Anchors as fractions of the table's width and height, slot 0 (the hero) first, then
// clockwise.
export const kSixSeatAnchors: readonly Point[] = [
  { x: 0.5, y: 0.84 },
  { x: 0.11, y: 0.68 },
  { x: 0.11, y: 0.28 },
  { x: 0.5, y: 0.12 },
  { x: 0.89, y: 0.28 },
  { x: 0.89, y: 0.68 },
];
export const kNineSeatAnchors: readonly Point[] = [
  { x: 0.47, y: 0.74 },
  { x: 0.19, y: 0.65 },
  { x: 0.09, y: 0.45 },
  { x: 0.13, y: 0.26 },
  { x: 0.34, y: 0.17 },
  { x: 0.66, y: 0.17 },
  { x: 0.87, y: 0.26 },
  { x: 0.89, y: 0.45 },
  { x: 0.81, y: 0.65 },
];

export const kReferenceTableWidth = 953;
export const kBoxSizes: Readonly<Record<BoxMode, Size>> = {
  full: { width: 210, height: 80 },
  compact: { width: 140, height: 46 },
  ultra: { width: 104, height: 36 },
};
export const kPanelSize: Size = { width: 320, height: 430 };
export const kHotSliceHeight = 300;
export const kJitter = 2;
const kTableMargin = 2;
const kViewportMargin = 4;
const kPanelGap = 8;
const kPanelMargin = 10;
const kPanelTop = 80;
const kPanelFallback: Point = { x: 200, y: 200 };

// `value` kept within [low, high]; the lower bound wins when high < low.
export function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

// The anchor list of a table with `maxSeats` seats: nine anchors from 9 seats up, else six.
export function anchorsFor(maxSeats: number): readonly Point[] {
  return maxSeats >= 9 ? kNineSeatAnchors : kSixSeatAnchors;
}

// The anchor slot of a seat, or null when it gets no box: the hero sits in slot 0; the others
// follow clockwise by seat number from the hero's seat, so none without a seated hero or
// without a seat number, nor one whose slot is beyond the anchors.
export function seatSlot(
  seat: { is_hero: boolean; seat_no?: number | null },
  heroSeat: number,
  maxSeats: number,
): number | null {
  if (seat.is_hero) return 0;
  const seatNo = seat.seat_no;
  if (!heroSeat || !seatNo) return null;
  const anchors = anchorsFor(maxSeats).length;
  const m = Math.max(maxSeats, anchors);
  const slot = (((seatNo - heroSeat) % m) + m) % m;
  return slot < anchors ? slot : null;
}

// The box mode of a table window `width` points wide.
export function tableMode(width: number): BoxMode {
  if (width < 480) return "ultra";
  if (width < 700) return "compact";
  return "full";
}

// The scale of every box of a table window `width` points wide.
export function tableScale(width: number): number {
  return clamp(width / kReferenceTableWidth, 0.45, 1);
}

// The anchor's point on the screen.
export function anchorPoint(table: Rect, anchor: Point): Point {
  return { x: table.x + anchor.x * table.width, y: table.y + anchor.y * table.height };
}

// A seat box as drawn: its top-left corner, its scale and its drawn size.
export interface BoxPlace extends Rect {
  scale: number;
}

// Where a box of unscaled `size` at `anchor` goes: centred on the anchor point at `scale`,
// moved by the player's `offset`, then kept inside the table (2-point margins) and the
// viewport (4-point margins).
export function boxPlace(
  table: Rect,
  anchor: Point,
  size: Size,
  scale: number,
  offset: Point,
  viewport: Size,
): BoxPlace {
  const width = size.width * scale;
  const height = size.height * scale;
  const at = anchorPoint(table, anchor);
  let x = at.x - width / 2 + offset.x;
  let y = at.y - height / 2 + offset.y;
  x = clamp(x, table.x + kTableMargin, table.x + table.width - width - kTableMargin);
  y = clamp(y, table.y + kTableMargin, table.y + table.height - height - kTableMargin);
  x = clamp(x, kViewportMargin, viewport.width - width - kViewportMargin);
  y = clamp(y, kViewportMargin, viewport.height - height - kViewportMargin);
  return { x, y, width, height, scale };
}

// Where the detail panel opens beside a player's full-size `box` (null: no box): 8 points to
// its right when the panel fits there with 10 points to spare, else 8 points to its left (at
// least 10), level with its top; then kept within the viewport below the control bar.
export function panelOpenPlace(box: Rect | null, viewport: Size): Point {
  let x = kPanelFallback.x;
  let y = kPanelFallback.y;
  if (box) {
    const right = box.x + box.width + kPanelGap;
    x =
      right + kPanelSize.width + kPanelMargin <= viewport.width
        ? right
        : Math.max(kPanelMargin, box.x - kPanelGap - kPanelSize.width);
    y = box.y;
  }
  return {
    x: clamp(x, kPanelMargin, viewport.width - kPanelSize.width - kPanelMargin),
    y: clamp(y, kPanelTop, viewport.height - kPanelSize.height - kPanelMargin),
  };
}

// The dragged panel's place for `wanted`, with its measured `size`, kept 10 points inside the
// viewport and below the control bar.
export function panelDragPlace(wanted: Point, size: Size, viewport: Size): Point {
  return {
    x: clamp(wanted.x, kPanelMargin, viewport.width - size.width - kPanelMargin),
    y: clamp(wanted.y, kPanelTop, viewport.height - size.height - kPanelMargin),
  };
}

// The hot rectangles of element rectangles: each cut from its top into slices at most 300
// points high (the desktop app ignores taller ones); elements of no width give none.
export function hotSlices(rects: readonly Rect[]): HotRect[] {
  const out: HotRect[] = [];
  for (const rect of rects) {
    if (!(rect.width > 0)) continue;
    let top = 0;
    do {
      out.push([rect.x, rect.y + top, rect.width, Math.min(kHotSliceHeight, rect.height - top)]);
      top += kHotSliceHeight;
    } while (top < rect.height);
  }
  return out;
}

// Whether `next` windows replace `old` ones: the count changed, a window moved or resized by
// more than 2 points, or a title changed (the pairing with server tables reads the titles).
export function windowsChanged(old: readonly TableBounds[], next: readonly TableBounds[]): boolean {
  if (old.length !== next.length) return true;
  return next.some((w, i) => {
    const o = old[i]!;
    return (
      w.title !== o.title ||
      Math.abs(w.x - o.x) > kJitter ||
      Math.abs(w.y - o.y) > kJitter ||
      Math.abs(w.width - o.width) > kJitter ||
      Math.abs(w.height - o.height) > kJitter
    );
  });
}

// The table windows of a `get_all_table_bounds` answer: the entries with numeric bounds (a
// missing title reads as ""); anything that is no list gives none.
export function readBounds(answer: unknown): TableBounds[] {
  if (!Array.isArray(answer)) return [];
  const out: TableBounds[] = [];
  for (const item of answer as unknown[]) {
    if (item === null || typeof item !== "object") continue;
    const w = item as Record<string, unknown>;
    const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : null);
    const x = n(w.x) ?? 0;
    const y = n(w.y) ?? 0;
    const width = n(w.width);
    const height = n(w.height);
    if (width === null || height === null) continue;
    out.push({ x, y, width, height, title: typeof w.title === "string" ? w.title : "" });
  }
  return out;
}

// The left edge and top of the control bar over a table: its centre minus 120, 6 below its
// top.
export function barPlace(table: Rect): Point {
  return { x: table.x + table.width / 2 - 120, y: table.y + 6 };
}

// The point the edit banner is centred on: the table's horizontal centre, 8 below its top
// (without a table the banner sits at the screen origin instead).
export function bannerPlace(table: Rect): Point {
  return { x: table.x + table.width / 2, y: table.y + 8 };
}

const kDragThreshold = 4;
const kResizeDivisor = 200;

// Whether a press moved by (dx, dy) became a drag: more than 4 points in either direction.
export function dragMoved(dx: number, dy: number): boolean {
  return Math.abs(dx) > kDragThreshold || Math.abs(dy) > kDragThreshold;
}

// A box's scale after its resize handle moved by (dx, dy) from `start`: the larger movement
// ÷ 200 added, kept within [0.5, 2].
export function resizedScale(start: number, dx: number, dy: number): number {
  return clamp(start + Math.max(dx, dy) / kResizeDivisor, 0.5, 2);
}

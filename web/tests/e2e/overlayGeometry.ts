// Where the overlay must draw a seat box and how it must report its hot areas, written out
// independently of the page's code for the browser tests to check the page against. Pure.
import type { HotRect, TableBounds } from "./fakeBridge";

export type TableMode = "full" | "compact" | "ultra";

const kSixAnchors: [number, number][] = [
  [0.5, 0.84],
  [0.11, 0.68],
  [0.11, 0.28],
  [0.5, 0.12],
  [0.89, 0.28],
  [0.89, 0.68],
];
const kNineAnchors: [number, number][] = [
  [0.47, 0.74],
  [0.19, 0.65],
  [0.09, 0.45],
  [0.13, 0.26],
  [0.34, 0.17],
  [0.66, 0.17],
  [0.87, 0.26],
  [0.89, 0.45],
  [0.81, 0.65],
];
const kReferenceWidth = 953;
export const kBoxSize: Record<TableMode, { w: number; h: number }> = {
  full: { w: 210, h: 80 },
  compact: { w: 140, h: 46 },
  ultra: { w: 104, h: 36 },
};
const kSliceHeight = 300;

export function tableMode(width: number): TableMode {
  return width < 480 ? "ultra" : width < 700 ? "compact" : "full";
}

export function anchorsFor(maxSeats: number): [number, number][] {
  return maxSeats >= 9 ? kNineAnchors : kSixAnchors;
}

// The anchor points of a table in page coordinates.
export function anchorPoints(bounds: TableBounds, maxSeats: number): [number, number][] {
  return anchorsFor(maxSeats).map(([ax, ay]) => [
    bounds.x + ax * bounds.width,
    bounds.y + ay * bounds.height,
  ]);
}

// The slot of a seat, or null when the seat gets no box.
export function slotOf(
  seat: { is_hero: boolean; seat_no: number },
  heroSeat: number,
  seatCount: number,
  maxSeats: number,
): number | null {
  if (seat.is_hero) return 0;
  if (!heroSeat || !seat.seat_no) return null;
  const anchors = anchorsFor(maxSeats).length;
  const m = Math.max(seatCount, anchors);
  const slot = (((seat.seat_no - heroSeat) % m) + m) % m;
  return slot < anchors ? slot : null;
}

export function tableScale(width: number): number {
  return Math.min(1, Math.max(0.45, width / kReferenceWidth));
}

export interface BoxPlace {
  left: number;
  top: number;
  scale: number;
  width: number; // drawn
  height: number;
}

// The box of a seat at `slot` of a table, with the player's stored offset and scale, in a
// viewport of `viewport` size.
export function boxPlace(
  bounds: TableBounds,
  maxSeats: number,
  slot: number,
  viewport: { width: number; height: number },
  offset = { x: 0, y: 0 },
  playerScale = 1,
  mode: TableMode = tableMode(bounds.width),
): BoxPlace {
  const { w, h } = kBoxSize[mode];
  const scale = playerScale * tableScale(bounds.width);
  const width = w * scale;
  const height = h * scale;
  const [ax, ay] = anchorPoints(bounds, maxSeats)[slot]!;
  let left = ax - width / 2 + offset.x;
  let top = ay - height / 2 + offset.y;
  left = Math.max(bounds.x + 2, Math.min(left, bounds.x + bounds.width - width - 2));
  top = Math.max(bounds.y + 2, Math.min(top, bounds.y + bounds.height - height - 2));
  left = Math.max(4, Math.min(left, viewport.width - width - 4));
  top = Math.max(4, Math.min(top, viewport.height - height - 4));
  return { left, top, scale, width, height };
}

// A rectangle cut into horizontal slices from its top, each at most 300 high.
export function slices(rect: { x: number; y: number; width: number; height: number }): HotRect[] {
  const out: HotRect[] = [];
  if (rect.width <= 0) return out;
  for (let top = 0; top < rect.height; top += kSliceHeight) {
    out.push([rect.x, rect.y + top, rect.width, Math.min(kSliceHeight, rect.height - top)]);
  }
  return out;
}

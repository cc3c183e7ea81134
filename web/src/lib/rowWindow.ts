// Windowed rendering of a long table: which rows of a scroll box are drawn and how much empty
// space stands in for the rows above and below them. Every row has the same fixed height.
// Pure.

// The height of one table row in CSS pixels; the stylesheet gives the rows exactly this.
export const kRowHeight = 36;
// Rows drawn beyond each edge of the visible part, so a quick scroll shows no gap.
export const kOverscan = 12;
// Lists up to this length are drawn whole.
export const kWholeList = 200;

// The rows [first, end) to draw, and the heights of the spacers before and after them.
export interface RowWindow {
  first: number;
  end: number;
  before: number;
  after: number;
}

// The window of `count` rows of `rowHeight` in a box of height `viewport` scrolled by
// `scrollTop`: the visible rows and `overscan` more on each side, clamped to the list. A list
// of at most `wholeList` rows is drawn whole.
export function rowWindow(
  count: number,
  scrollTop: number,
  viewport: number,
  rowHeight = kRowHeight,
  overscan = kOverscan,
  wholeList = kWholeList,
): RowWindow {
  if (count <= wholeList) return { first: 0, end: count, before: 0, after: 0 };
  const top = Math.max(0, scrollTop);
  const firstVisible = Math.min(count, Math.floor(top / rowHeight));
  const endVisible = Math.min(count, Math.ceil((top + Math.max(0, viewport)) / rowHeight));
  const first = Math.max(0, firstVisible - overscan);
  const end = Math.max(first, Math.min(count, endVisible + overscan));
  return { first, end, before: first * rowHeight, after: (count - end) * rowHeight };
}

// The HUD overlay page against the real server's live tables, with the desktop app's bridge
// stood in by fakeBridgeScript.js: tables paired with windows by title and by order, seat boxes
// at their anchors (placed by the page's geometry module, and one window's six slots checked
// against places worked out by hand) with the live numbers, each table in its window's mode,
// the hot areas it reports, the pointer's tooltips, edit mode from the control bar and from the
// app with its moves and resizes, the detail panel, the AI read and chat, the player's note,
// and screenshots over painted tables.
import { join } from "node:path";
import type { Locator, Page } from "@playwright/test";
import { fixed } from "../../src/lib/format";
import type { FakeBridge, HotRect, TableBounds } from "./fakeBridge";
import {
  corpusDir,
  expect,
  FakeProvider,
  holdReplies,
  shoot,
  test,
  type FeltwiseServer,
} from "./feltwise";
import {
  anchorsFor,
  boxPlace,
  hotSlices,
  kBoxSizes,
  seatSlot,
  tableMode,
  tableScale,
  type BoxMode,
  type Rect,
} from "../../src/lib/overlay/geometry";
import { openOverlay, paintTables, startLive } from "./overlayHarness";

// The overlay window covers the main display at scale 1.
const kViewport = { width: 1920, height: 1080 };
test.use({ viewport: kViewport });

const kNineMaxFile = join(
  corpusDir(),
  "pokerstars/Flop/NLHE-FR-USD-0.01-0.02-201005.microgrind.txt",
);

interface Seat {
  player: string;
  is_hero: boolean;
  seat_no: number;
  hands: number;
  session_hands: number;
  vpip: number;
  pfr: number;
  three_bet: number;
  af: number;
  fold_cbet: number;
  three_bet_opp: number;
  fold_cbet_opp: number;
  stack_bb: number;
}

interface LiveTable {
  table: string;
  hero_seat: number;
  max_seats: number;
  seats: Seat[];
}

function quoted(text: string): string {
  return `"${text.replace(/["\\]/g, "\\$&")}"`;
}

function boxOf(page: Page, table: string, player: string): Locator {
  return page.locator(`.hud-box[data-table=${quoted(table)}][data-player=${quoted(player)}]`);
}

function slot(table: LiveTable, seat: Seat): number | null {
  return seatSlot(seat, table.hero_seat ?? 0, table.max_seats ?? 6);
}

// The values a box shows of `seat` in `mode`: whole numbers but AF (1 decimal); "–" for a
// share without a chance yet (no hands; no 3-bet or c-bet faced); the stack in whole big blinds
// beside FvCB in full mode.
function shownValues(seat: Seat, mode: BoxMode): [string, string][] {
  const share = (value: number, chances: number, decimals = 0) =>
    chances === 0 ? "–" : fixed(value, decimals);
  const values: [string, string][] = [
    ["vpip", share(seat.vpip, seat.hands)],
    ["pfr", share(seat.pfr, seat.hands)],
  ];
  if (mode !== "ultra")
    values.push(
      ["three_bet", share(seat.three_bet, seat.three_bet_opp)],
      ["af", share(seat.af, seat.hands, 1)],
    );
  if (mode === "full") values.push(["fold_cbet", share(seat.fold_cbet, seat.fold_cbet_opp)]);
  return values;
}

// The slices the page reports of one hot rectangle.
function slices(rect: Rect): HotRect[] {
  return hotSlices([rect]);
}

// A window for `table`, its title as the poker client writes it.
function windowFor(table: string, x: number, y: number, width: number, height: number) {
  return { x, y, width, height, title: `${table} - $0.05/$0.10 USD - No Limit Hold'em` };
}

// The box's placement as drawn: left and top in px, the scale of its transform, its mode.
async function drawn(box: Locator) {
  return box.evaluate((el: HTMLElement) => {
    const m = /matrix\(([^,]+)/.exec(getComputedStyle(el).transform);
    return {
      left: parseFloat(el.style.left),
      top: parseFloat(el.style.top),
      scale: m ? parseFloat(m[1]!) : 1,
      mode: el.dataset.mode,
    };
  });
}

// Every seat of `table` drawn over `bounds` as the live answer has it: a box at its anchor
// (with the stored offsets and scales) carrying the answer's numbers, no box for a seat without
// a slot; in edit mode with a resize handle and without the "✨" offer.
async function expectTable(
  page: Page,
  table: LiveTable,
  bounds: TableBounds,
  stored: {
    offsets?: Record<string, { x: number; y: number }>;
    scales?: Record<string, number>;
    edit?: boolean;
  } = {},
): Promise<void> {
  const edit = stored.edit ?? false;
  const mode = tableMode(bounds.width);
  const maxSeats = table.max_seats ?? 6;
  let boxes = 0;
  for (const seat of table.seats) {
    const box = boxOf(page, table.table, seat.player);
    const at = slot(table, seat);
    if (at === null) {
      await expect(box).toHaveCount(0);
      continue;
    }
    boxes++;
    const place = boxPlace(
      bounds,
      anchorsFor(maxSeats)[at]!,
      kBoxSizes[mode],
      (stored.scales?.[seat.player] ?? 1) * tableScale(bounds.width),
      stored.offsets?.[seat.player] ?? { x: 0, y: 0 },
      kViewport,
    );
    await expect
      .poll(() => drawn(box))
      .toEqual({
        left: expect.closeTo(place.x, 0),
        top: expect.closeTo(place.y, 0),
        scale: expect.closeTo(place.scale, 2),
        mode,
      });
    for (const [stat, value] of shownValues(seat, mode))
      await expect(box.locator(`[data-stat="${stat}"]`)).toHaveAttribute("data-value", value);
    const stack = box.locator(".hud-stack");
    if (mode === "full" && seat.stack_bb !== 0)
      await expect(stack).toHaveText(`${fixed(seat.stack_bb, 0)}bb`);
    else await expect(stack).toHaveCount(0);
    const sample = box.locator(".hud-sample");
    await expect(sample).toHaveText(`${seat.hands}·${seat.session_hands}`);
    if (seat.hands < 25) await expect(sample).toHaveClass(/\bsmall\b/);
    else await expect(sample).not.toHaveClass(/\bsmall\b/);
    await expect(box.locator("button.hud-spark")).toHaveCount(
      !seat.is_hero && seat.hands >= 50 && mode !== "ultra" && !edit ? 1 : 0,
    );
    await expect(box.locator(".hud-resize")).toHaveCount(edit ? 1 : 0);
  }
  await expect(page.locator(`.hud-box[data-table=${quoted(table.table)}]`)).toHaveCount(boxes);
}

// The slices of every hot element's rectangle as the page shows it now, sorted.
async function hotSlicesNow(page: Page): Promise<HotRect[]> {
  const rects = await page.locator("[data-hot]").evaluateAll((els) =>
    els.map((el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }),
  );
  return sorted(rects.flatMap(slices));
}

function sorted(rects: HotRect[]): HotRect[] {
  const round = (r: HotRect) => r.map((v) => Math.round(v * 10) / 10) as HotRect;
  return rects.map(round).sort((a, b) => a[1] - b[1] || a[0] - b[0] || a[3] - b[3]);
}

// The next `polls` interaction polls each report the hot areas drawn at their end.
async function expectHotRectsDrawn(page: Page, bridge: FakeBridge, polls = 3): Promise<void> {
  let seen = (await bridge.argsOf("set_hud_hot_rects")).length;
  for (let i = 0; i < polls; i++) {
    seen = await bridge.untilHotRectReports(seen);
    expect(sorted((await bridge.lastHotRects()) ?? [])).toEqual(await hotSlicesNow(page));
  }
}

// The parsed JSON of the page's local-storage key `key`.
async function stored(page: Page, key: string): Promise<any> {
  return page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? "null"), key);
}

// A non-hero of `table` with a box and at least `hands` hands, other than `except`.
function opponent(table: LiveTable, hands: number, except = ""): Seat {
  const seat = table.seats.find(
    (s) => !s.is_hero && s.hands >= hands && s.player !== except && slot(table, s) !== null,
  );
  expect(seat, `an opponent of ${table.table} with ${hands}+ hands`).toBeDefined();
  return seat!;
}

// Drags with the mouse from the centre of `from` by (dx, dy) in steps.
async function drag(page: Page, from: Locator, dx: number, dy: number): Promise<void> {
  const box = (await from.boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 6 });
  await page.mouse.up();
}

async function twoTables(feltwise: FeltwiseServer, env: Record<string, string> = {}) {
  const live = await startLive(feltwise, { seed: 3, hands: 240 }, 2, env);
  const [first, second] = live.tables as LiveTable[];
  // The left window shows the second server table, the right one the first.
  const left = windowFor(second!.table, 40, 120, 900, 620);
  const right = windowFor(first!.table, 960, 120, 900, 620);
  return { first: first!, second: second!, left, right };
}

test("two tables: paired by title, then by order; boxes at their anchors with the live numbers; hot areas reported", async ({
  page,
  feltwise,
}) => {
  const { first, second, left, right } = await twoTables(feltwise);
  const bridge = await openOverlay(page, feltwise, [left, right]);
  await expectTable(page, first, right);
  await expectTable(page, second, left);
  // The places of the six slots over the right window (900 × 620 at 960, 120; scale
  // 900 ÷ 953), worked out by hand from the six-seat anchors: centred on each anchor, the side
  // slots held 2 points inside the table's left and right edges.
  expect(first.max_seats).toBe(6);
  const kRightSlots = [
    [1310.8, 603.0],
    [962.0, 503.8],
    [962.0, 255.8],
    [1310.8, 156.6],
    [1659.7, 255.8],
    [1659.7, 503.8],
  ];
  for (const seat of first.seats) {
    const at = slot(first, seat);
    if (at === null) continue;
    const { left, top, scale } = await drawn(boxOf(page, first.table, seat.player));
    expect([left, top, scale]).toEqual([
      expect.closeTo(kRightSlots[at]![0]!, 0),
      expect.closeTo(kRightSlots[at]![1]!, 0),
      expect.closeTo(0.944, 2),
    ]);
  }
  const clear = await page.evaluate(() =>
    [document.documentElement, document.body, document.getElementById("app")!].map(
      (el) => getComputedStyle(el).backgroundColor,
    ),
  );
  expect(clear).toEqual(["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"]);
  // The control bar names the first matched table.
  await expect(page.locator(".hud-bar")).toContainText(first.table);
  await expectHotRectsDrawn(page, bridge);

  // Titles withheld: the first server table takes the leftmost window.
  const untitled = [left, right].map((b) => ({ ...b, title: "" }));
  await bridge.setBounds(untitled);
  await expectTable(page, first, untitled[0]!);
  await expectTable(page, second, untitled[1]!);
  await expectHotRectsDrawn(page, bridge);

  // Windows of two sizes: each table's boxes take the mode and scale of their own window.
  const wide = windowFor(second.table, 10, 70, 720, 520);
  const narrow = windowFor(first.table, 745, 140, 450, 330);
  await bridge.setBounds([wide, narrow]);
  await expectTable(page, second, wide);
  await expectTable(page, first, narrow);
  await paintTables(page, [wide, narrow]);
  await shoot(page, "overlay-two-tables");

  // Edit mode switched on by the app (as the main window's Settings page does): the banner
  // over the first matched table, the anchors of both tables, a resize handle on every box;
  // Escape leaves it and tells the app.
  await bridge.setInteraction({ edit: true });
  await expect(page.locator(".hud-banner")).toContainText(
    "Drag stat boxes to reposition. Click Done when finished.",
  );
  await expect(page.locator(".hud-bar")).toHaveCount(0);
  await expect(page.locator(".hud-anchor")).toHaveCount(
    anchorsFor(first.max_seats).length + anchorsFor(second.max_seats).length,
  );
  await expectTable(page, second, wide, { edit: true });
  await expectTable(page, first, narrow, { edit: true });
  await shoot(page, "overlay-two-tables-edit");
  await page.keyboard.press("Escape");
  await expect(page.locator(".hud-banner")).toHaveCount(0);
  await expect(page.locator(".hud-bar")).toBeVisible();
  expect(await bridge.flagsOf("set_overlay_interactive", "interactive")).toEqual([false]);

  // No window: nothing is drawn and nothing is hot.
  await bridge.setBounds([]);
  await expect(page.locator(".hud-box")).toHaveCount(0);
  await expect(page.locator(".hud-bar")).toHaveCount(0);
  await expect.poll(() => bridge.lastHotRects()).toEqual([]);
});

test("the reported pointer over a stat shows its tooltip; elsewhere none", async ({
  page,
  feltwise,
}) => {
  const { first, right } = await twoTables(feltwise);
  const bridge = await openOverlay(page, feltwise, [right]);
  await expectTable(page, first, right);
  const seat = first.seats.find((s) => slot(first, s) === 0)!; // bottom centre, far below 80
  const box = boxOf(page, first.table, seat.player);
  const tooltip = page.locator(".hud-tooltip");
  for (const [stat, name, value, description, healthy] of [
    ["vpip", "VPIP", fixed(seat.vpip, 0), "Voluntarily Put $ In Pot", "22-26% (6-max)"],
    ["af", "AF", fixed(seat.af, 1), "Aggression Factor — bets+raises ÷ calls", "2-4"],
  ] as const) {
    const at = (await box.locator(`[data-stat="${stat}"]`).boundingBox())!;
    await bridge.setInteraction({ mouse: [at.x + at.width / 2, at.y + at.height / 2] });
    await expect(tooltip).toContainText(`${name}: ${value}`);
    await expect(tooltip).toContainText(description);
    await expect(tooltip).toContainText(`Healthy: ${healthy}`);
    const tip = (await tooltip.boundingBox())!;
    expect(tip.x + tip.width / 2).toBeCloseTo(at.x + at.width / 2, 0);
    expect(tip.y + tip.height).toBeCloseTo(at.y - 8, 0);
  }
  // Off every stat, or no pointer: no tooltip.
  await bridge.setInteraction({ mouse: [5, kViewport.height - 5] });
  await expect(tooltip).toHaveCount(0);
  const vpip = (await box.locator('[data-stat="vpip"]').boundingBox())!;
  await bridge.setInteraction({ mouse: [vpip.x + 1, vpip.y + 1] });
  await expect(tooltip).toHaveCount(1);
  await bridge.setInteraction({ mouse: null });
  await expect(tooltip).toHaveCount(0);
});

test("edit mode: a dragged box keeps its offset and a resized one its scale after a reload", async ({
  page,
  feltwise,
}) => {
  const { first, right } = await twoTables(feltwise);
  const bridge = await openOverlay(page, feltwise, [right]);
  await expectTable(page, first, right);
  const [moved, resized] = first.seats.filter((s) => slot(first, s) !== null && !s.is_hero);

  await page.getByRole("button", { name: "✥ Move HUD" }).click();
  await expect(page.locator(".hud-banner")).toContainText(
    "Drag stat boxes to reposition. Click Done when finished.",
  );
  expect(await bridge.flagsOf("set_overlay_interactive", "interactive")).toEqual([true]);
  await expect(page.locator(".hud-anchor")).toHaveCount(anchorsFor(first.max_seats).length);

  await drag(page, boxOf(page, first.table, moved!.player), 30, 24);
  await expect
    .poll(() => stored(page, "hud-seat-offsets-v2"))
    .toEqual({
      [moved!.player]: { x: 30, y: 24 },
    });
  await drag(page, boxOf(page, first.table, resized!.player).locator(".hud-resize"), 50, 10);
  await expect.poll(() => stored(page, "hud-seat-scales")).toEqual({ [resized!.player]: 1.25 });
  const edited = {
    offsets: { [moved!.player]: { x: 30, y: 24 } },
    scales: { [resized!.player]: 1.25 },
  };
  await expectTable(page, first, right, { ...edited, edit: true });

  await page.getByRole("button", { name: "Done" }).click();
  await expect(page.locator(".hud-banner")).toHaveCount(0);
  await expect(page.locator(".hud-resize")).toHaveCount(0);
  expect(await bridge.flagsOf("set_overlay_interactive", "interactive")).toEqual([true, false]);

  await page.reload();
  await expectTable(page, first, right, edited);
  await expectHotRectsDrawn(page, bridge, 1);
});

test("the detail panel opens on a click, drags with the popover flag and closes", async ({
  page,
  feltwise,
}) => {
  const { first, right } = await twoTables(feltwise);
  const bridge = await openOverlay(page, feltwise, [right]);
  await expectTable(page, first, right);
  const seat = first.seats.find((s) => !s.is_hero && slot(first, s) !== null)!;
  await boxOf(page, first.table, seat.player).click();
  const panel = page.locator(".hud-panel");
  await expect(panel.locator(".hud-panel-name")).toHaveText(seat.player);
  // His eight figures, as the live answer has them.
  const figures = panel.locator(".hud-figure");
  await expect(figures.locator("dt")).toHaveText([
    "VPIP",
    "PFR",
    "3-Bet",
    "AF",
    "FvCB",
    "Stack",
    "Hands",
    "Session",
  ]);
  await expect(figures.locator("dd")).toHaveText([
    ...shownValues(seat, "full").map(([, value]) => value),
    seat.stack_bb ? `${fixed(seat.stack_bb, 0)}bb` : "—",
    String(seat.hands),
    String(seat.session_hands),
  ]);
  expect(await bridge.flagsOf("set_hud_panel_open", "open")).toEqual([true]);
  await expectHotRectsDrawn(page, bridge, 1);
  // Taller than one slice: reported as two.
  const size = (await panel.boundingBox())!;
  expect(size.height).toBeGreaterThan(300);
  expect(sorted((await bridge.lastHotRects()) ?? [])).toEqual(
    expect.arrayContaining(sorted(slices(size))),
  );

  // Dragged by its header: the overlay keeps the mouse while it moves.
  const start = (await panel.boundingBox())!;
  await page.mouse.move(start.x + 60, start.y + 12);
  await page.mouse.down();
  await page.mouse.move(start.x - 140, start.y + 52, { steps: 6 });
  await expect.poll(() => bridge.flagsOf("set_hud_popover_open", "open")).toEqual([true]);
  await page.mouse.up();
  await expect.poll(() => bridge.flagsOf("set_hud_popover_open", "open")).toEqual([true, false]);
  const clamp = (v: number, low: number, high: number) => Math.max(low, Math.min(v, high));
  const end = (await panel.boundingBox())!;
  expect(end.x).toBeCloseTo(clamp(start.x - 200, 10, kViewport.width - start.width - 10), 0);
  expect(end.y).toBeCloseTo(clamp(start.y + 40, 80, kViewport.height - start.height - 10), 0);
  await expectHotRectsDrawn(page, bridge, 1);

  await panel.locator("button.hud-panel-close").click();
  await expect(panel).toHaveCount(0);
  expect(await bridge.flagsOf("set_hud_panel_open", "open")).toEqual([true, false]);
  await boxOf(page, first.table, seat.player).click();
  await expect(panel).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(panel).toHaveCount(0);
  expect(await bridge.flagsOf("set_hud_panel_open", "open")).toEqual([true, false, true, false]);
});

test("an AI read from ✨ and a chat about him; the read and the note come back after a reload", async ({
  page,
  feltwise,
}) => {
  const provider = await FakeProvider.start();
  try {
    const { first, right } = await twoTables(feltwise, provider.env());
    const bridge = await openOverlay(page, feltwise, [right]);
    await expectTable(page, first, right);
    const seat = opponent(first, 50);
    const name = seat.player;
    const panel = page.locator(".hud-panel");

    provider.reply = "Loose caller who folds the turn too often; barrel him.";
    await boxOf(page, first.table, name).locator("button.hud-spark").click();
    await expect(panel).toContainText(name);
    await expect(panel).toContainText("✨ " + provider.reply);
    await expect.poll(() => stored(page, "hud-player-reads")).toEqual({ [name]: provider.reply });

    // The chat under the read: the input takes the overlay's focus while it has it.
    const input = panel.getByPlaceholder(`Ask about ${name}…`);
    const send = panel.getByRole("button", { name: "Send" });
    await expect(send).toBeDisabled();
    await input.focus();
    await expect.poll(() => bridge.flagsOf("set_overlay_accepts_focus", "accept")).toEqual([true]);
    provider.reply = "He calls flops wide, then gives up on the turn.";
    await input.fill("Does he float flops?");
    await input.press("Enter");
    await expect(panel).toContainText("Does he float flops?");
    await expect(panel).toContainText(provider.reply);
    await expect
      .poll(() => stored(page, "hud-player-chats"))
      .toEqual({
        [name]: [
          { role: "user", content: "Does he float flops?" },
          { role: "assistant", content: provider.reply },
        ],
      });
    await input.blur();
    await expect
      .poll(() => bridge.flagsOf("set_overlay_accepts_focus", "accept"))
      .toEqual([true, false]);

    // His note: typed with the overlay's focus, saved to the server.
    const note = panel.getByRole("textbox", { name: `Note on ${name}` });
    await note.focus();
    await expect
      .poll(() => bridge.flagsOf("set_overlay_accepts_focus", "accept"))
      .toEqual([true, false, true]);
    await note.fill("Overfolds turns; 3-bets light from the button.");
    await panel.getByRole("button", { name: /^Save/ }).click();
    await expect
      .poll(async () => (await feltwise.api(`/api/player/${encodeURIComponent(name)}/note`)).note)
      .toBe("Overfolds turns; 3-bets light from the button.");
    await note.blur();
    await expect
      .poll(() => bridge.flagsOf("set_overlay_accepts_focus", "accept"))
      .toEqual([true, false, true, false]);

    // After a reload the panel shows his stored read at once, without asking again, and his note.
    const asked: string[] = [];
    page.on("request", (r) => {
      if (r.url().includes("/summary")) asked.push(r.url());
    });
    const providerCalls = provider.requests.length;
    await page.reload();
    await boxOf(page, first.table, name).click();
    await expect(panel).toContainText("✨ Loose caller who folds the turn too often; barrel him.");
    await expect(panel.getByRole("textbox", { name: `Note on ${name}` })).toHaveValue(
      "Overfolds turns; 3-bets light from the button.",
    );
    await expectHotRectsDrawn(page, bridge, 1);
    expect(asked).toEqual([]);
    expect(provider.requests.length).toBe(providerCalls);
  } finally {
    await provider.stop();
  }
});

test("a read answered after the panel moved to another player is dropped", async ({
  page,
  feltwise,
}) => {
  const provider = await FakeProvider.start();
  try {
    const { first, right } = await twoTables(feltwise, provider.env());
    const bridge = await openOverlay(page, feltwise, [right]);
    await expectTable(page, first, right);
    const asked = opponent(first, 50);
    const other = first.seats.find(
      (s) => !s.is_hero && s.player !== asked.player && slot(first, s) !== null,
    )!;
    const panel = page.locator(".hud-panel");
    provider.reply = "Sticky calling station.";
    const hold = holdReplies(provider);

    await boxOf(page, first.table, asked.player).locator("button.hud-spark").click();
    await expect(panel).toContainText(`✨ Reading ${asked.player}'s game…`);
    await expect.poll(() => hold.held()).toBe(1);
    await boxOf(page, first.table, other.player).click();
    await expect(panel).toContainText(other.player);

    const answered = page.waitForResponse((r) => r.url().includes("/summary"));
    hold.release();
    await answered;
    await bridge.untilHotRectReports((await bridge.argsOf("set_hud_hot_rects")).length, 2);
    await expect(panel).toContainText(other.player);
    await expect(panel).not.toContainText("Sticky calling station.");
    expect(Object.keys((await stored(page, "hud-player-reads")) ?? {})).not.toContain(asked.player);
  } finally {
    await provider.stop();
  }
});

// The three table sizes of the screenshots, each fitting the smaller shot.
const kShotWindows: [BoxMode, number, number, number, number][] = [
  ["full", 40, 40, 800, 540],
  ["compact", 120, 70, 620, 430],
  ["ultra", 200, 110, 450, 320],
];

async function shootModes(page: Page, bridge: FakeBridge, table: LiveTable, name: string) {
  for (const [mode, x, y, width, height] of kShotWindows) {
    const bounds = windowFor(table.table, x, y, width, height);
    expect(tableMode(width)).toBe(mode);
    await bridge.setBounds([bounds]);
    await paintTables(page, [bounds]);
    await expectTable(page, table, bounds);
    await shoot(page, `overlay-${name}-${mode}`);
  }
}

test("screenshots: a six-max table in full, compact and ultra, and with a panel open", async ({
  page,
  feltwise,
}) => {
  const { first } = await twoTables(feltwise);
  const bridge = await openOverlay(page, feltwise, []);
  await shootModes(page, bridge, first, "6max");
  const [, x, y, width, height] = kShotWindows[0]!;
  const bounds = windowFor(first.table, x, y, width, height);
  await bridge.setBounds([bounds]);
  await paintTables(page, [bounds]);
  await expectTable(page, first, bounds);
  const seat = opponent(first, 0);
  const vpip = (await boxOf(page, first.table, seat.player)
    .locator('[data-stat="vpip"]')
    .boundingBox())!;
  await bridge.setInteraction({ mouse: [vpip.x + 2, vpip.y + 2] });
  await expect(page.locator(".hud-tooltip")).toBeVisible();
  await shoot(page, "overlay-6max-tooltip");
  await bridge.setInteraction({ mouse: null });
  await boxOf(page, first.table, seat.player).click();
  await expect(page.locator(".hud-panel")).toContainText(seat.player);
  await shoot(page, "overlay-6max-panel");
});

test("screenshots: a nine-max table of real hands in full, compact and ultra", async ({
  page,
  feltwise,
}) => {
  const live = await startLive(feltwise, { file: kNineMaxFile }, 1);
  const table = live.tables[0] as LiveTable;
  expect(table.max_seats).toBe(9);
  const bridge = await openOverlay(page, feltwise, []);
  await shootModes(page, bridge, table, "9max");
});

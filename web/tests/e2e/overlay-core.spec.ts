// The HUD overlay page in the browser, against the real server fed live hands through a
// watched folder, with the desktop app played by a fake command bridge: boxes over the two
// matched tables with the live endpoint's numbers, the tooltip from the reported pointer, the
// detail panel, edit mode, and the hot rectangles the page reports.
import { appendFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { fixed } from "../../src/lib/format";
import { expect, generateHands, shoot, test, type FeltwiseServer } from "./feltwise";

interface FakeState {
  interaction: { edit: boolean; popover: boolean; hot: boolean; mouse: [number, number] | null };
  windows: { x: number; y: number; width: number; height: number; title: string }[];
  sent: { cmd: string; args: Record<string, unknown> }[];
}

// The desktop app's command bridge: answers the two read commands from window.__fakeApp and
// records every other command.
function fakeApp(): void {
  const state: FakeState = {
    interaction: { edit: false, popover: false, hot: false, mouse: null },
    windows: [],
    sent: [],
  };
  (window as unknown as { __fakeApp: FakeState }).__fakeApp = state;
  (window as unknown as { webkit: unknown }).webkit = {
    messageHandlers: {
      feltwise: {
        postMessage(message: { cmd: string; args: Record<string, unknown> }) {
          if (message.cmd === "get_hud_interaction")
            return Promise.resolve(JSON.stringify(state.interaction));
          if (message.cmd === "get_all_table_bounds")
            return Promise.resolve(JSON.stringify(state.windows));
          state.sent.push(message);
          return Promise.resolve("null");
        },
      },
    },
  };
}

async function setApp(page: Page, change: Partial<FakeState>): Promise<void> {
  await page.evaluate((c) => {
    Object.assign((window as unknown as { __fakeApp: FakeState }).__fakeApp, c);
  }, change);
}

async function sent(page: Page): Promise<FakeState["sent"]> {
  return page.evaluate(() => (window as unknown as { __fakeApp: FakeState }).__fakeApp.sent);
}

// Felt-green stand-ins for the poker tables under the transparent overlay, for the
// screenshots.
async function drawTables(page: Page, windows: FakeState["windows"]): Promise<void> {
  await page.evaluate((list) => {
    document.body.style.background = "#1b1f24";
    for (const w of list) {
      const felt = document.createElement("div");
      Object.assign(felt.style, {
        position: "fixed",
        left: `${w.x}px`,
        top: `${w.y}px`,
        width: `${w.width}px`,
        height: `${w.height}px`,
        background: "radial-gradient(ellipse at center, #1f6b3a 0%, #0e3b20 70%)",
        borderRadius: "40px",
        zIndex: "-1",
      });
      document.body.appendChild(felt);
    }
  }, windows);
}

async function watch(feltwise: FeltwiseServer, folder: string): Promise<void> {
  await feltwise.api("/api/sync/folder", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ value: folder }),
  });
}

test("boxes over two matched tables, tooltip, panel and edit mode", async ({ page, feltwise }) => {
  const folder = mkdtempSync(join(tmpdir(), "feltwise-overlay-"));
  const gen = mkdtempSync(join(tmpdir(), "feltwise-overlay-gen-"));
  try {
    feltwise.importHands(3, 300);
    await feltwise.start();
    await feltwise.completeOnboarding();
    await watch(feltwise, folder);
    generateHands(gen, 11, 80);
    for (const name of readdirSync(gen)) {
      appendFileSync(join(folder, name), readFileSync(join(gen, name)));
    }
    let live: any;
    await expect
      .poll(async () => {
        live = await feltwise.api("/api/hud/live");
        return live.active && live.tables.length;
      })
      .toBe(2);
    const [first, second] = live.tables;
    const windows = [
      { x: 10, y: 70, width: 720, height: 520, title: `${second.table} - 6-Max NL Hold'em` },
      { x: 745, y: 140, width: 450, height: 330, title: `${first.table} - 6-Max NL Hold'em` },
    ];

    await page.addInitScript(fakeApp);
    await page.goto(feltwise.url + "/hud-overlay.html");
    await setApp(page, { windows });
    await drawTables(page, windows);

    const boxes = page.locator(".hud-box");
    await expect(boxes.first()).toBeVisible();
    live = await feltwise.api("/api/hud/live");
    for (const [table, mode] of [
      [second, "full"],
      [first, "ultra"],
    ]) {
      const seated = table.seats.filter((s: any) => s.is_hero || (table.hero_seat && s.seat_no));
      const own = page.locator(`.hud-box[data-table="${table.table}"]`);
      await expect(own).toHaveCount(seated.length);
      for (const seat of seated) {
        const box = own.and(page.locator(`[data-player="${seat.player}"]`));
        await expect(box).toHaveAttribute("data-mode", mode);
        await expect(box.locator('[data-stat="vpip"]')).toHaveAttribute(
          "data-value",
          fixed(seat.vpip, 0),
        );
        await expect(box.locator(".hud-sample")).toHaveText(`${seat.hands}·${seat.session_hands}`);
      }
    }
    // The bar sits over the first server table's window.
    await expect(page.locator(".hud-bar")).toContainText(first.table);
    await shoot(page, "overlay-core-boxes");

    // The pointer over a stat: its tooltip, until the pointer leaves.
    const stat = page.locator('.hud-box[data-mode="full"] [data-stat="vpip"]').first();
    const r = (await stat.boundingBox())!;
    await setApp(page, {
      interaction: { edit: false, popover: false, hot: true, mouse: [r.x + 2, r.y + 2] },
    });
    const tooltip = page.locator(".hud-tooltip");
    await expect(tooltip).toContainText("VPIP: ");
    await expect(tooltip).toContainText("Voluntarily Put $ In Pot");
    await expect(tooltip).toContainText("Healthy: 22-26% (6-max)");
    await shoot(page, "overlay-core-tooltip");
    await setApp(page, {
      interaction: { edit: false, popover: false, hot: false, mouse: [2, 2] },
    });
    await expect(tooltip).toHaveCount(0);

    // A click on an opponent's box opens his panel.
    const opponent = page.locator('.hud-box[data-mode="full"]:not(.hero)').first();
    const name = (await opponent.getAttribute("data-player"))!;
    await opponent.locator(".hud-name").click();
    const panel = page.locator(".hud-panel");
    await expect(panel.locator(".hud-panel-name")).toHaveText(name);
    await expect(panel.locator(".hud-figure")).toHaveCount(8);
    await expect
      .poll(async () => (await sent(page)).some((m) => m.cmd === "set_hud_panel_open"))
      .toBe(true);
    // The panel is reported in slices of at most 300 points.
    await expect
      .poll(async () => {
        const hot = (await sent(page)).filter((m) => m.cmd === "set_hud_hot_rects").pop();
        return (hot?.args.rects as number[][]).some((rect) => rect[3] === 130);
      })
      .toBe(true);
    await shoot(page, "overlay-core-panel");
    await page.keyboard.press("Escape");
    await expect(panel).toHaveCount(0);

    // Edit mode from the app: banner, anchors and resize handles.
    await setApp(page, { interaction: { edit: true, popover: false, hot: false, mouse: null } });
    await expect(page.locator(".hud-banner")).toContainText(
      "Drag stat boxes to reposition. Click Done when finished.",
    );
    await expect(page.locator(".hud-anchor")).toHaveCount(12);
    await expect(page.locator(".hud-resize").first()).toBeVisible();
    await shoot(page, "overlay-core-edit");
  } finally {
    rmSync(folder, { recursive: true, force: true });
    rmSync(gen, { recursive: true, force: true });
  }
});

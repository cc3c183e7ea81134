// The HUD tab against the real server: not connected without a hand-history folder, looking
// for tables with a watched folder that holds no hands, and the live table of a watched file
// that generated hands are appended to, each row as the live endpoint answers it.
import { appendFileSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { fixed } from "../../src/lib/format";
import { playerType } from "../../src/lib/playerType";
import { expect, generateHands, shoot, test, type FeltwiseServer } from "./feltwise";

async function openHud(page: Page, feltwise: FeltwiseServer): Promise<void> {
  feltwise.importHands(1, 200);
  await feltwise.start();
  await feltwise.completeOnboarding();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "HUD" }).click();
}

async function watch(feltwise: FeltwiseServer, folder: string): Promise<void> {
  const answer = await feltwise.api("/api/sync/folder", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ value: folder }),
  });
  expect(answer.active).toBe(true);
}

// The hand texts of one generated table (hero "Hero"), in the order they were played.
function tableHands(seed: number, hands: number): string[] {
  const out = mkdtempSync(join(tmpdir(), "feltwise-hud-gen-"));
  try {
    generateHands(out, seed, hands);
    const file = readdirSync(out).sort()[0]!;
    return readFileSync(join(out, file), "utf8")
      .replace(/^\uFEFF/, "")
      .split(/(?=^PokerStars Hand #)/m)
      .filter((text) => text.startsWith("PokerStars Hand #"));
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

test("without a hand-history folder the HUD is not connected", async ({ page, feltwise }) => {
  await openHud(page, feltwise);
  expect((await feltwise.api("/api/hud/live")).reason).toBe("no hand-history path configured");
  await expect(page.getByRole("heading", { name: "Live HUD not connected" })).toBeVisible();
  await expect(
    page.getByText(
      "Set your hand-history folder in Settings → Hand Sync to light up the live HUD.",
    ),
  ).toBeVisible();
  await expect(page.locator(".content [aria-busy='true']")).toHaveCount(0);
  await shoot(page, "hud-not-connected");
});

test("a watched folder: looking for tables, then the live table as hands arrive", async ({
  page,
  feltwise,
}) => {
  const folder = mkdtempSync(join(tmpdir(), "feltwise-hud-live-"));
  try {
    await openHud(page, feltwise);
    await watch(feltwise, folder);
    const looking = page.getByRole("heading", { name: "Looking for active tables…" });
    await expect(looking).toBeVisible();
    await expect(page.locator(".empty-pulse")).toBeVisible();
    await shoot(page, "hud-looking");

    // The poker client writes hands into the folder: the table lights up.
    const hands = tableHands(9, 30);
    const file = join(folder, "HH live table.txt");
    appendFileSync(file, "\uFEFF" + hands.slice(0, 12).join(""));
    const seatCells = page.locator("table.hud-table tbody tr td:first-child");
    await expect(seatCells.first()).toBeVisible();
    let live = await feltwise.api("/api/hud/live");
    expect(live.active).toBe(true);
    await expect(page.getByRole("heading", { name: /Live HUD/ })).toContainText(
      `${live.table} · updated `,
    );
    await expectRows(page, live);
    await expect(
      page.getByText(
        "This is the live HUD engine. The Feltwise desktop app draws these same numbers over your tables.",
      ),
    ).toBeVisible();
    await shoot(page, "hud-live");

    // More hands: the next polls count them.
    const heroBefore = live.seats.find((s: any) => s.is_hero).hands;
    appendFileSync(file, hands.slice(12).join(""));
    await expect
      .poll(async () => {
        live = await feltwise.api("/api/hud/live");
        return live.seats.find((s: any) => s.is_hero).hands;
      })
      .toBeGreaterThan(heroBefore);
    await expectRows(page, live);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

// The live table shows the answer's seats: name (with " (you)" and the tilt mark), the
// figures as sent ("–" for a share without a chance yet), the type badge for everyone but the hero, and the hero's row highlighted.
async function expectRows(page: Page, live: any): Promise<void> {
  const rows = page.locator("table.hud-table tbody tr");
  await expect(rows).toHaveCount(live.seats.length);
  for (const [i, seat] of live.seats.entries()) {
    const row = rows.nth(i);
    const name = (seat.tilting ? "▲ " : "") + seat.player + (seat.is_hero ? " (you)" : "");
    await expect(row.locator("td")).toHaveText([
      name,
      String(seat.hands),
      fixed(seat.vpip, 1),
      fixed(seat.pfr, 1),
      seat.three_bet_opp === 0 ? "–" : fixed(seat.three_bet, 1),
      seat.cbet_opp === 0 ? "–" : fixed(seat.cbet, 1),
      fixed(seat.af, 2),
      seat.is_hero ? "" : playerType(seat.vpip, seat.pfr, seat.af).label,
    ]);
    if (seat.tilting)
      await expect(row.locator(".hud-tilt")).toHaveAttribute("title", seat.tilt_reasons.join("; "));
    await expect(row).toHaveClass(seat.is_hero ? /\bhero\b/ : /^hud-row( tilting)?$/);
  }
}

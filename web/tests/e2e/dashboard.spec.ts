// The Dashboard and Players pages against the real server: the cards show the server's
// figures, filters change the requests, the opponents table sorts, the hand replayer steps,
// stat labels explain themselves, the player dialog opens and closes by keyboard, and the Coach
// tab shows a waiting debrief.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page, Request } from "@playwright/test";
import { countText, fixed } from "../../src/lib/format";
import { expect, generateHands, shoot, test, type FeltwiseServer } from "./feltwise";

// Figures are rounded half to even, as the server's are (fixed is unit-tested on its own).
const f1 = (value: number) => fixed(value, 1);
const kUsd = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD" });

async function openDashboard(page: Page, feltwise: FeltwiseServer, hands = 400): Promise<any> {
  feltwise.importHands(1, hands);
  await feltwise.start();
  await feltwise.completeOnboarding();
  const summary = await feltwise.api("/api/summary");
  await page.goto(feltwise.url + "/");
  await expect(page.getByTestId("header-who")).toHaveText(
    `${summary.player} · ${summary.hands} hands`,
  );
  return summary;
}

// The local calendar date `days` days ago as YYYY-MM-DD (the test and the browser share the
// machine's time zone).
function localDaysAgo(days: number): string {
  const now = new Date();
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() - days);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}`;
}

const card = (page: Page, label: string) => page.getByTestId(`card-${label}`);

test("the stat cards show the summary's figures", async ({ page, feltwise }) => {
  const s = await openDashboard(page, feltwise);
  await expect(card(page, "Net Won")).toContainText(kUsd.format(s.net_cents / 100));
  await expect(card(page, "Net Won")).toContainText(`${f1(s.bb_100)} bb/100`);
  const percentages: Array<[string, number]> = [
    ["VPIP", s.vpip_pct],
    ["PFR", s.pfr_pct],
    ["3-Bet", s.three_bet_pct],
    ["C-Bet", s.cbet_flop_pct],
    ["WTSD", s.wtsd_pct],
    ["W$SD", s.wsd_pct],
    ["WWSF", s.wwsf_pct],
    ["F3B", s.fold_to_3bet_pct],
  ];
  for (const [label, value] of percentages) {
    await expect(card(page, label)).toContainText(`${f1(value)}%`);
  }
  // Each percentage names the sample it was made from.
  const samples: Array<[string, number, number]> = [
    ["VPIP", s.vpip_n, s.hands],
    ["3-Bet", s.three_bet_n, s.three_bet_opp],
    ["WTSD", s.showdown_n, s.saw_flop_n],
    ["W$SD", s.won_showdown_n, s.showdown_n],
    ["F3B", s.fold_3bet_n, s.fold_3bet_opp],
  ];
  for (const [label, made, opp] of samples) {
    await expect(card(page, label).locator(".card-sub")).toHaveText(countText(made, opp));
  }
  await expect(card(page, "AF")).toContainText(fixed(s.aggression_factor, 2));
  // The situational cards show only with opportunities.
  const optional: Array<[string, number, number]> = [
    ["Cold Call", s.cold_call_pct, s.cold_call_opp],
    ["Call 2B", s.call_2bet_pct, s.call_2bet_opp],
    ["Sqz", s.squeeze_pct, s.squeeze_opp],
    ["Cold 4B", s.cold_4bet_pct, s.cold_4bet_opp],
  ];
  for (const [label, value, opportunities] of optional) {
    if (opportunities > 0) await expect(card(page, label)).toContainText(`${f1(value)}%`);
    else await expect(card(page, label)).toHaveCount(0);
  }
  await expect(card(page, "Rake Paid")).toContainText(kUsd.format(s.total_rake_cents / 100));
  await expect(card(page, "Rake Paid")).toContainText(`${fixed(s.rake_per_hand_cents, 2)}¢/hand`);
  await expect(page.getByRole("heading", { name: "Winnings (bb)" })).toBeVisible();
  await expect(page.locator(".chart canvas")).toBeVisible();
  await expect(page.getByTestId("streak")).toContainText("day streak");
  await expect(page.getByRole("heading", { name: "Biggest pots" })).toBeVisible();
  await shoot(page, "dashboard-full");
});

test("the Coach tab shows when a session debrief is waiting", async ({ page, feltwise }) => {
  await openDashboard(page, feltwise);
  const dot = page.getByRole("tab", { name: /Coach/ }).locator(".tab-dot");
  await expect(dot).toHaveCount(0);
  // Hands uploaded to the server are reviewed there: their session waits for its debrief.
  const folder = mkdtempSync(join(tmpdir(), "feltwise-debrief-"));
  generateHands(folder, 31, 120);
  const form = new FormData();
  for (const name of readdirSync(folder))
    form.append("files", new Blob([readFileSync(join(folder, name))]), name);
  expect((await fetch(`${feltwise.url}/api/import`, { method: "POST", body: form })).ok).toBe(true);
  expect((await (await fetch(`${feltwise.url}/api/review/pending`)).json()).pending).toBe(true);
  await page.reload();
  await expect(dot).toHaveAttribute("title", "New session debrief ready");
  rmSync(folder, { recursive: true, force: true });
  await expect(card(page, "VPIP")).toBeVisible();
  await shoot(page, "dashboard-debrief-waiting");
});

test("a filter reloads summary and winnings with its query, not the opponents", async ({
  page,
  feltwise,
}) => {
  await openDashboard(page, feltwise);
  const seen: string[] = [];
  page.on("request", (r: Request) => {
    if (r.url().includes("/api/")) seen.push(new URL(r.url()).pathname + new URL(r.url()).search);
  });
  const filters = page.getByRole("group", { name: "Filters" });
  const query = `?positions=BTN,SB&date_from=${localDaysAgo(7)}`;
  await filters.getByRole("button", { name: "BTN", exact: true }).click();
  await filters.getByRole("button", { name: "SB", exact: true }).click();
  const summaryAsked = page.waitForRequest((r) => r.url().endsWith("/api/summary" + query));
  const winningsAsked = page.waitForRequest((r) => r.url().includes("/api/winnings" + query));
  await filters.getByRole("button", { name: "7d", exact: true }).click();
  await summaryAsked;
  const winnings = new URL((await winningsAsked).url());
  // The chart asks for about two points per pixel of its width.
  const chartWidth = await page.locator(".chart").evaluate((e) => e.clientWidth);
  expect(Number(winnings.searchParams.get("max_points"))).toBe(Math.round(2 * chartWidth));
  expect(
    seen
      .filter((p) => p.startsWith("/api/opponents"))
      .every((p) => p === "/api/opponents?min_hands=15"),
  ).toBe(true);

  const filtered = await feltwise.api("/api/summary" + query);
  await expect(page.getByTestId("filter-count")).toHaveText(`${filtered.hands} hands`);
  await expect(filters.getByRole("button", { name: "clear ✕" })).toBeVisible();
  // A filter that leaves no hands says so where the chart would be.
  await expect(page.getByText("No hands match these filters.")).toHaveCount(
    filtered.hands > 0 ? 0 : 1,
  );
  await shoot(page, "dashboard-filtered");

  const cleared = page.waitForRequest((r) =>
    r.url().endsWith(`/api/summary?date_from=${localDaysAgo(7)}`),
  );
  await filters.getByRole("button", { name: "clear ✕" }).click();
  await cleared;
  await expect(filters.getByRole("button", { name: "clear ✕" })).toHaveCount(0);
});

test("the opponents table sorts by header and opens a player", async ({ page, feltwise }) => {
  await openDashboard(page, feltwise);
  const opponents: any[] = await feltwise.api("/api/opponents?min_hands=15");
  await page.getByRole("tab", { name: "Players" }).click();
  await expect(
    page.getByRole("heading", { name: `Opponents (${opponents.length})` }),
  ).toBeVisible();
  const vpipCells = page.locator("table.opponents tbody tr td:nth-child(3)");
  const vpip = opponents.map((o) => o.vpip_pct as number);
  const header = page.getByRole("button", { name: "VPIP", exact: true });

  await header.click();
  await expect(page.getByRole("columnheader", { name: "VPIP" })).toHaveAttribute(
    "aria-sort",
    "descending",
  );
  await expect(vpipCells).toHaveText([...vpip].sort((a, b) => b - a).map(f1));
  await shoot(page, "players-sorted");
  await header.click();
  await expect(page.getByRole("columnheader", { name: "VPIP" })).toHaveAttribute(
    "aria-sort",
    "ascending",
  );
  await expect(vpipCells).toHaveText([...vpip].sort((a, b) => a - b).map(f1));

  // A row opens the player's dialog by keyboard; Escape leaves it open, the close button
  // closes it and the row has the focus again.
  const row = page.locator("table.opponents tbody tr").first();
  const name = (await row.locator("td").first().textContent()) ?? "";
  await row.focus();
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("dialog", { name });
  await expect(dialog).toBeVisible();
  await shoot(page, "player-dialog");
  await page.keyboard.press("Escape");
  await expect(dialog).toBeVisible();
  await dialog.getByRole("button", { name: "Close" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(row).toBeFocused();
  // And by click; the close button closes it.
  await row.click();
  await page.getByRole("dialog", { name }).getByRole("button", { name: "Close" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
});

test("the replayer steps with the keys and the buttons", async ({ page, feltwise }) => {
  await openDashboard(page, feltwise);
  const pots = await feltwise.api("/api/pots/biggest?limit=5");
  const top = pots.won[0];
  const hand = await feltwise.api(`/api/hand/${top.hand_id}`);
  const steps = hand.streets.reduce((n: number, s: any) => n + 1 + s.actions.length, 0) + 1;
  const first = hand.streets[0].actions[0];

  const row = page.locator(`.pot-row[data-hand="${top.hand_id}"]`);
  await expect(row).toHaveAttribute("title", "Open in replayer");
  await row.click();
  const dialog = page.getByRole("dialog", { name: `Hand #${top.hand_id}` });
  const counter = dialog.getByTestId("replay-counter");
  const line = dialog.getByTestId("replay-line");
  await expect(counter).toHaveText(`1 / ${steps}`);
  await expect(line).toHaveText(hand.streets[0].street.toUpperCase());
  await expect(dialog.locator(".replay-place")).toHaveText(["·", "·", "·", "·", "·"]);
  await expect(dialog.getByRole("button", { name: "← Prev" })).toBeDisabled();

  await page.keyboard.press("ArrowRight");
  await expect(counter).toHaveText(`2 / ${steps}`);
  await expect(line).toContainText(first.player);
  await page.keyboard.press("ArrowLeft");
  await expect(counter).toHaveText(`1 / ${steps}`);
  await dialog.getByRole("button", { name: "Next →" }).click();
  await expect(counter).toHaveText(`2 / ${steps}`);
  await shoot(page, "replayer");
  await dialog.getByRole("button", { name: "← Prev" }).click();
  await expect(counter).toHaveText(`1 / ${steps}`);

  for (let i = 1; i < steps; i++) await page.keyboard.press("ArrowRight");
  await expect(counter).toHaveText(`${steps} / ${steps}`);
  await expect(line).toContainText("SHOWDOWN / END");
  await expect(dialog.locator(".replay-place")).toHaveText(hand.board);
  await expect(dialog.getByRole("button", { name: "Next →" })).toBeDisabled();
  await page.keyboard.press("ArrowRight");
  await expect(counter).toHaveText(`${steps} / ${steps}`);
  await shoot(page, "replayer-end");

  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(row).toBeFocused();
});

test("stat labels show their glossary tip on hover and focus", async ({ page, feltwise }) => {
  const glossaryRequests: string[] = [];
  page.on("request", (r) => {
    if (r.url().endsWith("/api/glossary")) glossaryRequests.push(r.url());
  });
  await openDashboard(page, feltwise, 200);
  const glossary: any[] = await feltwise.api("/api/glossary");
  const named = (key: string) => glossary.find((e) => e.key === key);

  await card(page, "VPIP").getByText("VPIP", { exact: true }).hover();
  const tip = page.getByRole("tooltip");
  await expect(tip).toContainText(named("vpip").name);
  await expect(tip).toContainText("✓ " + named("vpip").healthy);
  await page.mouse.move(0, 0);
  await expect(tip).toHaveCount(0);
  // Focus shows it too (and keeps it through the screenshots' resizing).
  await card(page, "WWSF").getByText("WWSF", { exact: true }).focus();
  await expect(tip).toContainText(named("wwsf").name);
  await shoot(page, "tip");
  await page.keyboard.press("Tab");
  await expect(tip).not.toContainText(named("wwsf").name);

  await page.getByRole("tab", { name: "Players" }).click();
  await page.getByRole("button", { name: "3Bet", exact: true }).focus();
  await expect(page.getByRole("tooltip")).toContainText(named("three_bet").name);
  // The tip stays inside the viewport.
  const box = await page.getByRole("tooltip").boundingBox();
  expect(box!.x).toBeGreaterThanOrEqual(8);
  expect(box!.x + box!.width).toBeLessThanOrEqual(1200 - 8);
  // One glossary fetch for the whole page load.
  expect(glossaryRequests).toHaveLength(1);
});

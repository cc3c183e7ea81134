// The hand replayer and the Dashboard's biggest pots over real six-card Omaha hands: the cards
// fit their column, and a hand stepped through shows the pot and stacks its actions make, the
// folded seats dimmed and every shown hand face up at the end.
import { readdirSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "@playwright/test";
import { money } from "../../src/lib/format";
import { corpusDir, expect, shoot, test, uploadHands, type FeltwiseServer } from "./feltwise";

async function openOmahaDashboard(page: Page, feltwise: FeltwiseServer): Promise<void> {
  const folder = join(corpusDir(), "pokerstars", "Flop");
  const files = readdirSync(folder)
    .filter((name) => name.startsWith("6-Card-PLO"))
    .map((name) => join(folder, name));
  expect(files.length).toBeGreaterThan(1);
  await feltwise.start();
  await feltwise.completeOnboarding();
  await uploadHands(feltwise, files);
  const summary = await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await expect(page.getByTestId("header-who")).toHaveText(
    `${summary.player} · ${summary.hands} hands`,
  );
  await expect(page.locator(".pot-row").first()).toBeVisible();
}

// The boxes of `locator`'s parts named by `selectors`, in that order.
async function boxes(locator: Locator, selectors: string[]) {
  return Promise.all(selectors.map(async (s) => (await locator.locator(s).boundingBox())!));
}

test("six-card hands fit the biggest pots' card column", async ({ page, feltwise }) => {
  await openOmahaDashboard(page, feltwise);
  const rows = page.locator(".pot-row");
  await expect(rows.locator(".card-text").first()).toBeVisible();
  const sixes = await rows.evaluateAll(
    (all) => all.filter((row) => row.querySelectorAll(".card-text").length === 6).length,
  );
  expect(sixes).toBeGreaterThan(0);
  for (const size of [
    { width: 1280, height: 800 },
    { width: 900, height: 600 },
  ]) {
    await page.setViewportSize(size);
    for (const row of await rows.all()) {
      const [cards, net, meta] = await boxes(row, [".cards-text", ".pot-net", ".pot-meta"]);
      const rowBox = (await row.boundingBox())!;
      expect(cards.x + cards.width).toBeLessThanOrEqual(net.x);
      expect(net.x + net.width).toBeLessThanOrEqual(meta.x);
      expect(meta.x + meta.width).toBeLessThanOrEqual(rowBox.x + rowBox.width + 0.5);
      expect(cards.height).toBeLessThan(2 * net.height); // one line of cards
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await shoot(page, "dashboard-omaha-pots");
});

// Cents from a shown dollar amount ("$1,234.56", "-$0.50").
const cents = (text: string) => Math.round(Number(text.replace(/[^0-9.-]/g, "")) * 100);

test("a hand stepped through shows the pot and stacks of its actions", async ({
  page,
  feltwise,
}) => {
  await openOmahaDashboard(page, feltwise);
  const ids = await page
    .locator(".pot-row")
    .evaluateAll((all) => all.map((row) => row.getAttribute("data-hand")!));
  const hands = await Promise.all(ids.map((id) => feltwise.api(`/api/hand/${id}`)));
  // The showdown with the most actions and more than one hand shown.
  const hand = hands
    .filter((h) => Object.keys(h.shown_cards).length > 1)
    .sort(
      (a, b) =>
        b.streets.flatMap((s: any) => s.actions).length -
        a.streets.flatMap((s: any) => s.actions).length,
    )[0];
  expect(hand).toBeDefined();

  await page.locator(`.pot-row[data-hand="${hand.hand_id}"]`).click();
  const dialog = page.getByRole("dialog", { name: `Hand #${hand.hand_id}` });
  const pot = dialog.getByTestId("replay-pot");
  const seat = (player: string) =>
    dialog.locator(`[data-testid="replay-seat"][data-player="${player}"]`);
  const stacks = async () => {
    const out: Record<string, number> = {};
    for (const s of hand.seats)
      out[s.player] = cents((await seat(s.player).getByTestId("replay-stack").textContent())!);
    return out;
  };
  const potNow = async () => cents((await pot.textContent())!);

  const blinds = hand.seats.reduce((sum: number, s: any) => sum + s.posted_cents, 0);
  await expect(pot).toHaveText("Pot " + money(blinds));
  let before = await stacks();
  for (const s of hand.seats) expect(before[s.player]).toBe(s.stack_cents - s.posted_cents);
  let potBefore = blinds;
  const folded = new Set<string>();
  let step = 1;
  for (const street of hand.streets) {
    if (step > 1) {
      await page.keyboard.press("ArrowRight");
      step++;
      await expect(dialog.getByTestId("replay-line")).toHaveText(street.street.toUpperCase());
      // An uncalled part of the street's last bet has gone back; stacks and pot move together.
      const after = await stacks();
      const returned = Object.keys(after).reduce((n, p) => n + after[p]! - before[p]!, 0);
      expect(potBefore - (await potNow())).toBe(returned);
      before = after;
      potBefore = await potNow();
    }
    for (const action of street.actions) {
      await page.keyboard.press("ArrowRight");
      step++;
      await expect(dialog.getByTestId("replay-counter")).toContainText(`${step} /`);
      const after = await stacks();
      const paid = before[action.player]! - after[action.player]!;
      if (action.type === "call" || action.type === "bet") expect(paid).toBe(action.amount_cents);
      else if (action.type === "raise") expect(paid).toBeGreaterThan(0);
      else expect(paid).toBe(0);
      expect((await potNow()) - potBefore).toBe(paid);
      for (const other of Object.keys(after))
        if (other !== action.player) expect(after[other]).toBe(before[other]);
      if (action.type === "fold") folded.add(action.player);
      for (const s of hand.seats)
        await expect(seat(s.player)).toHaveClass(
          folded.has(s.player) ? /\bfolded\b/ : /^(?!.*\bfolded\b)/,
        );
      before = after;
      potBefore = await potNow();
      if (step === 4) await shoot(page, "replayer-omaha");
    }
  }

  await page.keyboard.press("ArrowRight");
  await expect(dialog.getByTestId("replay-line")).toContainText("SHOWDOWN / END");
  // The winners take the pot less the rake; every shown hand is face up.
  const end = await stacks();
  for (const s of hand.seats)
    expect(end[s.player]! - before[s.player]!).toBe(hand.collected_cents[s.player] ?? 0);
  for (const [player, cards] of Object.entries(hand.shown_cards) as [string, string[]][])
    await expect(seat(player).getByTestId("replay-hole").locator("span")).toHaveText(cards);
  for (const s of hand.seats.filter((s: any) => !(s.player in hand.shown_cards)))
    await expect(seat(s.player).getByTestId("replay-hole")).toHaveCount(
      s.player === hand.hero ? 1 : 0,
    );
  await shoot(page, "replayer-omaha-showdown");
});

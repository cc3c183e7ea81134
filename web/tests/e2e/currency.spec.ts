// Money in the currency the hands were played in, against the real server: a player of one
// currency sees its sign on the cards and in the replayer and is offered no currency choice; a
// player of two sees every hand with each currency's sum side by side under "All", and a
// currency chip restricts every figure to that currency's hands.
import type { Page } from "@playwright/test";
import { fixed } from "../../src/lib/format";
import { expect, shoot, test, type FeltwiseServer } from "./feltwise";

// The amount of `cents` in US notation with the sign of `currency` ("-€1,234.56").
const format = (cents: number, currency: string) =>
  new Intl.NumberFormat("en-US", { style: "currency", currency }).format(cents / 100);

const card = (page: Page, label: string) => page.getByTestId(`card-${label}`);
const value = (page: Page, label: string) => card(page, label).locator(".card-value");

// The text of money given per currency ({"USD": 97537, "EUR": 12147} → "$975.37 · €121.47").
const sideBySide = (byCurrency: Record<string, number>) =>
  Object.entries(byCurrency)
    .map(([currency, cents]) => format(cents, currency))
    .join(" · ");

// Expects the percentage cards and AF to show the figures of `summary`.
async function expectRates(page: Page, summary: any): Promise<void> {
  const rates: Array<[string, number]> = [
    ["VPIP", summary.vpip_pct],
    ["PFR", summary.pfr_pct],
    ["3-Bet", summary.three_bet_pct],
    ["C-Bet", summary.cbet_flop_pct],
    ["WTSD", summary.wtsd_pct],
    ["W$SD", summary.wsd_pct],
  ];
  for (const [label, value] of rates) {
    await expect(card(page, label)).toContainText(`${fixed(value, 1)}%`);
  }
  await expect(card(page, "AF")).toContainText(fixed(summary.aggression_factor, 2));
  await expect(card(page, "Net Won")).toContainText(`${fixed(summary.bb_100, 1)} bb/100`);
}

// Imports each [seed, hands, currency], starts the server with onboarding done and opens the
// Dashboard once its figures are there; answers the server's default summary.
async function openWith(
  page: Page,
  feltwise: FeltwiseServer,
  imports: Array<[number, number, string]>,
): Promise<any> {
  for (const [seed, hands, currency] of imports) feltwise.importHands(seed, hands, currency);
  await feltwise.start();
  await feltwise.completeOnboarding();
  const summary = await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await expect(page.getByTestId("header-who")).toHaveText(
    `${summary.player} · ${summary.hands} hands`,
  );
  return summary;
}

for (const [currency, sign] of [
  ["USD", "$"],
  ["EUR", "€"],
]) {
  test(`a ${currency} player sees ${sign} and no currency choice`, async ({ page, feltwise }) => {
    const summary = await openWith(page, feltwise, [[3, 200, currency!]]);
    expect(summary.currency).toBe(currency);
    await expect(card(page, "Net Won")).toContainText(format(summary.net_cents, currency!));
    await expect(card(page, "Rake Paid")).toContainText(
      format(summary.total_rake_cents, currency!),
    );
    await expect(page.getByRole("group", { name: "Currency" })).toHaveCount(0);
    await shoot(page, `currency-${currency!.toLowerCase()}`);

    // The replayer shows the hand's stacks in its own currency.
    const pots = await feltwise.api("/api/pots/biggest?limit=5");
    const top = pots.won[0] ?? pots.lost[0];
    const hand = await feltwise.api(`/api/hand/${top.hand_id}`);
    await page.locator(`.pot-row[data-hand="${top.hand_id}"]`).click();
    const seats = page.getByRole("dialog").getByTestId("replay-seat");
    await expect(seats).toHaveCount(hand.seats.length);
    await expect(seats.first()).toContainText(format(hand.seats[0].stack_cents, currency!));
    await shoot(page, `currency-${currency!.toLowerCase()}-replayer`);
  });
}

test("a player of two currencies sees all hands, then one currency's", async ({
  page,
  feltwise,
}) => {
  // More dollar hands than euro ones: dollars come first.
  const all = await openWith(page, feltwise, [
    [1, 300, "USD"],
    [2, 120, "EUR"],
  ]);
  const listed: Array<{ currency: string }> = await feltwise.api("/api/currencies");
  expect(listed.map((entry) => entry.currency)).toEqual(["USD", "EUR"]);
  // Without a chosen currency the server counts every hand and sums each currency apart.
  expect(all.currency).toBe("");
  expect(all.net_cents).toBeUndefined();
  expect(Object.keys(all.net_cents_by_currency)).toEqual(["USD", "EUR"]);

  const chips = page.getByRole("group", { name: "Currency" });
  await expect(chips.getByRole("button")).toHaveText(["All", "USD", "EUR"]);
  await expect(chips.getByRole("button", { name: "All" })).toHaveAttribute("aria-pressed", "true");
  await expect(chips.getByRole("button", { name: "USD" })).toHaveAttribute("aria-pressed", "false");
  await expect(value(page, "Net Won")).toHaveText(sideBySide(all.net_cents_by_currency));
  await expect(value(page, "Rake Paid")).toHaveText(sideBySide(all.total_rake_cents_by_currency));
  await expectRates(page, all);
  await expect(page.getByTestId("filter-count")).toHaveCount(0);
  await shoot(page, "currency-mixed-all");

  const eur = await feltwise.api("/api/summary?currency=EUR");
  expect(eur.currency).toBe("EUR");
  expect(eur.hands).toBeLessThan(all.hands);
  const askedInEuros = ["/api/summary", "/api/winnings", "/api/pots/biggest"].map((path) =>
    page.waitForRequest((r) => {
      const url = new URL(r.url());
      return url.pathname === path && url.searchParams.get("currency") === "EUR";
    }),
  );
  await chips.getByRole("button", { name: "EUR" }).click();
  await Promise.all(askedInEuros);
  await expect(page.getByTestId("filter-count")).toHaveText(`${eur.hands} hands`);
  await expect(page.getByTestId("header-who")).toHaveText(`${eur.player} · ${eur.hands} hands`);
  await expect(value(page, "Net Won")).toHaveText(format(eur.net_cents, "EUR"));
  await expect(card(page, "Rake Paid")).toContainText(format(eur.total_rake_cents, "EUR"));
  await expect(card(page, "Rake Paid")).toContainText(`${fixed(eur.rake_per_hand_cents, 2)}¢/hand`);
  await expectRates(page, eur);
  await expect(chips.getByRole("button", { name: "EUR" })).toHaveAttribute("aria-pressed", "true");
  await expect(chips.getByRole("button", { name: "All" })).toHaveAttribute("aria-pressed", "false");
  await shoot(page, "currency-mixed-eur");

  // Back to All: every hand again, without a currency in the requests.
  const askedForAll = page.waitForRequest((r) => {
    const url = new URL(r.url());
    return url.pathname === "/api/summary" && !url.searchParams.has("currency");
  });
  await chips.getByRole("button", { name: "All" }).click();
  await askedForAll;
  await expect(page.getByTestId("header-who")).toHaveText(`${all.player} · ${all.hands} hands`);
  await expect(value(page, "Net Won")).toHaveText(sideBySide(all.net_cents_by_currency));
  await expectRates(page, all);
  await expect(page.getByTestId("filter-count")).toHaveCount(0);
  await expect(chips.getByRole("button", { name: "All" })).toHaveAttribute("aria-pressed", "true");
});

// Money in the currency the hands were played in, against the real server: a player of one
// currency sees its sign on the cards and in the replayer and is offered no currency choice; a
// player of two chooses between them in the filter bar, and the choice reaches the requests.
import type { Page } from "@playwright/test";
import { expect, shoot, test, type FeltwiseServer } from "./feltwise";

// The amount of `cents` in US notation with the sign of `currency` ("-€1,234.56").
const format = (cents: number, currency: string) =>
  new Intl.NumberFormat("en-US", { style: "currency", currency }).format(cents / 100);

const card = (page: Page, label: string) => page.getByTestId(`card-${label}`);

// Imports each [seed, hands, currency], starts the server with onboarding done and opens the
// Dashboard once its figures are there; answers the server's default summary.
async function openWith(page: Page, feltwise: FeltwiseServer,
                        imports: Array<[number, number, string]>): Promise<any> {
  for (const [seed, hands, currency] of imports) feltwise.importHands(seed, hands, currency);
  await feltwise.start();
  await feltwise.completeOnboarding();
  const summary = await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await expect(page.getByTestId("header-who")).toHaveText(
    `${summary.player} · ${summary.hands} hands`);
  return summary;
}

for (const [currency, sign] of [["USD", "$"], ["EUR", "€"]]) {
  test(`a ${currency} player sees ${sign} and no currency choice`, async ({ page, feltwise }) => {
    const summary = await openWith(page, feltwise, [[3, 200, currency!]]);
    expect(summary.currency).toBe(currency);
    await expect(card(page, "Net Won")).toContainText(format(summary.net_cents, currency!));
    await expect(card(page, "Rake Paid")).toContainText(
      format(summary.total_rake_cents, currency!));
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

test("a player of two currencies chooses one in the filter bar", async ({ page, feltwise }) => {
  // More dollar hands than euro ones: dollars are the server's default.
  const usd = await openWith(page, feltwise, [[1, 300, "USD"], [2, 120, "EUR"]]);
  const listed: Array<{ currency: string }> = await feltwise.api("/api/currencies");
  expect(listed.map((entry) => entry.currency)).toEqual(["USD", "EUR"]);
  expect(usd.currency).toBe("USD");

  const chips = page.getByRole("group", { name: "Currency" });
  await expect(chips.getByRole("button")).toHaveText(["USD", "EUR"]);
  await expect(chips.getByRole("button", { name: "USD" })).toHaveAttribute("aria-pressed", "true");
  await expect(card(page, "Net Won")).toContainText(format(usd.net_cents, "USD"));
  await expect(page.getByTestId("filter-count")).toHaveCount(0);
  await shoot(page, "currency-mixed-usd");

  const eur = await feltwise.api("/api/summary?currency=EUR");
  expect(eur.currency).toBe("EUR");
  const askedInEuros = ["/api/summary", "/api/winnings", "/api/pots/biggest"].map((path) =>
    page.waitForRequest((r) => {
      const url = new URL(r.url());
      return url.pathname === path && url.searchParams.get("currency") === "EUR";
    }));
  await chips.getByRole("button", { name: "EUR" }).click();
  await Promise.all(askedInEuros);
  await expect(card(page, "Net Won")).toContainText(format(eur.net_cents, "EUR"));
  await expect(card(page, "Rake Paid")).toContainText(format(eur.total_rake_cents, "EUR"));
  await expect(chips.getByRole("button", { name: "EUR" })).toHaveAttribute("aria-pressed", "true");
  await expect(chips.getByRole("button", { name: "USD" }))
    .toHaveAttribute("aria-pressed", "false");
  await expect(page.getByTestId("filter-count")).toHaveText(`${eur.hands} hands`);
  await shoot(page, "currency-mixed-eur");

  // Back to dollars: the cards follow.
  await chips.getByRole("button", { name: "USD" }).click();
  await expect(card(page, "Net Won")).toContainText(format(usd.net_cents, "USD"));
});

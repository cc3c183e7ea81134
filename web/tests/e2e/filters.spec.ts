// The filter bar's game and stake rows against the real server: hands of two games at two
// stakes offer a chip per game and per stake, and choosing one shows the server's figures for
// that game's or stake's hands on the cards, in the count and in the biggest pots.
import type { Page } from "@playwright/test";
import { fixed } from "../../src/lib/format";
import { expect, importRestated, shoot, test, type FeltwiseServer } from "./feltwise";

const kUsd = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD" });
const card = (page: Page, label: string) => page.getByTestId(`card-${label}`);
const row = (page: Page, name: string) =>
  page.getByRole("group", { name: "Filters" }).getByRole("group", { name, exact: true });

// The generator's two tables play $0.05/$0.10 and $0.10/$0.25; the second becomes Omaha.
function importTwoGames(feltwise: FeltwiseServer): void {
  importRestated(feltwise, 1, 400, (text, file) =>
    file.includes("$0.10-$0.25")
      ? text.replace(/^(PokerStars Hand #\d+: )Hold'em No Limit \(/gm, "$1Omaha Pot Limit (")
      : text,
  );
}

// Expects the cards, the hand count and the biggest pots to show the server's answers for
// the filter `query` ("?game=…").
async function expectFiltered(page: Page, feltwise: FeltwiseServer, query: string) {
  const s = await feltwise.api("/api/summary" + query);
  await expect(page.getByTestId("filter-count")).toHaveText(`${s.hands} hands`);
  await expect(card(page, "Net Won")).toContainText(kUsd.format(s.net_cents / 100));
  await expect(card(page, "Net Won")).toContainText(`${fixed(s.bb_100, 1)} bb/100`);
  await expect(card(page, "VPIP")).toContainText(`${fixed(s.vpip_pct, 1)}%`);
  await expect(card(page, "PFR")).toContainText(`${fixed(s.pfr_pct, 1)}%`);
  await expect(card(page, "AF")).toContainText(fixed(s.aggression_factor, 2));
  await expect(card(page, "Rake Paid")).toContainText(kUsd.format(s.total_rake_cents / 100));
  const pots = await feltwise.api("/api/pots/biggest" + query + "&limit=5");
  const ids = [...pots.won, ...pots.lost].map((p: { hand_id: string }) => p.hand_id);
  expect(ids.length).toBeGreaterThan(0);
  await expect(page.locator(".pot-row")).toHaveCount(ids.length);
  for (const id of ids) await expect(page.locator(`.pot-row[data-hand="${id}"]`)).toHaveCount(1);
}

test("a game chip and a stake chip show that game's and stake's hands", async ({
  page,
  feltwise,
}) => {
  importTwoGames(feltwise);
  await feltwise.start();
  await feltwise.completeOnboarding();
  const all = await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await expect(page.getByTestId("header-who")).toHaveText(`${all.player} · ${all.hands} hands`);

  const options = await feltwise.api("/api/filter-options");
  const games = options.games.map((g: { game: string }) => g.game);
  expect([...games].sort()).toEqual(["Hold'em NL", "Omaha PL"]);
  await expect(row(page, "Game").getByRole("button")).toHaveText(["All", ...games]);
  await expect(row(page, "Stakes").getByRole("button")).toHaveText([
    "All",
    "$0.05/$0.10",
    "$0.10/$0.25",
  ]);
  // Six-handed tables only: the six-handed position chips.
  await expect(row(page, "Position").getByRole("button")).toHaveText([
    "EP",
    "MP",
    "CO",
    "BTN",
    "SB",
    "BB",
  ]);

  const summaryAsked = page.waitForRequest((r) => r.url().includes("/api/summary?game="));
  await row(page, "Game").getByRole("button", { name: "Omaha PL" }).click();
  expect(new URL((await summaryAsked).url()).search).toBe("?game=Omaha%20PL");
  await expect(row(page, "Game").getByRole("button", { name: "Omaha PL" })).toHaveAttribute(
    "aria-pressed",
    "true",
  );
  await expectFiltered(page, feltwise, "?game=Omaha%20PL");
  await shoot(page, "filters-game");

  await row(page, "Game").getByRole("button", { name: "All" }).click();
  await row(page, "Stakes").getByRole("button", { name: "$0.05/$0.10" }).click();
  await expectFiltered(page, feltwise, "?min_bb=10&max_bb=10");
  const holdem = await feltwise.api("/api/summary?game=Hold'em%20NL");
  await expect(page.getByTestId("filter-count")).toHaveText(`${holdem.hands} hands`);
  await shoot(page, "filters-stake");
});

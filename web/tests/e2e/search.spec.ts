// The Search tab against the real server: a request the AI provider translates lists the
// matching hands and a row opens the replayer; without a key nothing is understood and the page
// says so over all the hands; a query that matches nothing says "0 hands found" without a table.
import type { Page } from "@playwright/test";
import { datePart, money } from "../../src/lib/format";
import { FakeProvider, expect, shoot, test, type FeltwiseServer } from "./feltwise";

async function openSearch(page: Page, feltwise: FeltwiseServer, env: Record<string, string> = {}) {
  feltwise.importHands(1, 300);
  await feltwise.start(env);
  await feltwise.completeOnboarding();
  await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "Search" }).click();
}

async function searchApi(feltwise: FeltwiseServer, query: string): Promise<any> {
  return feltwise.api("/api/search", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ query }),
  });
}

const rows = (page: Page) => page.locator("table.search-results tbody tr");

test("a translated request lists its hands and a row opens the replayer", async ({
  page,
  feltwise,
}) => {
  const ai = await FakeProvider.start();
  try {
    ai.reply = 'Here you go: {"went_to_showdown": true, "hero_won": true}';
    await openSearch(page, feltwise, ai.env());
    const example = "big pots I won at showdown";
    const expected = await searchApi(feltwise, example);
    expect(expected.count).toBeGreaterThan(0);
    expect(expected.count).toBeLessThan((await feltwise.settledSummary()).hands);

    await expect(page.getByRole("button", { name: "Search", exact: true })).toBeDisabled();
    await page.getByRole("button", { name: example }).click();
    await expect(page.getByRole("searchbox", { name: "Search your hands" })).toHaveValue(example);
    await expect(page.getByRole("status")).toHaveText(
      `${expected.count} ${expected.count === 1 ? "hand" : "hands"} found`,
    );
    expect(ai.requests.some((r) => JSON.stringify(r.body).includes(example))).toBe(true);
    // The examples are gone after the first search.
    await expect(page.getByRole("group", { name: "Examples" })).toHaveCount(0);
    const shown = expected.hands.slice(0, 50);
    await expect(rows(page)).toHaveCount(shown.length);
    const first = shown[0];
    await expect(rows(page).first().locator("td")).toHaveText([
      datePart(first.played_at),
      first.board.join(" "),
      money(first.pot_cents),
      money(first.player_net_cents),
      first.went_to_showdown ? "✓" : "",
    ]);
    await expect(page.getByText("Click a hand to replay it.")).toBeVisible();
    await shoot(page, "search");

    await rows(page).first().click();
    const dialog = page.getByRole("dialog", { name: `Hand #${first.hand_id}` });
    await expect(dialog).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(dialog).toHaveCount(0);

    // A query that nothing meets: no table.
    ai.reply = '{"text_terms": ["Zz"]}';
    const input = page.getByRole("searchbox", { name: "Search your hands" });
    await input.fill("hands with the zebra card");
    await input.press("Enter");
    await expect(page.getByRole("status")).toHaveText("0 hands found");
    await expect(page.locator("table.search-results")).toHaveCount(0);
  } finally {
    await ai.stop();
  }
});

test("without an AI key the search says it was not understood over all hands", async ({
  page,
  feltwise,
}) => {
  await openSearch(page, feltwise);
  const request = "hands I 3-bet from the button";
  const all = await searchApi(feltwise, request);
  expect(all.count).toBe((await feltwise.settledSummary()).hands);
  expect(all.understood).toBe(false);
  expect(all.reason).toContain("ZAI_API_KEY");

  const input = page.getByRole("searchbox", { name: "Search your hands" });
  await input.fill("   ");
  await expect(page.getByRole("button", { name: "Search", exact: true })).toBeDisabled();
  await input.fill(request);
  await page.getByRole("button", { name: "Search", exact: true }).click();
  await expect(page.getByRole("status")).toHaveText(
    `Your search wasn't understood, so no filter was applied — showing all ${all.count} hands.`,
  );
  await expect(page.getByText(/hands found/)).toHaveCount(0);
  // Why, in the server's words: the key that is missing and where it goes.
  await expect(page.locator(".search-reason")).toHaveText(all.reason);
  await expect(rows(page)).toHaveCount(Math.min(50, all.count));
  await shoot(page, "search-not-understood");
});

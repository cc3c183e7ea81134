// The Graphs tab against the real server: every panel draws the server's answers, the seven
// calls carry the filter's query, a filter that leaves no raked hand drops the rake panel, and
// a server that cannot be reached leaves only the empty state.
import type { Page } from "@playwright/test";
import { fixed } from "../../src/lib/format";
import { expect, shoot, test, type FeltwiseServer } from "./feltwise";

const kCalls = [
  "/api/graphs/by-position",
  "/api/graphs/max-street",
  "/api/graphs/by-hour",
  "/api/graphs/showdown-strength",
  "/api/graphs/pot-size",
  "/api/rake",
  "/api/allin",
];

async function openGraphs(page: Page, feltwise: FeltwiseServer): Promise<void> {
  feltwise.importHands(1, 400);
  await feltwise.start();
  await feltwise.completeOnboarding();
  await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "Graphs" }).click();
}

const panel = (page: Page, id: string) => page.getByTestId(id);

// The bar labels of a panel's chart, left to right.
const barLabels = (page: Page, id: string) => panel(page, id).locator(".bar-label");

test("every graph draws the server's answers", async ({ page, feltwise }) => {
  await openGraphs(page, feltwise);
  const [byPosition, maxStreet, byHour, strength, pots, rake, allIn] = await Promise.all(
    kCalls.map((path) => feltwise.api(path)),
  );
  expect(rake.length).toBeGreaterThan(0);

  const content = page.locator(".content");
  await expect(content.locator('[aria-busy="true"]')).toHaveCount(0);
  await expect(page.getByRole("heading", { name: "Winnings (bb)" })).toBeVisible();
  await expect(page.locator(".chart-panel").first().locator("canvas")).toBeVisible();
  await expect(panel(page, "graph-allin").locator("canvas")).toBeVisible();
  await expect(panel(page, "graph-rake")).toContainText("📉 Cumulative Rake Paid (¢)");
  await expect(panel(page, "graph-rake").locator("canvas")).toBeVisible();

  // The all-in verdict: the last point's actual minus adjusted big blinds, rounded.
  const last = allIn[allIn.length - 1];
  const gap = Number(fixed(last.cum_actual_bb - last.cum_adjusted_bb, 0));
  const verdict = panel(page, "graph-allin").locator(".graph-headline");
  if (gap === 0) await expect(verdict).toHaveCount(0);
  else
    await expect(verdict).toHaveText(
      `ran ${gap > 0 ? "good" : "bad"} by ${Math.abs(gap)}bb on all-ins`,
    );

  await expect(barLabels(page, "graph-position")).toHaveText(
    byPosition.map((r: any) => r.position),
  );
  await expect(panel(page, "graph-position").locator(".bar")).toHaveCount(
    byPosition.filter((r: any) => r.total_bb !== 0).length,
  );
  const worst = [...byPosition].sort((a: any, b: any) => a.total_bb - b.total_bb)[0];
  const headline = panel(page, "graph-position").locator(".graph-headline");
  if (worst.total_bb < 0)
    await expect(headline).toHaveText(
      `${worst.position} is your worst seat: ${fixed(worst.total_bb, 1)}bb`,
    );
  else await expect(headline).toHaveCount(0);

  await expect(barLabels(page, "graph-street")).toHaveText(maxStreet.map((r: any) => r.street));
  await expect(panel(page, "graph-street").locator(".bar-value")).toHaveText(
    maxStreet.filter((r: any) => r.count > 0).map((r: any) => r.count.toLocaleString("en-US")),
  );
  const hours = byHour.filter((r: any) => r.hands > 0);
  expect(hours.length).toBeGreaterThan(0);
  await expect(barLabels(page, "graph-hour")).toHaveText(hours.map((r: any) => String(r.hour)));
  await expect(barLabels(page, "graph-strength")).toHaveText(
    strength.map((r: any) => r.hand_class),
  );
  // Won goes up and lost down: one bar for each non-zero part.
  await expect(panel(page, "graph-strength").locator(".bar.positive")).toHaveCount(
    strength.filter((r: any) => r.won_bb > 0).length,
  );
  await expect(panel(page, "graph-strength").locator(".bar.negative")).toHaveCount(
    strength.filter((r: any) => r.lost_bb < 0).length,
  );
  await expect(panel(page, "graph-strength").locator("svg")).toHaveAttribute(
    "viewBox",
    "0 0 600 240",
  );
  await expect(barLabels(page, "graph-pots")).toHaveText(pots.map((r: any) => r.range));
  await shoot(page, "graphs");
  await page.mouse.wheel(0, 1400);
  await shoot(page, "graphs-bars");
});

test("the graph calls carry the filter, and no raked hand leaves no rake panel", async ({
  page,
  feltwise,
}) => {
  await openGraphs(page, feltwise);
  await expect(panel(page, "graph-rake")).toBeVisible();
  // The generated hands were played long before today: today's filter leaves none of them.
  const asked = kCalls.map((path) =>
    page.waitForRequest((r) => {
      const url = new URL(r.url());
      return url.pathname === path && url.searchParams.has("date_from");
    }),
  );
  await page
    .getByRole("group", { name: "Filters" })
    .getByRole("button", { name: "Today", exact: true })
    .click();
  const query = new URL((await Promise.all(asked))[0].url()).search;
  expect(await feltwise.api("/api/rake" + query)).toEqual([]);
  await expect(page.locator(".content").locator('[aria-busy="true"]')).toHaveCount(0);
  await expect(panel(page, "graph-rake")).toHaveCount(0);
  for (const id of ["graph-allin", "graph-position", "graph-street", "graph-hour", "graph-pots"])
    await expect(panel(page, id).getByRole("heading")).toBeVisible();
  await expect(panel(page, "graph-strength").locator("svg")).toBeVisible();
  await shoot(page, "graphs-no-rake");
});

test("an unreachable server leaves only the empty state", async ({ page, feltwise }) => {
  await openGraphs(page, feltwise);
  await expect(panel(page, "graph-position").locator("svg")).toBeVisible();
  await page.getByRole("tab", { name: "Dashboard" }).click();
  await feltwise.stop();
  await page.getByRole("tab", { name: "Graphs" }).click();
  await expect(page.getByRole("heading", { name: "Couldn't load graphs" })).toBeVisible();
  await expect(
    page.getByText("Make sure the server is running and you have hands imported. Try refreshing."),
  ).toBeVisible();
  await expect(panel(page, "graph-position")).toHaveCount(0);
});

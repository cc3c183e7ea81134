// The Progress tab against the real server: the quests, the win-rate bars and the trend rows
// show the server's figures, the coach's read comes from the AI provider or says which key is
// missing, and a history shorter than two blocks shows the bars without trends.
import type { Page } from "@playwright/test";
import { barValueLabel } from "../../src/lib/barChart";
import { questView, trendView } from "../../src/lib/progress";
import { expect, FakeProvider, shoot, test, type FeltwiseServer } from "./feltwise";

async function openProgress(
  page: Page,
  feltwise: FeltwiseServer,
  hands: number,
  env: Record<string, string> = {},
): Promise<void> {
  feltwise.importHands(1, hands);
  await feltwise.start(env);
  await feltwise.completeOnboarding();
  await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "Progress" }).click();
}

// The value labels and the window labels of the win-rate chart equal the windows'.
async function expectBars(page: Page, windows: any[]): Promise<void> {
  const chart = page.getByRole("img", { name: "Win rate per block, bb/100" });
  await expect(chart.locator(".bar-label")).toHaveText(windows.map((w) => String(w.index)));
  await expect(chart.locator(".bar-value")).toHaveText(
    windows.filter((w) => w.bb_per_100 !== 0).map((w) => barValueLabel(w.bb_per_100)),
  );
}

test("quests, win-rate bars, trends and the coach's read show the server's answers", async ({
  page,
  feltwise,
}) => {
  const fake = await FakeProvider.start();
  try {
    await openProgress(page, feltwise, 1000, fake.env());
    const { quests } = await feltwise.api("/api/quests");
    const progress = await feltwise.api("/api/progress");
    expect(quests.length).toBeGreaterThan(0);
    expect(progress.trends.length).toBeGreaterThan(0);

    const rows = page.getByTestId("quest");
    await expect(rows).toHaveCount(quests.length);
    await expect(rows.first()).toHaveClass(/first/);
    await expect(page.locator(".quest.first")).toHaveCount(1);
    for (const [i, quest] of quests.entries()) {
      const view = questView(quest);
      const row = rows.nth(i);
      for (const text of [quest.stat, view.direction, view.now, view.target, view.progress])
        await expect(row).toContainText(text);
      await expect(row).toContainText(quest.target);
      await expect(row.getByRole("progressbar")).toHaveAttribute(
        "aria-valuenow",
        String(view.fill),
      );
    }

    const winrate = page.getByTestId("winrate");
    await expect(winrate).toContainText(`Each bar is a block of ${progress.window_size} hands`);
    await expectBars(page, progress.windows);
    const trends = page.getByTestId("trend");
    await expect(trends).toHaveCount(progress.trends.length);
    for (const [i, trend] of progress.trends.entries()) {
      const view = trendView(trend);
      await expect(trends.nth(i).locator("td")).toHaveText([
        trend.stat,
        view.change,
        view.delta,
        view.label,
      ]);
    }

    const read = page.getByTestId("progress-read");
    await expect(read).toContainText("Ask the coach how you're trending over time.");
    fake.reply = "Your fold to c-bet is coming down block by block.";
    await read.getByRole("button", { name: "Get read" }).click();
    await expect(read).toContainText(fake.reply);
    await expect(read.getByRole("button", { name: "↻" })).toBeVisible();
    await expect(page.locator('.content [aria-busy="true"]')).toHaveCount(0);
    await shoot(page, "progress-read");
    await page.evaluate(() => window.scrollTo(0, 0));
    await shoot(page, "progress");
  } finally {
    await fake.stop();
  }
});

test("without a key the progress read names the missing key", async ({ page, feltwise }) => {
  await openProgress(page, feltwise, 400);
  const read = page.getByTestId("progress-read");
  await read.getByRole("button", { name: "Get read" }).click();
  await expect(read.getByRole("button", { name: "↻" })).toBeVisible();
  // The server's answer is cached nowhere while it is empty: ask it again for its reason.
  const answer = await feltwise.api("/api/progress/review");
  expect(answer.review).toBe("");
  expect(answer.reason).toMatch(/_API_KEY/);
  await expect(read.locator(".read-text")).toHaveText(answer.reason);
});

test("a history shorter than two blocks shows the bars and no trends", async ({
  page,
  feltwise,
}) => {
  await openProgress(page, feltwise, 150);
  const progress = await feltwise.api("/api/progress");
  expect(progress.available).toBe(true);
  expect(progress.trends).toEqual([]);
  await expectBars(page, progress.windows);
  await expect(page.getByTestId("no-trends")).toHaveText(
    `Need at least two full blocks of ${progress.window_size} hands to compare trends. Keep going.`,
  );
  await expect(page.getByRole("heading", { name: "🎯 What's Changing" })).toHaveCount(0);
  await expect(page.getByTestId("progress-read")).toHaveCount(0);
  const { quests } = await feltwise.api("/api/quests");
  if (quests.length === 0) await expect(page.getByText("No active quests")).toBeVisible();
  await expect(page.locator('.content [aria-busy="true"]')).toHaveCount(0);
  await shoot(page, "progress-short-history");
});

test("without hands the quests and the progress show their empty states", async ({
  page,
  feltwise,
}) => {
  await feltwise.start();
  await feltwise.api("/api/onboarding", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ hero_name: "Hero" }),
  });
  await feltwise.completeOnboarding();
  expect((await feltwise.api("/api/progress")).available).toBe(false);
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "Progress" }).click();
  await expect(page.getByText("No active quests")).toBeVisible();
  await expect(page.getByText("Your progress is loading up")).toBeVisible();
  await expect(page.getByRole("heading", { name: "📈 Win-Rate Trend" })).toHaveCount(0);
});

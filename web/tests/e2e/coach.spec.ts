// The Coach tab against the real server: the leak of the week, the debrief and the report card
// show the server's figures and clear the waiting-debrief dot; the share card is a 1200 × 675
// PNG of the theme's colours; the chat links hand numbers to the replayer, sends its history and
// keeps its last 50 messages; without an AI key the panels say which key is missing.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { fixed } from "../../src/lib/format";
import { cardFileName } from "../../src/lib/shareCard";
import { expect, FakeProvider, generateHands, shoot, test, type FeltwiseServer } from "./feltwise";

const kUsd = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD" });
const dollars = (cents: number) => kUsd.format(cents / 100);

async function openCoach(page: Page, feltwise: FeltwiseServer, env: Record<string, string> = {}) {
  feltwise.importHands(1, 400);
  await feltwise.start(env);
  await feltwise.completeOnboarding();
  await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: /Coach/ }).click();
}

// Uploads `hands` generated hands with `seed` through the server's import, which marks the
// newest session's debrief as waiting.
async function uploadHands(feltwise: FeltwiseServer, seed: number, hands: number) {
  const folder = mkdtempSync(join(tmpdir(), "feltwise-coach-"));
  try {
    generateHands(folder, seed, hands);
    const form = new FormData();
    for (const name of readdirSync(folder))
      form.append("files", new Blob([readFileSync(join(folder, name))]), name);
    expect((await fetch(`${feltwise.url}/api/import`, { method: "POST", body: form })).ok).toBe(
      true,
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test("the panels show the server's leak, debrief and report card", async ({ page, feltwise }) => {
  const provider = await FakeProvider.start();
  try {
    provider.reply = "You played a solid session; tighten your river calls.";
    feltwise.importHands(1, 400);
    await feltwise.start(provider.env());
    await feltwise.completeOnboarding();
    await uploadHands(feltwise, 31, 120);
    await feltwise.settledSummary();
    await page.goto(feltwise.url + "/");
    const dot = page.getByRole("tab", { name: /Coach/ }).locator(".tab-dot");
    await expect(dot).toHaveAttribute("title", "New session debrief ready");
    const leak = await feltwise.api("/api/leak-of-the-week");
    const card = await feltwise.api("/api/sessions/latest/report-card");
    await page.getByRole("tab", { name: /Coach/ }).click();

    // The debrief, seen while it was waiting; showing it clears the dot.
    const debrief = page.getByTestId("debrief");
    await expect(debrief.getByTestId("debrief-text")).toHaveText(provider.reply);
    await expect(debrief.getByText("NEW", { exact: true })).toBeVisible();
    await expect(dot).toHaveCount(0);
    const review = await feltwise.api("/api/review/latest");
    const meta = debrief.getByTestId("debrief-meta");
    await expect(meta).toContainText(`${review.hands} hands`);
    await expect(meta).toContainText(dollars(review.net_cents));
    await expect(meta).toContainText(`${fixed(review.bb_per_100, 1)} bb/100`);
    await expect(meta).toContainText(`${review.started.slice(0, 16)} → `);
    // ↻ writes the debrief again.
    provider.reply = "Second look: fold more rivers.";
    const refreshed = page.waitForResponse((r) =>
      r.url().endsWith("/api/review/latest?refresh=true"),
    );
    await debrief.getByRole("button", { name: "Refresh debrief" }).click();
    await refreshed;
    await expect(debrief.getByTestId("debrief-text")).toHaveText(provider.reply);

    // The leak of the week.
    const leakPanel = page.getByTestId("leak");
    expect(leak.found).toBe(true);
    await expect(leakPanel).toContainText(leak.stat);
    await expect(leakPanel.getByTestId("leak-value")).toHaveText(fixed(leak.current_value, 1));
    await expect(leakPanel.getByTestId("leak-band")).toHaveText(
      `healthy ${fixed(leak.band_low, 0)}–${fixed(leak.band_high, 0)}`,
    );
    await expect(leakPanel.getByRole("meter", { name: "Severity" })).toHaveAttribute(
      "aria-valuenow",
      String(Math.round(leak.severity * 100)),
    );
    await expect(leakPanel).toContainText(`📋 ${leak.target}`);
    const rows = leakPanel.getByTestId("leak-hand");
    await expect(rows).toHaveCount(leak.hands.length);
    for (const [i, hand] of leak.hands.entries()) {
      await expect(rows.nth(i)).toContainText(hand.description);
      await expect(rows.nth(i)).toContainText(dollars(hand.net_cents));
    }
    await expect(leakPanel).toContainText(`Based on ${leak.hands_analyzed} hands`);

    // The report card.
    const report = page.getByTestId("report-card");
    expect(card.graded).toBe(true);
    await expect(report.getByTestId("grade-circle")).toHaveText(card.grade);
    const pageGrade: Record<string, string> = {
      A: "rgb(76, 175, 80)",
      B: "rgb(139, 195, 74)",
      C: "rgb(255, 152, 0)",
      D: "rgb(244, 67, 54)",
    };
    await expect(report.getByTestId("grade-circle")).toHaveCSS(
      "color",
      card.grade === "F"
        ? "rgb(211, 47, 47)"
        : (pageGrade[card.grade.charAt(0)] ?? "rgb(117, 117, 117)"),
    );
    await expect(report.getByTestId("report-skill")).toContainText(`/100`);
    await expect(report.getByTestId("report-variance")).toContainText(card.variance_label);
    await expect(report.getByTestId("report-net")).toHaveText(dollars(card.net_cents));
    await expect(report).toContainText(`${card.hands} hands`);
    await expect(report).toContainText(card.summary);
    const grades = report.getByTestId("stat-grade");
    const ordered = [...card.stat_grades].sort((a: any, b: any) => b.penalty - a.penalty);
    await expect(grades).toHaveCount(ordered.length);
    for (const [i, row] of ordered.entries()) {
      await expect(grades.nth(i)).toContainText(row.stat);
      await expect(grades.nth(i)).toContainText(fixed(row.value, 1));
      await expect(grades.nth(i).locator(".stat-letter")).toHaveText(row.grade);
    }
    const keyHands = report.getByTestId("key-hand");
    await expect(keyHands).toHaveCount(
      [card.biggest_win, card.biggest_loss].filter(Boolean).length,
    );
    if (card.biggest_win)
      await expect(keyHands.first()).toContainText(card.biggest_win.description);
    await shoot(page, "coach-tab");
  } finally {
    await provider.stop();
  }
});

// The colour of the pixel at (x, y) of a PNG, read by the browser.
async function pixel(page: Page, png: Buffer, x: number, y: number) {
  return page.evaluate(
    async ({ data, x, y }) => {
      const image = new Image();
      image.src = "data:image/png;base64," + data;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const g = canvas.getContext("2d")!;
      g.drawImage(image, 0, 0);
      const [r, gr, b] = g.getImageData(x, y, 1, 1).data;
      return { width: image.naturalWidth, height: image.naturalHeight, rgb: [r, gr, b] };
    },
    { data: png.toString("base64"), x, y },
  );
}

test("the share card is a 1200 × 675 PNG in the theme's colours", async ({ page, feltwise }) => {
  await openCoach(page, feltwise);
  const card = await feltwise.api("/api/sessions/latest/report-card");
  const share = page.getByRole("button", { name: "↗️ Share" });
  await expect(share).toHaveAttribute("title", "Share session card");
  await share.click();
  const dialog = page.getByRole("dialog", { name: "📤 Share your session" });
  await expect(dialog.getByRole("img", { name: "Session card" })).toBeVisible();
  await expect(dialog).toContainText("1200 × 675 px — optimised for Twitter, Discord, and Reddit");
  await shoot(page, "coach-share");

  const saved = page.waitForEvent("download");
  await dialog.getByRole("button", { name: "⬇ Download PNG" }).click();
  const download = await saved;
  expect(download.suggestedFilename()).toBe(cardFileName(new Date()));
  const png = readFileSync(await download.path());
  const cardGrade: Record<string, number[]> = {
    A: [74, 222, 128],
    B: [163, 230, 53],
    C: [251, 146, 60],
    D: [248, 113, 113],
  };
  const background = await pixel(page, png, 600, 620);
  expect([background.width, background.height]).toEqual([1200, 675]);
  expect(background.rgb).toEqual([15, 20, 25]);
  expect((await pixel(page, png, 600, 2)).rgb).toEqual([13, 26, 37]);
  // Inside the grade circle, below its letter.
  expect((await pixel(page, png, 124, 138)).rgb).toEqual(
    cardGrade[card.grade.charAt(0)] ?? [239, 68, 68],
  );

  // Escape, the close button and the backdrop close it.
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await share.click();
  await dialog.getByRole("button", { name: "Close" }).click();
  await expect(dialog).toHaveCount(0);
  await share.click();
  await expect(dialog.getByRole("img", { name: "Session card" })).toBeVisible();
  await page.mouse.click(4, 4);
  await expect(dialog).toHaveCount(0);
});

test("chat answers link hand numbers to the replayer and carry the history", async ({
  page,
  feltwise,
}) => {
  const provider = await FakeProvider.start();
  try {
    await openCoach(page, feltwise, provider.env());
    const leak = await feltwise.api("/api/leak-of-the-week");
    const handId: string = leak.hands[0].hand_id;
    provider.reply = `Replay #${handId} and compare with 123456789012.`;
    const chat = page.getByRole("region", { name: "💬 Ask the Coach" });
    // Suggestions follow the leak of the week; one is asked at once.
    const first = `Why is my ${leak.stat} ${leak.direction} the healthy range?`;
    await chat.getByRole("button", { name: first }).click();
    const messages = chat.getByTestId("chat-message");
    await expect(messages).toHaveCount(2);
    await expect(messages.nth(0)).toHaveText(`You${first}`);
    // Every hand number reads "#<digits>", with or without its "#" in the answer.
    await expect(messages.nth(1)).toHaveText(
      `🪲 CoachReplay #${handId} and compare with #123456789012.`,
    );

    // A hand number opens the replayer; a number that is no hand does nothing.
    const lookup = page.waitForResponse((r) => r.url().endsWith("/api/hand/123456789012"));
    await messages.nth(1).getByRole("button", { name: "#123456789012" }).click();
    expect((await lookup).status()).toBe(404);
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await messages
      .nth(1)
      .getByRole("button", { name: `#${handId}` })
      .click();
    const replayer = page.getByRole("dialog", { name: `Hand #${handId}` });
    await expect(replayer.getByTestId("replay-counter")).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(replayer).toHaveCount(0);

    // Enter asks; the earlier messages go along as history.
    const input = chat.getByRole("textbox", { name: "Question for the coach" });
    await expect(chat.getByRole("button", { name: "Ask", exact: true })).toBeDisabled();
    await input.fill("And my river play?");
    const asked = page.waitForRequest((r) => r.url().endsWith("/api/coach"));
    await input.press("Enter");
    expect((await asked).postDataJSON()).toEqual({
      question: "And my river play?",
      history: [
        { role: "user", content: first },
        { role: "assistant", content: provider.reply },
      ],
    });
    await expect(messages).toHaveCount(4);
    await shoot(page, "coach-chat");
  } finally {
    await provider.stop();
  }
});

test("the chat keeps its last 50 messages and clears", async ({ page, feltwise }) => {
  const provider = await FakeProvider.start();
  try {
    provider.reply = "Fold more.";
    await openCoach(page, feltwise, provider.env());
    const seeded = Array.from({ length: 59 }, (_, i) => ({
      role: i % 2 ? "coach" : "user",
      text: `message ${i}`,
    }));
    await page.evaluate(
      (list) => localStorage.setItem("feltwise_coach_messages", JSON.stringify(list)),
      seeded,
    );
    await page.reload();
    await page.getByRole("tab", { name: /Coach/ }).click();
    const messages = page.getByTestId("chat-message");
    await expect(messages).toHaveCount(59);
    const input = page.getByRole("textbox", { name: "Question for the coach" });
    await input.fill("One more?");
    await page.getByRole("button", { name: "Ask", exact: true }).click();
    await expect(messages).toHaveCount(61);
    await expect(messages.last()).toContainText("Fold more.");

    await page.reload();
    await page.getByRole("tab", { name: /Coach/ }).click();
    await expect(messages).toHaveCount(50);
    await expect(messages.first()).toContainText("message 11");
    await expect(messages.last()).toContainText("Fold more.");

    await page.getByRole("button", { name: "Clear chat" }).click();
    await expect(messages).toHaveCount(0);
    await expect(
      page.getByText("Ask anything about your game — grounded in your real hands."),
    ).toBeVisible();
    expect(await page.evaluate(() => localStorage.getItem("feltwise_coach_messages"))).toBe("[]");
  } finally {
    await provider.stop();
  }
});

test("without an AI key the panels name the missing key and where it goes", async ({
  page,
  feltwise,
}) => {
  await openCoach(page, feltwise);
  const review = await feltwise.api("/api/review/latest");
  expect(review.review).toBe("");
  const debrief = page.getByTestId("debrief-text");
  await expect(debrief).toHaveText(review.reason);
  await expect(debrief).toContainText("ZAI_API_KEY");
  await expect(debrief).toContainText("~/.feltwise/.env");

  const chat = page.getByRole("region", { name: "💬 Ask the Coach" });
  await chat.getByRole("button", { name: "How is my c-bet strategy?" }).click();
  const answer = chat.getByTestId("chat-message").nth(1);
  await expect(answer).toContainText("ZAI_API_KEY");
  await expect(answer).toContainText("~/.feltwise/.env");
  // The leak of the week and the report card need no AI.
  await expect(page.getByTestId("leak")).toContainText("Based on 400 hands");
  await expect(page.getByTestId("grade-circle")).toBeVisible();
  await debrief.scrollIntoViewIfNeeded();
  await shoot(page, "coach-no-key");
});

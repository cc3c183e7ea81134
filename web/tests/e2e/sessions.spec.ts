// The Sessions tab against the real server: the session rows show the server's figures, a
// session's hands load once when it is first expanded, its review comes from the AI provider or
// names the missing key, the study queue opens hands in the replayer, and the tilt watch shows
// each report's lens and drifts.
import type { Page, Request } from "@playwright/test";
import { fixed } from "../../src/lib/format";
import { handRow, partsText, sessionNet, studyItem, tiltReport } from "../../src/lib/sessions";
import { expect, FakeProvider, shoot, test, type FeltwiseServer } from "./feltwise";

async function openSessions(
  page: Page,
  feltwise: FeltwiseServer,
  env: Record<string, string> = {},
): Promise<void> {
  feltwise.importHands(1, 600);
  await feltwise.start(env);
  await feltwise.completeOnboarding();
  await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "Sessions" }).click();
}

test("sessions show the server's figures, expand into their hands once and get reviewed", async ({
  page,
  feltwise,
}) => {
  const fake = await FakeProvider.start();
  try {
    await openSessions(page, feltwise, fake.env());
    const handRequests: string[] = [];
    page.on("request", (r: Request) => {
      if (/\/api\/sessions\/\d+\/hands/.test(r.url())) handRequests.push(r.url());
    });
    const sessions: any[] = await feltwise.api("/api/sessions");
    expect(sessions.length).toBeGreaterThan(1);
    const rows = page.getByTestId("session");
    await expect(rows).toHaveCount(sessions.length);
    for (const [i, s] of sessions.entries()) {
      const toggle = rows.nth(i).locator(".session-toggle");
      await expect(toggle.locator(".session-arrow")).toHaveText("▶");
      await expect(toggle.locator(".session-index")).toHaveText(`#${s.index}`);
      await expect(toggle.locator(".session-start")).toHaveText(
        s.started.split(" ").slice(0, 2).join(" "),
      );
      await expect(toggle.locator(".session-hands")).toHaveText(`${s.hands} hands`);
      await expect(toggle.getByTestId("session-net")).toHaveText(partsText(sessionNet(s, "USD")));
      await expect(toggle.locator(".session-bb")).toHaveText(
        `${s.bb_per_100 > 0 ? "+" : ""}${fixed(s.bb_per_100, 1)} bb/100`,
      );
    }

    // Expanding loads the hands; collapsing and expanding again does not ask again.
    const first = rows.first();
    const hands: any[] = await feltwise.api(`/api/sessions/${sessions[0].index}/hands`);
    await first.getByRole("button", { name: `Session #${sessions[0].index}` }).click();
    const table = first.getByTestId("session-hands");
    await expect(table.locator("thead th")).toHaveText([
      "Time",
      "Pos",
      "Table",
      "Players",
      "Result",
      "bb",
      "SD",
    ]);
    await expect(table.locator("tbody tr")).toHaveCount(hands.length);
    for (const i of [0, 1, hands.length - 1]) {
      const hand = hands[i];
      const row = handRow(hand);
      await expect(table.locator("tbody tr").nth(i).locator("td")).toHaveText([
        row.time,
        hand.position,
        hand.table,
        String(hand.num_players),
        row.result.text,
        row.bb.text,
        row.showdown,
      ]);
    }
    const showdowns = hands.filter((h) => h.went_to_showdown).length;
    await expect(table.locator("tbody td:nth-child(7)", { hasText: "✓" })).toHaveCount(showdowns);
    const toggle = first.locator(".session-toggle");
    await expect(toggle).toHaveAttribute("aria-expanded", "true");
    await expect(toggle.locator(".session-arrow")).toHaveText("▼");
    await toggle.click();
    await expect(table).toBeHidden();
    await toggle.click();
    await expect(table).toBeVisible();
    expect(handRequests).toHaveLength(1);

    fake.reply = "You played tight and patient; the losses were coolers.";
    const review = first.locator(".session-review-button");
    await expect(review).toHaveText("review");
    await review.click();
    await expect(first.getByTestId("session-review")).toHaveText(fake.reply);
    await expect(review).toHaveText("↻");
    await expect(page.locator('.content [aria-busy="true"]')).toHaveCount(0);
    await shoot(page, "sessions");
  } finally {
    await fake.stop();
  }
});

test("study items and tilt reports show the server's answers; an item opens the replayer", async ({
  page,
  feltwise,
}) => {
  const fake = await FakeProvider.start();
  fake.reply = "Thin value on the river; fine.";
  try {
    await openSessions(page, feltwise, fake.env());
    const study = page.getByTestId("study");
    const items = study.locator(".study-item");
    // The page's request fills the note cache; the test's answer is then the page's.
    await expect(items.first()).toBeVisible();
    const queue = await feltwise.api("/api/study?limit=12&annotate_n=6");
    expect(queue.count).toBeGreaterThan(0);
    await expect(items).toHaveCount(queue.items.length);
    await study.getByRole("button", { name: "Refresh the study queue" }).click();
    await expect(study.getByRole("button", { name: "Refresh the study queue" })).toHaveText("↻");
    for (const [i, item] of queue.items.entries()) {
      const view = studyItem(item);
      await expect(items.nth(i).locator("span")).toHaveText([
        view.board,
        view.pot,
        view.net.text,
        view.detail,
      ]);
    }
    await expect(items.filter({ hasText: `🧠 ${fake.reply}` }).first()).toBeVisible();

    const tilt = await feltwise.api("/api/tilt");
    const reports = page.getByTestId("tilt-report");
    await expect(reports).toHaveCount(tilt.reports.length);
    for (const [i, report] of tilt.reports.entries()) {
      const view = tiltReport(report);
      await expect(reports.nth(i).locator(".tilt-lens")).toHaveText(`${view.lens} ${view.sample}`);
      await expect(reports.nth(i).locator(".tilt-drift")).toHaveText(
        view.drifts.map((d) => `${d.change} ${d.delta}`),
      );
      await expect(reports.nth(i).locator(".tilt-drift.looser")).toHaveCount(
        view.drifts.filter((d) => d.looser).length,
      );
    }
    await expect(page.locator('.content [aria-busy="true"]')).toHaveCount(0);
    await page.getByTestId("tilt").scrollIntoViewIfNeeded();
    await shoot(page, "sessions-study-tilt");

    const top = queue.items[0];
    await items.first().click();
    const dialog = page.getByRole("dialog", { name: `Hand #${top.hand_id}` });
    await expect(dialog.getByTestId("replay-counter")).toHaveText(/^1 \/ \d+$/);
    await page.keyboard.press("Escape");
    await expect(dialog).toHaveCount(0);
  } finally {
    await fake.stop();
  }
});

test("without a key a session review and the notes name the missing key", async ({
  page,
  feltwise,
}) => {
  await openSessions(page, feltwise);
  const first = page.getByTestId("session").first();
  await first.locator(".session-review-button").click();
  await expect(first.locator(".session-review-button")).toHaveText("↻");
  const answer = await feltwise.api("/api/sessions/1/review");
  expect(answer.review).toBe("");
  expect(answer.reason).toMatch(/_API_KEY/);
  await expect(first.getByTestId("session-review")).toHaveText(answer.reason);

  // Study items without notes show their reasons, and the panel says once why notes are missing.
  const queue = await feltwise.api("/api/study?limit=12&annotate_n=6");
  const study = page.getByTestId("study");
  await expect(study.locator(".study-detail").first()).toHaveText(
    queue.items[0].reasons.join(" · "),
  );
  await expect(study.locator(".panel-note")).toHaveText(queue.items[0].note_reason);
});

test("an empty database shows each panel's empty state", async ({ page, feltwise }) => {
  await feltwise.start();
  await feltwise.api("/api/onboarding", jsonPost({ hero_name: "Hero" }));
  await feltwise.completeOnboarding();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "Sessions" }).click();
  await expect(page.getByText("No sessions yet")).toBeVisible();
  await expect(page.getByText("No hands to study yet")).toBeVisible();
  await expect(
    page.getByText("✓ No tilt or fatigue pattern detected. Your play stays consistent."),
  ).toBeVisible();
});

function jsonPost(body: unknown): RequestInit {
  return {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  };
}

test("sessions of two currencies show each net in its own currency", async ({ page, feltwise }) => {
  feltwise.importHands(1, 300);
  feltwise.importHands(2, 300, "EUR");
  await feltwise.start();
  await feltwise.completeOnboarding();
  await feltwise.settledSummary();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "Sessions" }).click();
  const sessions: any[] = await feltwise.api("/api/sessions");
  const nets = page.getByTestId("session-net");
  await expect(nets).toHaveCount(sessions.length);
  // With two currencies a single net names no currency of its own (the frame knows several).
  await expect(nets).toHaveText(sessions.map((s) => partsText(sessionNet(s, null))));
  for (const [i, s] of sessions.entries()) {
    if (s.net_cents_by_currency?.EUR !== undefined) await expect(nets.nth(i)).toContainText("€");
  }
});

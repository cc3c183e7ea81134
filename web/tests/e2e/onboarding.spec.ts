// The first-run flow against the real server: from a fresh HOME through a folder of generated
// hands to the Dashboard, the path without a folder, the folder checks, the coach's first read
// from a provider on loopback, and the macOS texts.
import { join } from "node:path";
import type { Page } from "@playwright/test";
import {
  answerQuestions, expect, FakeProvider, generateHands, shoot, test,
} from "./feltwise";

const kMissing = "⚠️ That folder doesn't exist on this machine. Check the path and try again.";
const kUnverified = "⚠️ Could not verify the folder. You can continue anyway.";
const kQuestion = "Based on my stats, what's the one thing I should focus on improving? Give " +
  "me one specific, actionable insight in 2-3 sentences.";

function heading(page: Page, name: string) {
  return page.getByRole("heading", { name, exact: true });
}

// The classes of the progress dots, "done", "active" or "todo" each.
async function dots(page: Page): Promise<string[]> {
  return page.locator(".ob-dot").evaluateAll((all) =>
    all.map((dot) => dot.className.replace(/.*ob-dot-/, "")));
}

// From the splash to the folder step with the screen name `name`, typed and sent with Enter.
async function toFolderStep(page: Page, name: string): Promise<void> {
  await expect(heading(page, "What's your screen name at the table?")).toBeVisible();
  const field = page.getByRole("textbox", { name: "Screen name" });
  await expect(field).toBeFocused();
  await field.fill(name);
  await field.press("Enter");
  await expect(heading(page, "Where does PokerStars save your hands?")).toBeVisible();
}

// Pastes `path` into the folder field and asks for it to be used.
async function useFolder(page: Page, path: string): Promise<void> {
  await page.getByRole("textbox", { name: "Hand history folder" }).fill(path);
  await page.getByRole("button", { name: "Use this folder" }).click();
}

test("first run with a folder of hands ends on the Dashboard with those hands", async ({
  page,
  feltwise,
}) => {
  const folder = join(feltwise.home, "hh");
  const hands = generateHands(folder, 5, 150);
  await feltwise.start();
  await page.goto(feltwise.url + "/");

  await expect(page.getByText("Your AI poker coach. Let's find your leaks.")).toBeVisible();
  await expect(page.locator(".ob-logo")).toBeVisible();
  await shoot(page, "onboarding-0-splash");

  await expect(heading(page, "What's your screen name at the table?")).toBeVisible();
  expect(await dots(page)).toEqual(["active", "todo", "todo", "todo", "todo"]);
  await shoot(page, "onboarding-1-name");

  await toFolderStep(page, "Hero");
  expect(await dots(page)).toEqual(["done", "active", "todo", "todo", "todo"]);
  // In a browser on Linux: the Wine folder with the typed name, and no folder dialog.
  await expect(page.getByText("On Linux, PokerStars runs under Wine")).toBeVisible();
  await expect(page.locator(".ob-path")).toContainText("/PokerStars/HandHistory/Hero/");
  await expect(page.getByRole("button", { name: "📂 Browse for the folder…" })).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Use this folder" })).toBeDisabled();
  await shoot(page, "onboarding-2-folder");

  await useFolder(page, join(feltwise.home, "no-such-folder"));
  await expect(page.getByRole("alert")).toHaveText(kMissing);
  await expect(heading(page, "Where does PokerStars save your hands?")).toBeVisible();
  await shoot(page, "onboarding-2-folder-missing");

  await useFolder(page, `  ${folder}  `);
  await expect(heading(page, "Do you know what VPIP and PFR mean?")).toBeVisible();
  expect(await dots(page)).toEqual(["done", "done", "active", "todo", "todo"]);
  // The answers are reached with the keyboard, and the focused one shows it.
  await page.keyboard.press("Tab");
  const first = page.getByRole("button", { name: "Yes, I know these" });
  await expect(first).toBeFocused();
  expect(await first.evaluate((el) => getComputedStyle(el).outlineStyle)).toBe("solid");
  await shoot(page, "onboarding-3-vpip");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await expect(page.getByRole("button", { name: "No idea" })).toBeFocused();
  await page.keyboard.press("Enter");

  await expect(heading(page, "Are you familiar with GTO concepts?")).toBeVisible();
  await shoot(page, "onboarding-4-gto");
  await page.getByRole("button", { name: "I've heard of it" }).click();

  await expect(heading(page, "Have you used a HUD before?")).toBeVisible();
  await shoot(page, "onboarding-5-hud");
  await page.getByRole("button", { name: "No, this is my first" }).click();

  await expect(heading(page, "Your coach's first read")).toBeVisible();
  const setup = await feltwise.api("/api/onboarding");
  expect([setup.hero_name, setup.skill_level, setup.hh_folder]).toEqual([
    "Hero", "beginner", folder,
  ]);
  const next = page.getByRole("button", { name: "Continue", exact: true });
  await expect(next).toBeVisible({ timeout: 25_000 });
  expect(await dots(page)).toEqual(["done", "done", "done", "done", "active"]);
  await shoot(page, "onboarding-7-first-read");
  await next.click();

  await expect(heading(page, "You're all set, Hero.")).toBeVisible();
  expect(await dots(page)).toEqual(["done", "done", "done", "done", "done"]);
  // Without the desktop app there is no permission to ask for.
  await expect(page.getByTestId("permission-card")).toHaveCount(0);
  await shoot(page, "onboarding-8-all-set");
  await page.getByRole("button", { name: "Enter Feltwise →" }).click();

  // The server watches the folder; the Dashboard counts its hands once they are stored.
  await expect(page.getByTestId("header-who")).toHaveText(`Hero · ${hands} hands`, {
    timeout: 30_000,
  });
  expect((await feltwise.api("/api/onboarding")).onboarded).toBe(true);
  await shoot(page, "onboarding-dashboard");
});

test("without a folder: the folder checks, then what to do next, then the app", async ({
  page,
  feltwise,
}) => {
  await feltwise.start();
  await page.goto(feltwise.url + "/");
  await toFolderStep(page, "Villain");

  // A check the server does not answer leaves the user on the step, free to skip.
  await page.route("**/api/onboarding/check-folder", (route) => route.abort());
  await useFolder(page, "/somewhere");
  await expect(page.getByRole("alert")).toHaveText(kUnverified);
  await expect(page.getByRole("button", { name: "Use this folder" })).toBeEnabled();
  await page.getByRole("button", { name: "Skip for now — I'll set this up later" }).click();

  await answerQuestions(page);
  await expect(heading(page, "No hands found yet")).toBeVisible();
  await expect(page.getByText('"Save My Hand History"')).toBeVisible();
  await expect(page.locator(".ob-dot")).toHaveCount(0);
  await shoot(page, "onboarding-9-no-folder");

  await page.getByRole("button", { name: "Enter Feltwise →" }).click();
  await expect(page.getByRole("heading", { name: "No hands yet" })).toBeVisible();
  // Only the completion reached the server: no profile without a folder.
  const setup = await feltwise.api("/api/onboarding");
  expect([setup.onboarded, setup.hero_name, setup.hh_folder]).toEqual([true, "", ""]);
});

test("the coach's first read comes from the AI provider", async ({ page, feltwise }) => {
  const provider = await FakeProvider.start();
  try {
    provider.reply = "Stop calling 3-bets out of position with weak aces.";
    feltwise.importHands(3, 200);
    await feltwise.start(provider.env());
    await page.goto(feltwise.url + "/");
    await toFolderStep(page, "Hero");
    await useFolder(page, feltwise.home);
    await page.getByRole("button", { name: "Yes, I know these" }).click();
    await page.getByRole("button", { name: "Yes, I study GTO" }).click();
    await page.getByRole("button", { name: "No, this is my first" }).click();

    await expect(page.getByTestId("first-read")).toHaveText(provider.reply);
    expect(JSON.stringify(provider.requests.map((r) => r.body))).toContain(
      JSON.stringify(kQuestion).slice(1, -1));
    expect((await feltwise.api("/api/onboarding")).skill_level).toBe("advanced");
    await shoot(page, "onboarding-7-first-read-answer");
  } finally {
    await provider.stop();
  }
});

test.describe("on a Mac", () => {
  test.use({
    userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/537.36 " +
      "(KHTML, like Gecko) Chrome/126.0 Safari/537.36",
  });

  test("the folder step names the Mac's folder and Finder", async ({ page, feltwise }) => {
    await feltwise.start();
    await page.goto(feltwise.url + "/");
    await toFolderStep(page, "Hero");
    await expect(page.getByText("On Mac, PokerStars usually saves hands here:")).toBeVisible();
    await expect(page.locator(".ob-path")).toHaveText(
      "~/Library/Application Support/PokerStars/HandHistory/Hero/");
    await expect(page.getByText(
      "💡 In Finder, press ⌘⇧G and paste the path to check it exists.")).toBeVisible();
    await shoot(page, "onboarding-2-folder-mac");
  });
});

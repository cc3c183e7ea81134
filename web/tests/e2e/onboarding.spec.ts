// The first-run flow against the real server: from a fresh HOME through a folder of generated
// hands to the Dashboard, the path without a folder, the folder checks, the coach's first read
// from a provider on loopback, and the macOS texts.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { answerQuestions, expect, FakeProvider, generateHands, shoot, test } from "./feltwise";

// PokerStars' hand-history folder under Wine's default prefix in `home` (Windows user "player").
const kWineHandHistory = (home: string) =>
  join(
    home,
    ".wine",
    "drive_c",
    "users",
    "player",
    "AppData",
    "Local",
    "PokerStars",
    "HandHistory",
  );

const kMissing = "⚠️ That folder doesn't exist on this machine. Check the path and try again.";
const kFallback =
  "Your coach is ready in the Coach tab — ask it anything about your game once " +
  "you’ve had a look around.";
const kUnverified = "⚠️ Could not verify the folder. You can continue anyway.";
const kQuestion =
  "Based on my stats, what's the one thing I should focus on improving? Give " +
  "me one specific, actionable insight in 2-3 sentences.";

function heading(page: Page, name: string) {
  return page.getByRole("heading", { name, exact: true });
}

// Screenshots of the step shown, once its fade-in has ended.
async function shootStep(page: Page, name: string): Promise<void> {
  await page.locator(".ob-step").evaluate((step) =>
    Promise.all(
      step
        .getAnimations({ subtree: true })
        .filter((a) => Number.isFinite(a.effect?.getComputedTiming().endTime))
        .map((a) => a.finished),
    ),
  );
  await page.mouse.move(0, 0);
  await shoot(page, name);
}

// The classes of the progress dots, "done", "active" or "todo" each.
async function dots(page: Page): Promise<string[]> {
  return page
    .locator(".ob-dot")
    .evaluateAll((all) => all.map((dot) => dot.className.replace(/.*ob-dot-/, "")));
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

  const tagline = page.getByText("Your AI poker coach. Let's find your leaks.");
  await expect(tagline).toBeVisible();
  await expect(page.locator(".ob-logo")).toBeVisible();
  await shootStep(page, "onboarding-0-splash");

  await expect(heading(page, "What's your screen name at the table?")).toBeVisible();
  expect(await dots(page)).toEqual(["active", "todo", "todo", "todo", "todo"]);
  await shootStep(page, "onboarding-1-name");

  await toFolderStep(page, "Hero");
  expect(await dots(page)).toEqual(["done", "active", "todo", "todo", "todo"]);
  // In a browser on Linux: the Wine folder with the typed name, and no folder dialog.
  await expect(page.getByText("On Linux, PokerStars runs under Wine")).toBeVisible();
  await expect(page.locator(".ob-path")).toContainText("/PokerStars/HandHistory/Hero/");
  await expect(page.getByRole("button", { name: "📂 Browse for the folder…" })).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Use this folder" })).toBeDisabled();
  await shootStep(page, "onboarding-2-folder");

  await useFolder(page, join(feltwise.home, "no-such-folder"));
  await expect(page.getByRole("alert")).toHaveText(kMissing);
  await expect(heading(page, "Where does PokerStars save your hands?")).toBeVisible();
  await shootStep(page, "onboarding-2-folder-missing");

  await useFolder(page, `  ${folder}  `);
  await expect(heading(page, "Do you know what VPIP and PFR mean?")).toBeVisible();
  expect(await dots(page)).toEqual(["done", "done", "active", "todo", "todo"]);
  // The answers are reached with the keyboard from the step's heading, which takes the focus
  // a frame after it is drawn, and the focused one shows it.
  await expect(heading(page, "Do you know what VPIP and PFR mean?")).toBeFocused();
  await page.keyboard.press("Tab");
  const first = page.getByRole("button", { name: "Yes, I know these" });
  await expect(first).toBeFocused();
  await expect(first).toHaveCSS("outline-style", "solid");
  await shootStep(page, "onboarding-3-vpip");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  await expect(page.getByRole("button", { name: "No idea" })).toBeFocused();
  await page.keyboard.press("Enter");

  await expect(heading(page, "Are you familiar with GTO concepts?")).toBeVisible();
  await shootStep(page, "onboarding-4-gto");
  await page.getByRole("button", { name: "I've heard of it" }).click();

  await expect(heading(page, "Have you used a HUD before?")).toBeVisible();
  await shootStep(page, "onboarding-5-hud");
  await page.getByRole("button", { name: "No, this is my first" }).click();

  await expect(heading(page, "Your coach's first read")).toBeVisible();
  const setup = await feltwise.api("/api/onboarding");
  expect([setup.hero_name, setup.skill_level, setup.hh_folder]).toEqual([
    "Hero",
    "beginner",
    folder,
  ]);
  const next = page.getByRole("button", { name: "Continue", exact: true });
  await expect(next).toBeVisible({ timeout: 25_000 });
  expect(await dots(page)).toEqual(["done", "done", "done", "done", "active"]);
  await shootStep(page, "onboarding-7-first-read");
  await next.click();

  await expect(heading(page, "You're all set, Hero.")).toBeVisible();
  expect(await dots(page)).toEqual(["done", "done", "done", "done", "done"]);
  // Without the desktop app there is no permission to ask for.
  await expect(page.getByTestId("permission-card")).toHaveCount(0);
  await shootStep(page, "onboarding-8-all-set");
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
  await shootStep(page, "onboarding-9-no-folder");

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
      JSON.stringify(kQuestion).slice(1, -1),
    );
    expect((await feltwise.api("/api/onboarding")).skill_level).toBe("advanced");
    await shootStep(page, "onboarding-7-first-read-answer");
  } finally {
    await provider.stop();
  }
});

test.describe("on a Mac", () => {
  test.use({
    userAgent:
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/537.36 " +
      "(KHTML, like Gecko) Chrome/126.0 Safari/537.36",
  });

  test("the Mac's texts, and the coach's fallback when it fails", async ({ page, feltwise }) => {
    await feltwise.start();
    await page.goto(feltwise.url + "/");
    await toFolderStep(page, "Hero");
    await expect(page.getByText("On Mac, PokerStars usually saves hands here:")).toBeVisible();
    await expect(page.locator(".ob-path")).toHaveText(
      "~/Library/Application Support/PokerStars/HandHistory/Hero/",
    );
    await expect(
      page.getByText("💡 In Finder, press ⌘⇧G and paste the path to check it exists."),
    ).toBeVisible();
    await shootStep(page, "onboarding-2-folder-mac");

    // A coach request that fails shows the fallback.
    await page.route("**/api/coach", (route) => route.abort());
    await useFolder(page, feltwise.home);
    await answerQuestions(page);
    await expect(page.getByTestId("first-read")).toHaveText(kFallback);
    await shootStep(page, "onboarding-7-first-read-fallback");
    await page.getByRole("button", { name: "Continue", exact: true }).click();
    await expect(heading(page, "You're all set, Hero.")).toBeVisible();
  });
});

test("two detected screens: the second one's name and folder, without the folder step", async ({
  page,
  feltwise,
}) => {
  // PokerStars under Wine on this machine: its hand-history folders inside the default prefix,
  // where the server looks for them.
  const first = join(kWineHandHistory(feltwise.home), "Villain");
  const second = join(kWineHandHistory(feltwise.home), "Hero");
  generateHands(first, 1, 20);
  generateHands(second, 2, 60);
  await feltwise.start();
  const { screens } = await feltwise.api("/api/onboarding/detect-screens");
  expect(screens.map((s: any) => [s.screen, s.folder])).toEqual(
    expect.arrayContaining([
      ["Villain", first],
      ["Hero", second],
    ]),
  );
  await page.goto(feltwise.url + "/");
  await expect(heading(page, "What's your screen name at the table?")).toBeVisible();
  await expect(page.getByText("✅ Found on this computer — tap yours:")).toBeVisible();
  await expect(page.locator(".ob-screen")).toHaveText(
    screens.map((s: any) => `${s.screen}${s.hand_files} hand file${s.hand_files === 1 ? "" : "s"}`),
  );
  await expect(page.getByText("or type it")).toBeVisible();
  await shootStep(page, "onboarding-1-screens");

  await page
    .locator(".ob-screen")
    .nth(screens.findIndex((s: any) => s.screen === "Hero"))
    .click();
  await expect(heading(page, "Do you know what VPIP and PFR mean?")).toBeVisible();
  await answerQuestions(page);
  await expect(heading(page, "Your coach's first read")).toBeVisible();
  const setup = await feltwise.api("/api/onboarding");
  expect([setup.hero_name, setup.hh_folder]).toEqual(["Hero", second]);
});

test("a folder found for the typed name, and entering one by hand instead", async ({
  page,
  feltwise,
}) => {
  const found = join(kWineHandHistory(feltwise.home), "Hero");
  mkdirSync(found, { recursive: true });
  await feltwise.start();
  await page.goto(feltwise.url + "/");
  // The folder is offered as a detected screen too; typing the name finds it as well.
  await expect(page.locator(".ob-screen")).toHaveText([/^Hero/]);
  const field = page.getByRole("textbox", { name: "Screen name" });
  await field.fill("Hero");
  await field.press("Enter");
  await expect(heading(page, "Where does PokerStars save your hands?")).toBeVisible();
  await expect(page.getByText("✅ Found it:")).toBeVisible();
  await expect(page.locator(".ob-path")).toHaveText(found);
  await shootStep(page, "onboarding-2-folder-found");

  await page.getByRole("button", { name: "Enter manually" }).click();
  await expect(page.getByRole("textbox", { name: "Hand history folder" })).toBeFocused();
  await expect(page.locator(".ob-path")).toContainText("/PokerStars/HandHistory/Hero/");
  await expect(page.getByText("✅ Found it:")).toHaveCount(0);
});

// The desktop app's command bridge as the app provides it: the platform, the folder dialog
// (answering `folder`) and the Screen Recording permission, not yet granted. Each command
// posted is kept in window.feltwiseCommands.
function desktopBridge(folder: string): void {
  const w = window as any;
  const answers: Record<string, unknown> = {
    platform: "macos",
    pick_folder: folder,
    screen_permission_status: false,
    request_screen_permission: true,
  };
  w.feltwiseCommands = [];
  w.webkit = {
    messageHandlers: {
      feltwise: {
        postMessage(message: { cmd: string; args: unknown }) {
          w.feltwiseCommands.push(message);
          return Promise.resolve(answers[message.cmd] ?? null);
        },
      },
    },
  };
}

test("in the desktop app: the folder dialog and the precise-HUD permission", async ({
  page,
  feltwise,
}) => {
  const folder = join(feltwise.home, "hh");
  generateHands(folder, 4, 30);
  await feltwise.start();
  await page.addInitScript(desktopBridge, folder);
  await page.goto(feltwise.url + "/");
  await toFolderStep(page, "Hero");
  // The app says it runs on macOS, whatever the browser's own strings say.
  await expect(page.getByText("On Mac, PokerStars usually saves hands here:")).toBeVisible();
  await expect(page.getByText("or paste the path")).toBeVisible();
  await shootStep(page, "onboarding-2-folder-app");

  await page.getByRole("button", { name: "📂 Browse for the folder…" }).click();
  await expect(heading(page, "Do you know what VPIP and PFR mean?")).toBeVisible();
  await answerQuestions(page);
  await page.getByRole("button", { name: "Continue", exact: true }).click({ timeout: 25_000 });

  const card = page.getByTestId("permission-card");
  await expect(card).toContainText("🎯 One more thing — precise HUD positioning");
  await expect(card).toContainText("(Screen Recording permission)");
  await shootStep(page, "onboarding-8-permission");
  await page.getByRole("button", { name: "Enable precise HUD" }).click();
  // The card's new title takes the focus of the button that went away.
  await expect(page.getByRole("heading", { name: "✅ Almost done" })).toBeFocused();
  await expect(card).toContainText("Tick Feltwise in the System Settings window that opened");
  await shootStep(page, "onboarding-8-permission-asked");

  const commands = await page.evaluate(() => (window as any).feltwiseCommands);
  expect(commands).toContainEqual({
    cmd: "pick_folder",
    args: { title: "Select your PokerStars Hand History folder", directory: true, multiple: false },
  });
  expect(commands.map((c: { cmd: string }) => c.cmd)).toContain("request_screen_permission");
  expect((await feltwise.api("/api/onboarding")).hh_folder).toBe(folder);
  await page.getByRole("button", { name: "Enter Feltwise →" }).click();
  await expect(page.getByRole("tablist")).toBeVisible();
});

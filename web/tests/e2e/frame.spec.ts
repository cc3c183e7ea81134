// The main window's frame against the real server: the first run, the Dashboard's figures,
// the refresh on new hands and the wait for a server that is not up yet.
import { readFileSync } from "node:fs";
import { join, normalize } from "node:path";
import { fixed } from "../../src/lib/format";
import {
  expect,
  kDistDir,
  onboardWithoutFolder,
  shoot,
  test,
  type FeltwiseServer,
} from "./feltwise";
import type { Page } from "@playwright/test";

const kStarting = "Starting the Feltwise engine… first launch can take a minute or two.";

// The header's "<player> · <hands> hands" for the server's summary once it holds every hand.
async function whoLine(feltwise: FeltwiseServer): Promise<string> {
  const summary = await feltwise.settledSummary();
  return `${summary.player} · ${summary.hands} hands`;
}

// Starts the server with `hands` generated hands, onboarding done.
async function startWithHands(feltwise: FeltwiseServer, hands: number): Promise<void> {
  feltwise.importHands(1, hands);
  await feltwise.start();
  await feltwise.completeOnboarding();
}

// The origins of every /api request the page makes from now on.
function apiOrigins(page: Page): string[] {
  const origins: string[] = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith("/api")) origins.push(url.origin);
  });
  return origins;
}

test("first run: onboarding, then the empty state until hands arrive", async ({
  page,
  feltwise,
}) => {
  await feltwise.start();
  await page.goto(feltwise.url + "/");
  await expect(page.getByTestId("onboarding")).toBeVisible();
  await expect(page.getByRole("tablist")).toHaveCount(0);

  await onboardWithoutFolder(page);
  await expect(page.getByRole("heading", { name: "No hands yet" })).toBeVisible();
  await expect(page.getByText("Need to enable hand history?")).toBeVisible();
  await expect(page.getByText("Or import hands manually:")).toBeVisible();
  expect((await feltwise.api("/api/onboarding")).onboarded).toBe(true);
  expect(await page.evaluate(() => localStorage.getItem("feltwise_onboarded"))).toBe("true");
  await shoot(page, "no-hands");

  // Settings stays reachable without hands; the empty state's Retry picks up new hands.
  await page.getByRole("tab", { name: "Settings" }).click();
  await expect(page.getByRole("heading", { name: "🔄 Hand Sync" })).toBeVisible();
  await page.getByRole("tab", { name: "Dashboard" }).click();
  feltwise.importHands(1, 120);
  await page.getByRole("button", { name: "↻ Retry" }).click();
  await expect(page.getByTestId("header-who")).toHaveText(await whoLine(feltwise));
});

test("the Dashboard and Players show the server's figures", async ({ page, feltwise }) => {
  await startWithHands(feltwise, 400);
  const summary = await feltwise.api("/api/summary");
  const opponents = await feltwise.api("/api/opponents?min_hands=15");

  // The server is not on its default port: the pages ask the server that served them.
  expect(feltwise.port).not.toBe(8765);
  const origins = apiOrigins(page);
  await page.goto(feltwise.url + "/");
  await expect(page.getByTestId("header-who")).toHaveText(
    `${summary.player} · ${summary.hands} hands`,
  );
  await expect(page.getByTestId("card-VPIP")).toContainText(`${fixed(summary.vpip_pct, 1)}%`);
  await expect(page.getByTestId("card-PFR")).toContainText(`${fixed(summary.pfr_pct, 1)}%`);
  await expect(page.getByTestId("card-AF")).toContainText(fixed(summary.aggression_factor, 2));
  expect(origins.length).toBeGreaterThan(0);
  expect(new Set(origins)).toEqual(new Set([feltwise.url]));
  await shoot(page, "dashboard");

  const tabs = page.getByRole("tab");
  await expect(tabs).toHaveText([
    "Dashboard",
    "Coach",
    "Graphs",
    "Progress",
    "Players",
    "Sessions",
    "HUD",
    "Search",
    "Settings",
  ]);
  // The tabs are reached with the keyboard: Tab into the bar, arrows along it.
  await page.getByRole("tab", { name: "Dashboard" }).focus();
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowRight");
  await expect(page.getByRole("tab", { name: "Players" })).toBeFocused();
  await expect(page.getByRole("tab", { name: "Players" })).toHaveAttribute("aria-selected", "true");
  await expect(
    page.getByRole("heading", { name: `Opponents (${opponents.length})` }),
  ).toBeVisible();
  await expect(page.getByRole("row")).toHaveCount(opponents.length + 1);
  await shoot(page, "players");

  await page.keyboard.press("ArrowLeft");
  await expect(page.getByRole("tab", { name: "Progress" })).toHaveAttribute(
    "aria-selected",
    "true",
  );
  await expect(page.getByRole("heading", { name: "Progress" })).toBeVisible();
});

test("the auto-refresh button says what it does", async ({ page, feltwise }) => {
  await startWithHands(feltwise, 60);
  await page.goto(feltwise.url + "/");
  const toggle = page.locator(".refresh-toggle");
  await expect(toggle).toHaveText("⟳");
  await expect(toggle).toHaveAttribute("title", "Auto-refresh ON (click to pause)");
  await toggle.click();
  await expect(toggle).toHaveText("↻");
  await expect(toggle).toHaveAttribute("title", "Auto-refresh OFF (click to resume)");
  // Switching it back on reloads at once.
  const reloaded = page.waitForResponse((r) => r.url().includes("/api/summary"));
  await toggle.click();
  await reloaded;
  await expect(toggle).toHaveText("⟳");
});

test("hands imported while the page is open appear without a reload", async ({
  page,
  feltwise,
}) => {
  await startWithHands(feltwise, 150);
  await page.goto(feltwise.url + "/");
  const who = page.getByTestId("header-who");
  const before = await whoLine(feltwise);
  await expect(who).toHaveText(before);
  // Once the page has read the hand count, a new import changes it.
  await page.waitForResponse((r) => r.url().endsWith("/api/onboarding"));

  feltwise.importHands(2, 150);
  const after = await whoLine(feltwise);
  expect(after).not.toBe(before);
  await expect(who).toHaveText(after, { timeout: 15_000 });
  await shoot(page, "dashboard-refreshed");
});

test("the starting message while the server is down, then the data", async ({ page, feltwise }) => {
  await startWithHands(feltwise, 120);
  const expected = await whoLine(feltwise);
  await feltwise.stop();

  // With the server down the pages come from web/dist on disk, at the server's address.
  await page.route(
    (url) => url.origin === feltwise.url && !url.pathname.startsWith("/api"),
    (route) => {
      const path = new URL(route.request().url()).pathname;
      const file = normalize(join(kDistDir, path === "/" ? "index.html" : path));
      if (!file.startsWith(kDistDir)) return route.abort();
      return route.fulfill({ body: readFileSync(file), contentType: contentType(file) });
    },
  );
  await page.goto(feltwise.url + "/");
  await expect(page.getByText(kStarting)).toBeVisible();
  await expect(page.getByRole("tablist")).toBeVisible();
  await shoot(page, "starting");

  await feltwise.start();
  await expect(page.getByTestId("header-who")).toHaveText(expected, { timeout: 15_000 });
  await expect(page.getByText(kStarting)).toHaveCount(0);
});

function contentType(file: string): string {
  if (file.endsWith(".html")) return "text/html";
  if (file.endsWith(".js")) return "text/javascript";
  if (file.endsWith(".css")) return "text/css";
  return "application/octet-stream";
}

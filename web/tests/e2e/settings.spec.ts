// The Settings page against the real server: the profile and the coach's instructions saved
// and read back, a folder watched with its first pass and stopped, several hand files imported
// in one upload, the three exports downloaded, clearing all hands cancelled and confirmed, the
// desktop app's panels (hidden in a plain browser, shown through its command bridge), and the
// stored heroes offered when the saved screen name has no hands.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { diagnosisText, firstScanProgress, syncStatus, watchingText } from "../../src/lib/settings";
import { expect, generateHands, shoot, test, type FeltwiseServer } from "./feltwise";

async function openSettings(page: Page, feltwise: FeltwiseServer): Promise<void> {
  await feltwise.start();
  await feltwise.completeOnboarding();
  await page.goto(feltwise.url + "/");
  await page.getByRole("tab", { name: "Settings" }).click();
  await expect(page.getByRole("heading", { name: "🔄 Hand Sync" })).toBeVisible();
}

const panel = (page: Page, title: string) => page.getByRole("region", { name: title });

// The hand texts of the generated files in `folder`, each hand on its own, in file order.
function handTexts(folder: string): string[] {
  return readdirSync(folder)
    .sort()
    .flatMap((name) => readFileSync(join(folder, name), "utf8").split(/\n\s*\n(?=PokerStars )/))
    .map((text) => text.trim() + "\n\n\n")
    .filter((text) => text.startsWith("PokerStars "));
}

test("the profile and the coach's instructions are saved and read back", async ({
  page,
  feltwise,
}) => {
  await openSettings(page, feltwise);
  const profile = panel(page, "👤 Player Profile");
  const name = profile.getByRole("textbox", { name: "Screen name" });
  await name.fill("  ");
  await profile.getByRole("button", { name: /^Advanced/ }).click();
  await profile.getByRole("button", { name: "Save profile" }).click();
  await expect(profile.getByText("✓ Saved")).toBeVisible();
  // A blank name is saved as an empty one.
  expect(await feltwise.api("/api/settings")).toEqual({
    hero_name: "",
    skill_level: "advanced",
    hh_folder: "",
  });
  await name.fill("Hero");
  await profile.getByRole("button", { name: /^Beginner/ }).click();
  await profile.getByRole("button", { name: "Save profile" }).click();
  await expect.poll(async () => (await feltwise.api("/api/settings")).hero_name).toBe("Hero");

  const coach = panel(page, "⚙️ Coach Instructions");
  const prompt = coach.getByRole("textbox", { name: "Coach instructions" });
  const original = await feltwise.api("/api/settings/coach-prompt");
  await expect(prompt).toHaveValue(original.value);
  await expect(coach.getByTestId("prompt-status")).toHaveText("Using default");
  await prompt.fill("Answer in one short paragraph, numbers first.");
  await coach.getByRole("button", { name: "Save", exact: true }).click();
  await expect(coach.getByTestId("prompt-status")).toHaveText("Custom prompt active");
  expect((await feltwise.api("/api/settings/coach-prompt")).value).toBe(
    "Answer in one short paragraph, numbers first.",
  );
  await shoot(page, "settings-saved");

  // Read back after a reload.
  await page.reload();
  await page.getByRole("tab", { name: "Settings" }).click();
  await expect(panel(page, "👤 Player Profile").getByRole("textbox")).toHaveValue("Hero");
  await expect(
    panel(page, "👤 Player Profile").getByRole("button", { name: /^Beginner/ }),
  ).toHaveAttribute("aria-pressed", "true");
  await expect(prompt).toHaveValue("Answer in one short paragraph, numbers first.");
  // Reset saves the default text as the prompt.
  await coach.getByRole("button", { name: "Reset to default" }).click();
  await expect(prompt).toHaveValue(original.default);
  await expect
    .poll(async () => (await feltwise.api("/api/settings/coach-prompt")).value)
    .toBe(original.default);
  await expect(page.getByTestId("build-stamp")).toHaveText(
    /^Feltwise v\d+\.\d+\.\d+( · [0-9a-f]{4,})? · built \d{4}-\d\d-\d\d \d\d:\d\d UTC$/,
  );
});

test("a watched folder shows its first pass, and Stop ends the watching", async ({
  page,
  feltwise,
}) => {
  const folder = join(feltwise.home, "hh");
  generateHands(folder, 7, 300);
  await openSettings(page, feltwise);
  const sync = panel(page, "🔄 Hand Sync");
  await expect(sync.getByTestId("sync-status")).toHaveText("○ Not watching");
  await sync.getByRole("textbox", { name: "Hand-history folder" }).fill(folder);
  await sync.getByRole("button", { name: "Watch folder" }).click();

  let status: any = {};
  await expect
    .poll(async () => {
      status = await feltwise.api("/api/sync/status");
      return status.first_scan?.done === true;
    })
    .toBe(true);
  const shown = syncStatus(status);
  await expect(sync.getByTestId("first-pass")).toContainText(
    firstScanProgress(shown.first_scan)!.text,
  );
  await expect(sync.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "100");
  await expect(sync.getByTestId("sync-status")).toHaveText(watchingText(shown));
  expect(status.first_scan.hands_stored).toBe((await feltwise.api("/api/onboarding")).hand_count);
  await sync.getByTestId("drop-zone").scrollIntoViewIfNeeded();
  await shoot(page, "settings-watching");

  await sync.getByRole("button", { name: "Stop" }).click();
  await expect(sync.getByTestId("sync-status")).toHaveText("○ Not watching");
  await expect(sync.getByRole("textbox", { name: "Hand-history folder" })).toHaveValue("");
  await expect(sync.getByTestId("first-pass")).toHaveCount(0);
  const after = await feltwise.api("/api/sync/status");
  expect([after.active, after.folder]).toEqual([false, ""]);
});

test("three files in one upload: one new hand, forty already there", async ({ page, feltwise }) => {
  const out = mkdtempSync(join(tmpdir(), "feltwise-web-upload-"));
  try {
    generateHands(out, 9, 41);
    const hands = handTexts(out);
    expect(hands).toHaveLength(41);
    await openSettings(page, feltwise);
    // Forty of the hands are stored before.
    const known = new FormData();
    known.append("files", new Blob([hands.slice(0, 40).join("")]), "known.txt");
    const first = await feltwise.api("/api/import", { method: "POST", body: known });
    expect(first.inserted).toBe(40);

    const imports: string[] = [];
    page.on("request", (r) => {
      if (r.url().endsWith("/api/import")) imports.push(r.method());
    });
    const answered = page.waitForResponse((r) => r.url().endsWith("/api/import"));
    await page.getByLabel("Hand-history files").setInputFiles([
      { name: "a.txt", mimeType: "text/plain", buffer: Buffer.from(hands.slice(0, 20).join("")) },
      { name: "b.txt", mimeType: "text/plain", buffer: Buffer.from(hands.slice(20, 40).join("")) },
      { name: "c.txt", mimeType: "text/plain", buffer: Buffer.from(hands[40]!) },
    ]);
    // One upload carried the three files' hands.
    expect((await (await answered).json()).parsed).toBe(41);
    expect(imports).toEqual(["POST"]);
    await expect(page.getByTestId("import-result")).toHaveText(
      "Imported 1 new hand (40 already there)",
    );
    expect((await feltwise.api("/api/onboarding")).hand_count).toBe(41);
    await page.getByTestId("import-result").scrollIntoViewIfNeeded();
    await shoot(page, "settings-imported");
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});

test("each export downloads the server's file", async ({ page, feltwise }) => {
  feltwise.importHands(1, 120);
  await openSettings(page, feltwise);
  const data = panel(page, "📦 Your Data");
  for (const [label, path, file] of [
    ["📄 Hands (CSV)", "/api/export/hands.csv", "feltwise-hands.csv"],
    ["📊 Stats (CSV)", "/api/export/stats.csv", "feltwise-stats.csv"],
    ["🗂 Full backup (JSON)", "/api/export/full.json", "feltwise-export.json"],
  ]) {
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      data.getByRole("link", { name: label }).click(),
    ]);
    expect(download.suggestedFilename()).toBe(file);
    const text = readFileSync((await download.path())!, "utf8");
    expect(text.length).toBeGreaterThan(0);
    if (file.endsWith(".csv")) {
      expect(text).toBe(await (await fetch(feltwise.url + path!)).text());
    } else {
      expect(JSON.parse(text).hands).toHaveLength(120);
    }
  }
});

test("clearing all hands: cancelled sends nothing, confirmed empties the database", async ({
  page,
  feltwise,
}) => {
  feltwise.importHands(1, 60);
  await openSettings(page, feltwise);
  const deletes: string[] = [];
  page.on("request", (r) => {
    if (r.method() === "DELETE") deletes.push(r.url());
  });
  const messages: string[] = [];
  page.once("dialog", (dialog) => {
    messages.push(dialog.message());
    void dialog.dismiss();
  });
  const clear = page.getByRole("button", { name: "🗑 Clear all hands" });
  await clear.click();
  await expect.poll(() => messages).toHaveLength(1);
  expect(messages[0]).toBe(
    "Delete ALL hands? This cannot be undone. Export a backup first if needed.",
  );
  expect((await feltwise.api("/api/onboarding")).hand_count).toBe(60);

  page.once("dialog", (dialog) => void dialog.accept());
  const reloaded = page.waitForEvent("load");
  await clear.click();
  await reloaded;
  // One DELETE in all: the cancelled confirmation sent none.
  expect(deletes).toHaveLength(1);
  await expect(page.getByRole("heading", { name: "No hands yet" })).toBeVisible();
  expect((await feltwise.api("/api/onboarding")).hand_count).toBe(0);
  await shoot(page, "settings-cleared");
  await page.getByRole("button", { name: "Open Settings" }).click();
  await expect(page.getByTestId("drop-zone")).toBeVisible();

  // With the server gone, the confirmed clear says it failed.
  await feltwise.stop();
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await clear.click();
  await expect
    .poll(() => alerts)
    .toEqual([
      "Delete ALL hands? This cannot be undone. Export a backup first if needed.",
      "Failed to clear data",
    ]);
});

// The desktop app's command bridge with every answer given as JSON text: the platform
// `platform`, the folder dialog answering `folder`, Screen Recording granted as `granted` says,
// the display session `session`, no poker window, and a move that answers false. Each command
// posted is kept in window.feltwiseCommands.
function desktopBridge({
  platform,
  folder,
  granted = false,
  session = "x11",
}: {
  platform: string;
  folder: string;
  granted?: boolean;
  session?: string;
}): void {
  const w = window as any;
  const answers: Record<string, unknown> = {
    platform,
    pick_folder: folder,
    display_session: session,
    screen_permission_status: granted,
    request_screen_permission: true,
    debug_list_poker_windows: [],
    debug_hud_state: { table_detected: false, frontmost: "Terminal" },
    set_overlay_interactive: null,
    move_to_applications: false,
  };
  w.feltwiseCommands = [];
  w.webkit = {
    messageHandlers: {
      feltwise: {
        postMessage(message: { cmd: string; args: unknown }) {
          w.feltwiseCommands.push(message);
          return Promise.resolve(JSON.stringify(answers[message.cmd] ?? null));
        },
      },
    },
  };
}

test("the desktop app's panels: hidden in a browser, offered through the app's bridge", async ({
  page,
  feltwise,
}) => {
  await openSettings(page, feltwise);
  await expect(page.getByRole("heading", { name: "⚙️ Coach Instructions" })).toBeVisible();
  await expect(page.getByRole("heading", { name: "🎯 HUD precision" })).toHaveCount(0);
  await expect(page.getByRole("heading", { name: "📁 App Location" })).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Browse…" })).toHaveCount(0);
  await page.getByTestId("build-stamp").scrollIntoViewIfNeeded();
  await shoot(page, "settings-browser");

  const folder = join(feltwise.home, "chosen");
  await page.addInitScript(desktopBridge, { platform: "macos", folder });
  await page.reload();
  await page.getByRole("tab", { name: "Settings" }).click();
  const hud = panel(page, "🎯 HUD precision");
  await expect(hud).toContainText("Grant Screen Recording permission");
  await hud.getByRole("button", { name: "Diagnose HUD…" }).click();
  await expect(hud.getByTestId("hud-diagnosis")).toHaveText(
    diagnosisText([], { table_detected: false, frontmost: "Terminal" }),
  );
  await hud.getByRole("button", { name: "Reposition HUD boxes…" }).click();
  await expect(hud).toContainText("Drag the stat boxes on the overlay to reposition them.");
  await hud.getByRole("button", { name: "Enable precise HUD…" }).click();
  await expect(hud).toContainText("Tick Feltwise in System Settings → Privacy & Security");
  await shoot(page, "settings-app");

  await page.getByRole("button", { name: "Browse…" }).click();
  await expect(page.getByRole("textbox", { name: "Hand-history folder" })).toHaveValue(folder);
  await expect.poll(async () => (await feltwise.api("/api/sync/status")).folder).toBe(folder);

  const alerts: string[] = [];
  page.once("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await page.getByRole("button", { name: "Move to /Applications" }).click();
  await expect.poll(() => alerts).toEqual(["Already in /Applications, or move failed."]);
  const commands = await page.evaluate(() => (window as any).feltwiseCommands);
  expect(commands).toContainEqual({
    cmd: "set_overlay_interactive",
    args: { interactive: true },
  });
  expect(commands).toContainEqual({
    cmd: "pick_folder",
    args: { title: "Select your hand-history folder", directory: true, multiple: false },
  });

  // On Linux (the app reads titles, in a Wayland session through XWayland): precise, no
  // permission to grant and no move, the folder dialog still offered.
  await page.addInitScript(desktopBridge, {
    platform: "linux",
    folder,
    granted: true,
    session: "wayland",
  });
  await page.reload();
  await page.getByRole("tab", { name: "Settings" }).click();
  await expect(panel(page, "🎯 HUD precision")).toContainText("Precise table detection is ON");
  await expect(panel(page, "🎯 HUD precision")).toContainText(
    "Feltwise and PokerStars (under Wine) both run through XWayland",
  );
  await expect(page.getByRole("button", { name: "Enable precise HUD…" })).toHaveCount(0);
  await expect(page.getByRole("heading", { name: "📁 App Location" })).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Browse…" })).toBeVisible();
  await expect(page.getByRole("textbox", { name: "Hand-history folder" })).toHaveAttribute(
    "placeholder",
    /\.wine\/drive_c/,
  );
});

test("a screen name without hands: the stored heroes are offered, one is saved", async ({
  page,
  feltwise,
}) => {
  feltwise.importHands(1, 150);
  await feltwise.start();
  await feltwise.completeOnboarding();
  await feltwise.api("/api/settings", {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ hero_name: "Hera", skill_level: "advanced" }),
  });
  const answer = await fetch(feltwise.url + "/api/summary");
  const body = await answer.json();
  expect([answer.status, body.heroes]).toEqual([404, ["Hero"]]);
  await page.goto(feltwise.url + "/");
  await expect(page.getByRole("alert")).toHaveText(`⚠ ${body.detail}`);
  await shoot(page, "settings-wrong-hero");
  await page.getByTestId("hero-choice").getByRole("button", { name: "Hero" }).click();
  const summary = await feltwise.settledSummary();
  await expect(page.getByTestId("header-who")).toHaveText(`Hero · ${summary.hands} hands`);
  expect(await feltwise.api("/api/settings")).toEqual({
    hero_name: "Hero",
    skill_level: "advanced",
    hh_folder: "",
  });
});

// The main page in Debian's chromium. Opens the page once to warm the browser (as the desktop
// app's long-lived view is), then RUNS times more, and measures, per run, in ms from the
// navigation's start: when the last API answer read before the data were parsed had arrived
// (resource timing), and the page's own marks "feltwise:data-parsed" (the data load's JSON
// read) and "feltwise:dashboard-drawn" (cards and chart on screen).
// Then, in the same page with the caches warm (every tab visited once before):
//   - per tab, the time from its click to its content drawn: the content area names the tab,
//     holds no [aria-busy="true"] and is not the "Loading…" text, and stays so for kQuietMs
//     (the time counts to the frame where it last became drawn);
//   - the player detail dialog, from a click on the Players table's first row to its sections
//     drawn (the same rule inside the dialog);
//   - the Players tab scrolled from top to bottom over its whole list in about kScrollFrames
//     frames: frames, dropped frames (requestAnimationFrame deltas over 1.5 × 16.7 ms) and fps.
// A measurement that does not settle within TIMEOUT_MS (10000 by default) is reported with
// "timed_out" and the time waited, never waited for longer. Prints one JSON line:
//   {"dashboard": [...runs], "tabs": [{tab, ms, timed_out, error}], "dialog": {...},
//    "scroll": {...}}
//   usage: node bench/dashboard.mjs URL RUNS [TIMEOUT_MS]
import { execSync } from "node:child_process";
import { chromium } from "@playwright/test";

const kTabs = [
  "Dashboard",
  "Coach",
  "Graphs",
  "Progress",
  "Players",
  "Sessions",
  "HUD",
  "Search",
  "Settings",
];
const kQuietMs = 250;
const kScrollFrames = 300;
const kScrollMaxMs = 20_000;
const kDroppedMs = 1.5 * 16.7;

const [url, runsText, timeoutText] = process.argv.slice(2);
const runs = Number(runsText ?? "5");
const timeoutMs = Number(timeoutText ?? "10000");
const executablePath = execSync("command -v chromium", {
  shell: "/bin/sh",
  encoding: "utf8",
}).trim();
const args = [
  "--headless",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];
if (process.getuid?.() === 0) args.unshift("--no-sandbox");

// In the page: clicks the element `click()` answers (null: nothing to click) and resolves, once
// `drawn()` has held for `quiet` ms, with the ms from the click to the frame where it last
// became true; after `timeout` ms with timed_out. Checked once per animation frame.
function clickUntilDrawn({ click, drawn, quiet, timeout }) {
  const target = click();
  if (!target) return { ms: null, timed_out: false, error: "nothing to click" };
  return new Promise((done) => {
    const start = performance.now();
    target.click();
    let since = null;
    const check = (now) => {
      if (!drawn()) since = null;
      else if (since === null) since = now;
      if (since !== null && now - since >= quiet) {
        const error = document.querySelector(
          ".content [role=alert], .content .state-error, dialog[open] .state-error",
        );
        return done({ ms: since - start, timed_out: false, error: error?.textContent ?? null });
      }
      if (now - start >= timeout) return done({ ms: now - start, timed_out: true, error: null });
      requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

// The page functions of clickUntilDrawn, as source texts: the measurement runs as one
// expression (evaluated by the browser's tools, outside the page's script policy).
const tabButton = (tab) =>
  `() => [...document.querySelectorAll("[role=tab]")].find((b) => b.textContent.trim() === ${JSON.stringify(tab)}) ?? null`;
const tabDrawn = (tab) => `() => {
  const content = document.querySelector(".content");
  if (!content || content.getAttribute("aria-label") !== ${JSON.stringify(tab)}) return false;
  return !content.querySelector('[aria-busy="true"]') && content.textContent.trim() !== "Loading…";
}`;
const firstPlayerRow = `() => document.querySelector(".content table tbody tr")`;
const dialogDrawn = `() => {
  const dialog = document.querySelector("dialog[open]");
  return !!dialog && !dialog.querySelector('[aria-busy="true"]') &&
    !dialog.textContent.includes("Loading…");
}`;

async function measure(page, click, drawn, timeout = timeoutMs) {
  return page.evaluate(
    `(${clickUntilDrawn})({ click: ${click}, drawn: ${drawn}, quiet: ${kQuietMs}, timeout: ${timeout} })`,
  );
}

// In the page: scrolls the Players list (its own scrolling box, else the document) from top to
// bottom in about `frames` animation frames, following a list that grows while scrolled, and
// answers the frame figures.
function scrollThrough({ frames, maxMs, droppedMs }) {
  const table = document.querySelector(".content table") ?? document.querySelector(".content");
  let box = table?.parentElement ?? null;
  while (box && box !== document.body) {
    const style = getComputedStyle(box);
    if (/(auto|scroll)/.test(style.overflowY) && box.scrollHeight > box.clientHeight) break;
    box = box.parentElement;
  }
  if (!box || box === document.body) box = document.scrollingElement;
  box.scrollTop = 0;
  const rows = document.querySelectorAll(".content table tbody tr").length;
  return new Promise((done) => {
    const deltas = [];
    let last = null;
    let first = null;
    let settledAtBottom = 0;
    const step = (now) => {
      if (first === null) first = now;
      if (last !== null) deltas.push(now - last);
      last = now;
      const end = box.scrollHeight - box.clientHeight;
      const stride = Math.max(16, Math.ceil(end / frames));
      if (box.scrollTop >= end - 1) settledAtBottom++;
      else settledAtBottom = 0;
      // At the bottom for a few frames with no more rows coming: done.
      if (settledAtBottom >= 5 || now - first >= maxMs) {
        const seconds = (now - first) / 1000;
        return done({
          rows,
          distance_px: box.scrollTop,
          stride_px: stride,
          frames: deltas.length,
          dropped_frames: deltas.filter((d) => d > droppedMs).length,
          fps: seconds > 0 ? deltas.length / seconds : 0,
          longest_frame_ms: deltas.length ? Math.max(...deltas) : 0,
          reached_bottom: settledAtBottom >= 5,
        });
      }
      box.scrollTop = Math.min(end, box.scrollTop + stride);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
}

const browser = await chromium.launch({ executablePath, args });
const result = { dashboard: [], tabs: [], dialog: null, scroll: null };
try {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  for (let i = 0; i <= runs; i++) {
    await page.goto(url);
    await page.waitForFunction(
      () => performance.getEntriesByName("feltwise:dashboard-drawn").length > 0,
      null,
      { timeout: 120_000 },
    );
    const run = await page.evaluate(() => {
      const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
      const parsed = at("feltwise:data-parsed");
      const answers = performance
        .getEntriesByType("resource")
        .filter((r) => r.name.includes("/api/") && parsed !== null && r.responseEnd <= parsed)
        .map((r) => r.responseEnd);
      return {
        received: answers.length ? Math.max(...answers) : null,
        parsed,
        drawn: at("feltwise:dashboard-drawn"),
      };
    });
    if (i > 0) result.dashboard.push(run); // the first load warms the browser
  }

  // Every tab once to warm the caches (the Dashboard is open: start one further), then each
  // measured, clicked from the tab before it. A tab that timed out warming is not waited for
  // twice.
  const order = [...kTabs.slice(1), kTabs[0]];
  const warm = new Map();
  for (const tab of order) warm.set(tab, await measure(page, tabButton(tab), tabDrawn(tab)));
  for (const tab of order) {
    if (warm.get(tab).timed_out) {
      await page.evaluate(`(${tabButton(tab)})()?.click()`);
      result.tabs.push({ tab, ...warm.get(tab) });
    } else {
      result.tabs.push({ tab, ...(await measure(page, tabButton(tab), tabDrawn(tab))) });
    }
  }

  // The player dialog from the Players table's first row; Escape closes it.
  const players = await measure(page, tabButton("Players"), tabDrawn("Players"));
  if (players.timed_out) {
    result.dialog = { ms: players.ms, timed_out: true, error: "the Players tab did not settle" };
  } else {
    result.dialog = await measure(page, firstPlayerRow, dialogDrawn);
    await page.keyboard.press("Escape");
    await page
      .waitForFunction(() => !document.querySelector("dialog[open]"), null, { timeout: timeoutMs })
      .catch(() => {}); // a dialog that stays open does not stop the scrolling
    result.scroll = await page.evaluate(scrollThrough, {
      frames: kScrollFrames,
      maxMs: kScrollMaxMs,
      droppedMs: kDroppedMs,
    });
  }
  await context.close();
} finally {
  await browser.close();
}
console.log(JSON.stringify(result));

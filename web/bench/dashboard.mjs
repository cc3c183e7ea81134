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
//   - the Players tab's list flicked through from its top to its bottom (scrollThrough): frames,
//     dropped frames (requestAnimationFrame deltas over 1.5 × 16.7 ms) and fps.
// A measurement that does not settle within TIMEOUT_MS (10000 by default) is reported with
// "timed_out" and the time waited, never waited for longer. Prints one JSON line:
//   {"dashboard": [...runs], "tabs": [{tab, ms, timed_out, error}], "dialog": {...},
//    "scroll": {...}}
// With MODE "players" it only opens the page, shows every opponent on the Players tab ("Min
// hands" 1) and scrolls that list, printing {"opponents": N, "scroll": {...}}.
//   usage: node bench/dashboard.mjs URL RUNS [TIMEOUT_MS] [MODE]
import { launchChromium } from "./chromium.mjs";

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
// The Players list's scroll: 10 stretches of 30 frames at 48 px a frame (a quick flick, about
// 2,900 px a second), from the list's top to its bottom.
const kScrollSegments = 10;
const kScrollFrames = 30;
const kScrollStride = 48;
const kScrollMaxMs = 20_000;
const kDroppedMs = 1.5 * 16.7;

const [url, runsText, timeoutText, mode] = process.argv.slice(2);
const runs = Number(runsText ?? "5");
const timeoutMs = Number(timeoutText ?? "10000");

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

// In the page: scrolls the Players list (its own scrolling box, else the document) as a user
// flicking through it would: in `segments` stretches spread from its top to its bottom, each
// `frames` animation frames long at `stride` pixels a frame, and answers the frame figures
// (the frame of each jump between stretches is not counted).
function scrollThrough({ segments, frames, stride, maxMs, droppedMs }) {
  const table = document.querySelector(".content table") ?? document.querySelector(".content");
  let box = table?.parentElement ?? null;
  while (box && box !== document.body) {
    const style = getComputedStyle(box);
    if (/(auto|scroll)/.test(style.overflowY) && box.scrollHeight > box.clientHeight) break;
    box = box.parentElement;
  }
  if (!box || box === document.body) box = document.scrollingElement;
  const rows = document.querySelectorAll(".content table tbody tr").length;
  const end = Math.max(0, box.scrollHeight - box.clientHeight);
  const length = frames * stride;
  const starts = Array.from({ length: segments }, (_, k) =>
    segments > 1 ? Math.round((k / (segments - 1)) * Math.max(0, end - length)) : 0,
  );
  return new Promise((done) => {
    const deltas = [];
    let last = null;
    let first = null;
    let segment = 0;
    let step = 0;
    box.scrollTop = starts[0];
    const tick = (now) => {
      if (first === null) first = now;
      if (last !== null && step > 0) deltas.push(now - last);
      last = now;
      if (step === frames) {
        segment++;
        step = 0;
        if (segment === segments || now - first >= maxMs) {
          const seconds = deltas.reduce((sum, d) => sum + d, 0) / 1000;
          return done({
            rows,
            distance_px: end,
            stride_px: stride,
            frames: deltas.length,
            dropped_frames: deltas.filter((d) => d > droppedMs).length,
            fps: seconds > 0 ? deltas.length / seconds : 0,
            longest_frame_ms: deltas.length ? Math.max(...deltas) : 0,
            reached_bottom: segment === segments,
          });
        }
        box.scrollTop = starts[segment];
      } else {
        box.scrollTop = Math.min(end, box.scrollTop + stride);
        step++;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

// Shows every opponent on the Players tab and answers how many there are, then the scroll.
async function scrollEveryOpponent(page) {
  await page.goto(url);
  await page.getByRole("tab", { name: "Players" }).click();
  await page.getByRole("combobox", { name: "Min hands" }).selectOption("1");
  const heading = page.getByRole("heading", { name: /^Opponents \(\d+\)$/ });
  const opponents = await page.waitForFunction(
    () => {
      const text = [...document.querySelectorAll(".content h2")]
        .map((h) => h.textContent ?? "")
        .find((t) => /^Opponents \(\d+\)$/.test(t));
      const busy = document.querySelector('.content [aria-busy="true"]');
      return text && !busy ? Number(/\d+/.exec(text)[0]) : null;
    },
    null,
    { timeout: timeoutMs * 6 },
  );
  await heading.waitFor();
  const count = await opponents.jsonValue();
  const scroll = await page.evaluate(scrollThrough, {
    segments: kScrollSegments,
    frames: kScrollFrames,
    stride: kScrollStride,
    maxMs: kScrollMaxMs,
    droppedMs: kDroppedMs,
  });
  return { opponents: count, scroll };
}

const browser = await launchChromium();
const result = { dashboard: [], tabs: [], dialog: null, scroll: null };
const everyOpponent = { opponents: null, scroll: null };
try {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  if (mode === "players") {
    Object.assign(everyOpponent, await scrollEveryOpponent(page));
  } else {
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

    // The player dialog from the Players table's first row; its close button closes it.
    const players = await measure(page, tabButton("Players"), tabDrawn("Players"));
    if (players.timed_out) {
      result.dialog = { ms: players.ms, timed_out: true, error: "the Players tab did not settle" };
    } else {
      result.dialog = await measure(page, firstPlayerRow, dialogDrawn);
      await page
        .locator("dialog[open] .dialog-close")
        .click({ timeout: timeoutMs })
        .catch(() => {});
      await page
        .waitForFunction(() => !document.querySelector("dialog[open]"), null, {
          timeout: timeoutMs,
        })
        .catch(() => {}); // a dialog that stays open does not stop the scrolling
      result.scroll = await page.evaluate(scrollThrough, {
        frames: kScrollFrames,
        maxMs: kScrollMaxMs,
        droppedMs: kDroppedMs,
      });
    }
  }
  await context.close();
} finally {
  await browser.close();
}
console.log(JSON.stringify(mode === "players" ? everyOpponent : result));

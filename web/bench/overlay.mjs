// The HUD overlay page in Debian's chromium over four live tables, with the desktop app's bridge
// stood in by tests/e2e/fakeBridgeScript.js (answering at once) and the page timed from outside:
//   - an interaction poll: from its get_hud_interaction to the end of the task in which it sent
//     set_hud_hot_rects, after the style and layout it left (both bridge calls, the matching,
//     the tooltip hit test and the hot areas); while the pointer walks over the stats (a tooltip
//     drawn or moved nearly every poll) and while it is away;
//   - a data poll's redraw: from the moment the page has read a changed /api/hud/live answer to
//     the end of that task, after style and layout; the answers alternate between the server's
//     answer and one with every seat's numbers changed (served to the page by the benchmark);
//   - DOM mutations (a MutationObserver over the document) while nothing changes: the same
//     answer, no pointer, and the windows jittering by at most 1.5 points, over many polls.
// A page that does not poll within TIMEOUT_MS prints {"error"} instead of figures. Prints one
// JSON line: {"polls": [ms…], "redraws": [ms…], "idle_polls", "idle_mutations", "tables"}
//   usage: node bench/overlay.mjs URL [TIMEOUT_MS]
import { resolve } from "node:path";
import { launchChromium } from "./chromium.mjs";

const kPointerPolls = 40;
const kIdlePolls = 25;
const kDataPolls = 24;

const [url, timeoutText] = process.argv.slice(2);
const timeout = Number(timeoutText ?? "20000");

// In the page, after the stand-in bridge: the timings of polls and redraws, and the mutation
// count, kept in window.__bench.
function instrument() {
  const bench = { polls: [], redraws: [], mutations: 0, pollStart: null };
  window.__bench = bench;
  const afterTask = (done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      void document.body.offsetHeight; // the style and layout the task left
      done(performance.now());
    };
    channel.port2.postMessage(0);
  };
  window.__fakeBridge.onCall = (cmd) => {
    if (cmd === "get_hud_interaction") {
      bench.pollStart = performance.now();
    } else if (cmd === "set_hud_hot_rects" && bench.pollStart !== null) {
      const start = bench.pollStart;
      bench.pollStart = null;
      afterTask((end) => bench.polls.push(end - start));
    }
  };
  const fetchNow = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const response = await fetchNow(input, init);
    if (!String(input instanceof Request ? input.url : input).includes("/api/hud/live"))
      return response;
    for (const read of ["json", "text"]) {
      const original = response[read].bind(response);
      response[read] = async () => {
        const value = await original();
        const start = performance.now();
        const before = bench.mutations;
        afterTask((end) =>
          bench.redraws.push({ ms: end - start, mutations: bench.mutations - before }),
        );
        return value;
      };
    }
    return response;
  };
  new MutationObserver((records) => {
    bench.mutations += records.length;
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
}

// The server's live answer with four tables.
async function liveAnswer() {
  const until = Date.now() + 60_000;
  for (;;) {
    const live = await (await fetch(new URL("/api/hud/live", url))).json();
    if (live.active && live.tables?.length >= 4) return live;
    if (Date.now() > until) throw new Error(`no four live tables: ${JSON.stringify(live)}`);
    await new Promise((done) => setTimeout(done, 250));
  }
}

// The same answer with every seat's numbers moved a little.
function changed(live) {
  const copy = structuredClone(live);
  for (const table of copy.tables)
    for (const seat of table.seats) {
      seat.hands += 1;
      seat.session_hands += 1;
      seat.vpip = Math.min(100, seat.vpip + 3);
      seat.pfr = Math.min(100, seat.pfr + 2);
      seat.af += 0.5;
    }
  return copy;
}

const live = await liveAnswer();
const windows = live.tables.slice(0, 4).map((table, i) => ({
  x: 40 + (i % 2) * 940,
  y: 20 + Math.floor(i / 2) * 540,
  width: 900,
  height: 500,
  title: `${table.table} - $0.05/$0.10 USD - No Limit Hold'em`,
}));
let answer = JSON.stringify(live);

const browser = await launchChromium();
const result = { tables: windows.length };
try {
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const page = await context.newPage();
  await page.route("**/api/hud/live", (route) =>
    route.fulfill({ status: 200, contentType: "application/json", body: answer }),
  );
  await page.addInitScript({
    path: resolve(import.meta.dirname, "../tests/e2e/fakeBridgeScript.js"),
  });
  await page.addInitScript(instrument);
  await page.goto(new URL("/hud-overlay.html", url).href);
  const setBounds = (bounds) =>
    page.evaluate((b) => window.__fakeBridge.set({ bounds: b }), bounds);
  const setMouse = (mouse) =>
    page.evaluate((m) => window.__fakeBridge.set({ interaction: { mouse: m } }), mouse);
  const count = (what) => page.evaluate((w) => window.__bench[w].length, what);
  const untilMore = async (what, before, more = 1) =>
    page.waitForFunction(([w, n]) => window.__bench[w].length >= n, [what, before + more], {
      timeout,
    });
  await setBounds(windows);
  await page.waitForFunction(() => document.querySelectorAll(".hud-box").length > 0, null, {
    timeout,
  });
  await untilMore("polls", await count("polls"), 3); // drawn and settled

  // The pointer over one stat after another.
  const stats = await page.evaluate(() =>
    [...document.querySelectorAll("[data-stat]")].map((el) => {
      const r = el.getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    }),
  );
  for (let i = 0; i < kPointerPolls; i++) {
    const before = await count("polls");
    await setMouse(stats[i % stats.length] ?? null);
    await untilMore("polls", before);
  }
  await setMouse(null);
  await untilMore("polls", await count("polls"), 2);

  // Nothing changes but the windows' jitter: nothing may be drawn.
  const idleFrom = await page.evaluate(() => window.__bench.mutations);
  for (let i = 0; i < kIdlePolls; i++) {
    const before = await count("polls");
    const shift = i % 2 ? 1.5 : -1.5;
    await setBounds(windows.map((w) => ({ ...w, x: w.x + shift, y: w.y - shift })));
    await untilMore("polls", before);
  }
  await setBounds(windows);
  result.idle_polls = kIdlePolls;
  result.idle_mutations = (await page.evaluate(() => window.__bench.mutations)) - idleFrom;

  // Changed numbers at every data poll.
  const answers = [JSON.stringify(changed(live)), JSON.stringify(live)];
  const redrawsFrom = await count("redraws");
  for (let i = 0; i < kDataPolls; i++) {
    answer = answers[i % 2];
    await untilMore("redraws", await count("redraws"));
  }
  const bench = await page.evaluate(() => window.__bench);
  result.polls = bench.polls;
  result.redraws = bench.redraws
    .slice(redrawsFrom)
    .filter((r) => r.mutations > 0)
    .map((r) => r.ms);
  await context.close();
} catch (error) {
  result.error = String(error?.message ?? error).split("\n")[0];
} finally {
  await browser.close();
}
console.log(JSON.stringify(result));

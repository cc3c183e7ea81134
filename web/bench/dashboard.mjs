// Opens the main page in Debian's chromium once to warm the browser (as the desktop app's
// long-lived view is), then RUNS times more, and prints, per measured run, in ms from the
// navigation's start: when the last API answer
// read before the data were parsed had arrived (resource timing), and the page's own marks
// "feltwise:data-parsed" (the data load's JSON read) and "feltwise:dashboard-drawn" (cards and
// chart on screen).
//   usage: node bench/dashboard.mjs URL RUNS
import { execSync } from "node:child_process";
import { chromium } from "@playwright/test";

const [url, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? "5");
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

const browser = await chromium.launch({ executablePath, args });
const results = [];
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
    if (i > 0) results.push(run); // the first load warms the browser
  }
  await context.close();
} finally {
  await browser.close();
}
console.log(JSON.stringify(results));

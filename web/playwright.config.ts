// The pages' browser tests: Debian's chromium against the real feltwise-server, which each test
// starts itself (tests/e2e/feltwise.ts). The browser is never downloaded.
import { execSync } from "node:child_process";
import { resolve } from "node:path";
import { defineConfig } from "@playwright/test";

function chromiumPath(): string {
  try {
    return execSync("command -v chromium", { shell: "/bin/sh", encoding: "utf8" }).trim();
  } catch {
    throw new Error(
      "chromium is not installed: `make test` installs it (scripts/debian-packages-test.txt)",
    );
  }
}

const args = [
  "--headless",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];
if (process.getuid?.() === 0) args.unshift("--no-sandbox");

export default defineConfig({
  testDir: "tests/e2e",
  // Each test runs its own server; one at a time keeps the shared machine's two cores calm.
  workers: 1,
  timeout: 60_000,
  expect: { timeout: 10_000 },
  reporter: [["list"]],
  outputDir: resolve(import.meta.dirname, "../build/web-test-results"),
  use: {
    viewport: { width: 1200, height: 800 },
    headless: true,
    launchOptions: { executablePath: chromiumPath(), args },
    trace: "retain-on-failure",
  },
});

// Debian's chromium as the page benchmarks launch it: headless, without a GPU or background
// traffic (and without the sandbox when run as root). Never downloads a browser.
import { execSync } from "node:child_process";
import { chromium } from "@playwright/test";

export function launchChromium() {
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
  return chromium.launch({ executablePath, args });
}

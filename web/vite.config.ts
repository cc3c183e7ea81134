// Builds the pages into dist/ (served by feltwise-server) and runs the unit tests.
// Three pages: index.html (the main window), hud-overlay.html (the overlay window) and
// splash.html (shown while the server starts). Relative asset paths ("./") let the same
// build be served by the server or loaded by the desktop shell. The dev server (vite) passes
// /api on to a feltwise-server on its default port, as the pages send it to their own origin.
// Every build writes down what it is (__FELTWISE_BUILD__, src/build.d.ts): the package's
// version, the checkout's short commit ("" outside a git checkout) and the build's time.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";

const root = import.meta.dirname;

// The short commit of the checkout holding the pages, or "" when there is none (or no git).
function shortCommit(): string {
  try {
    return execFileSync("git", ["rev-parse", "--short", "HEAD"], {
      cwd: root,
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    }).trim();
  } catch {
    return "";
  }
}

const build = {
  version: String(JSON.parse(readFileSync(resolve(root, "package.json"), "utf8")).version ?? ""),
  commit: shortCommit(),
  built: new Date().toISOString(),
};

export default defineConfig({
  base: "./",
  define: { __FELTWISE_BUILD__: JSON.stringify(build) },
  plugins: [preact()],
  server: { proxy: { "/api": "http://127.0.0.1:8765" } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    rollupOptions: {
      input: {
        index: resolve(root, "index.html"),
        "hud-overlay": resolve(root, "hud-overlay.html"),
        splash: resolve(root, "splash.html"),
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});

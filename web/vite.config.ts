// Builds the pages into dist/ (served by feltwise-server) and runs the unit tests.
// Three pages: index.html (the main window), hud-overlay.html (the overlay window) and
// splash.html (shown while the server starts). Relative asset paths ("./") let the same
// build be served by the server or loaded by the desktop shell. The dev server (vite) passes
// /api on to a feltwise-server on its default port, as the pages send it to their own origin.
import { resolve } from "node:path";
import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";

const root = import.meta.dirname;

export default defineConfig({
  base: "./",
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

// The overlay's browser tests' setting: a real server whose watched folder receives freshly
// written hand histories (generated tables, or a file of real hands), the overlay page opened
// with the stand-in bridge, and a picture of the poker tables behind the transparent page for
// screenshots.
import { readFileSync, readdirSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "@playwright/test";
import { FakeBridge, type TableBounds } from "./fakeBridge";
import { expect, generateHands, type FeltwiseServer } from "./feltwise";

// Starts `feltwise` (with `env` added), points its watched folder at a new folder under its
// HOME and writes into it, stamped now, the `hands` hands of two generated tables (hero
// "Hero", `seed`) or, with `file`, a copy of that hand-history file; answers GET
// /api/hud/live once it reports `tables` tables.
export async function startLive(
  feltwise: FeltwiseServer,
  source: { seed: number; hands: number } | { file: string },
  tables: number,
  env: Record<string, string> = {},
): Promise<any> {
  await feltwise.start(env);
  const folder = join(feltwise.home, "hand-histories");
  mkdirSync(folder, { recursive: true });
  const answer = await feltwise.api("/api/sync/folder", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ value: folder }),
  });
  expect(answer.active).toBe(true);
  if ("file" in source) {
    writeFileSync(join(folder, "HH live table.txt"), readFileSync(source.file));
  } else {
    const out = mkdtempSync(join(tmpdir(), "feltwise-overlay-gen-"));
    try {
      generateHands(out, source.seed, source.hands);
      for (const name of readdirSync(out))
        writeFileSync(join(folder, name), readFileSync(join(out, name)));
    } finally {
      rmSync(out, { recursive: true, force: true });
    }
  }
  let live: any = null;
  await expect
    .poll(async () => {
      live = await feltwise.api("/api/hud/live");
      return live.active === true ? live.tables.length : 0;
    })
    .toBe(tables);
  return live;
}

// Opens the overlay page of `feltwise` with the stand-in bridge answering `bounds`.
export async function openOverlay(
  page: Page,
  feltwise: FeltwiseServer,
  bounds: TableBounds[],
): Promise<FakeBridge> {
  const bridge = await FakeBridge.install(page);
  await page.goto(feltwise.url + "/hud-overlay.html");
  await bridge.setBounds(bounds);
  return bridge;
}

// Paints poker tables (window frame with its title bar, dark rail, green felt) at `bounds`
// behind the transparent overlay page, as the poker client's windows would be seen through it.
export async function paintTables(page: Page, bounds: TableBounds[]): Promise<void> {
  const tables = bounds.map((b) => {
    const cx = b.x + b.width / 2;
    const cy = b.y + b.height * 0.48;
    const rx = b.width * 0.42;
    const ry = b.height * 0.34;
    const title = b.title.replace(/[<>&'"]/g, "");
    return (
      `<rect x='${b.x}' y='${b.y}' width='${b.width}' height='${b.height}' fill='%23151a21'/>` +
      `<rect x='${b.x}' y='${b.y}' width='${b.width}' height='22' fill='%232a313b'/>` +
      `<text x='${b.x + 8}' y='${b.y + 15}' fill='%23aab' font-family='sans-serif' font-size='12'>${title}</text>` +
      `<ellipse cx='${cx}' cy='${cy}' rx='${rx + 14}' ry='${ry + 14}' fill='%233b2618'/>` +
      `<ellipse cx='${cx}' cy='${cy}' rx='${rx}' ry='${ry}' fill='%231f6b3a'/>` +
      `<ellipse cx='${cx}' cy='${cy}' rx='${rx * 0.55}' ry='${ry * 0.5}' fill='none' stroke='%23298a4c' stroke-width='2'/>`
    );
  });
  const svg =
    `<svg xmlns='http://www.w3.org/2000/svg' width='1920' height='1080'>` +
    `<rect width='1920' height='1080' fill='%230c0f14'/>${tables.join("")}</svg>`;
  await page.addStyleTag({
    content: `html { background: url("data:image/svg+xml,${svg}") no-repeat 0 0 !important; }`,
  });
}

// The browser tests' handle on the stand-in command bridge of fakeBridgeScript.js: installs it into a
// page before the page's scripts run, sets the table windows and the interaction record the
// page's polls read, and reads back the other commands the page sent, in order.
import { resolve } from "node:path";
import { expect, type Page } from "@playwright/test";

// A poker-table window as get_all_table_bounds answers it, and the record
// get_hud_interaction answers: the page's own types.
import type { HudInteraction, TableBounds } from "../../src/lib/bridge";
export type { HudInteraction, TableBounds };

// One command the page sent, other than the two polled ones.
export interface BridgeCall {
  cmd: string;
  args: Record<string, unknown>;
  at: number;
}

export type HotRect = [number, number, number, number];

interface PageFake {
  calls: BridgeCall[];
  set(change: { bounds?: TableBounds[]; interaction?: Partial<HudInteraction> }): void;
}

const kScript = resolve(import.meta.dirname, "fakeBridgeScript.js");

export class FakeBridge {
  constructor(private readonly page: Page) {}

  // Installs the stand-in bridge into every later load of `page`.
  static async install(page: Page): Promise<FakeBridge> {
    await page.addInitScript({ path: kScript });
    return new FakeBridge(page);
  }

  // The table windows answered from now on (also after reloads).
  async setBounds(bounds: TableBounds[]): Promise<void> {
    await this.page.evaluate(
      (b) => (window as unknown as { __fakeBridge: PageFake }).__fakeBridge.set({ bounds: b }),
      bounds,
    );
  }

  // Merges `change` into the interaction record answered from now on.
  async setInteraction(change: Partial<HudInteraction>): Promise<void> {
    await this.page.evaluate(
      (c) => (window as unknown as { __fakeBridge: PageFake }).__fakeBridge.set({ interaction: c }),
      change,
    );
  }

  // Every other command sent since the page loaded, in order.
  async calls(): Promise<BridgeCall[]> {
    return this.page.evaluate(
      () => (window as unknown as { __fakeBridge: PageFake }).__fakeBridge.calls,
    );
  }

  // The commands named `cmd` since the page loaded, each as its arguments.
  async argsOf(cmd: string): Promise<Record<string, unknown>[]> {
    return (await this.calls()).filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  // The values of the one-flag argument `flag` of every `cmd` sent since the page loaded.
  async flagsOf(cmd: string, flag: string): Promise<unknown[]> {
    return (await this.argsOf(cmd)).map((a) => a[flag]);
  }

  // The rectangles of the last set_hud_hot_rects, or null before the first.
  async lastHotRects(): Promise<HotRect[] | null> {
    const sent = await this.argsOf("set_hud_hot_rects");
    return sent.length ? (sent[sent.length - 1]!.rects as HotRect[]) : null;
  }

  // Resolves once the page has sent `count` more set_hud_hot_rects than `since` (a count of
  // earlier calls), that is once that many interaction polls have ended.
  async untilHotRectReports(since: number, count = 1): Promise<number> {
    let now = since;
    await expect
      .poll(async () => {
        now = (await this.argsOf("set_hud_hot_rects")).length;
        return now - since;
      })
      .toBeGreaterThanOrEqual(count);
    return now;
  }
}

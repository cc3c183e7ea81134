// Test helpers shared by the frame's unit tests: a schedule that runs nothing until told to,
// and a local-storage stand-in.

import type { Schedule } from "./retry";
import type { KeyStore } from "./gate";

// Collects scheduled runs; `runNext` runs the oldest one and reports whether there was one.
export class ManualSchedule {
  pending: Array<{ run: () => void; ms: number }> = [];
  readonly schedule: Schedule = (run, ms) => {
    const entry = { run, ms };
    this.pending.push(entry);
    return () => {
      this.pending = this.pending.filter((e) => e !== entry);
    };
  };
  runNext(): boolean {
    const entry = this.pending.shift();
    entry?.run();
    return entry !== undefined;
  }
}

export class MemoryStore implements KeyStore {
  values = new Map<string, string>();
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.values.set(key, value);
  }
  removeItem(key: string): void {
    this.values.delete(key);
  }
}

// Lets queued promise callbacks run.
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// A request made through a fetch installed by holdFetch, held until the test answers it.
export interface HeldRequest {
  path: string;
  init: RequestInit | undefined;
  answer: (status: number, body: string) => void;
  fail: () => void;
}

// Replaces globalThis.fetch with one that holds every request in the list answered (newest
// last) until the test settles it.
export function holdFetch(): HeldRequest[] {
  const held: HeldRequest[] = [];
  globalThis.fetch = ((path: string, init?: RequestInit) =>
    new Promise<Response>((done, fail) => {
      held.push({
        path,
        init,
        answer: (status, body) => done(new Response(body, { status })),
        fail: () => fail(new TypeError("Failed to fetch")),
      });
    })) as typeof fetch;
  return held;
}

// The body that makes settleHeld fail a request as an unreachable server would.
export const kUnreachable = Symbol("unreachable");

// Settles the held request for `path` (it must be there): answered with `status` and `body`
// (JSON-encoded unless it is text), or failed when `body` is kUnreachable; then lets queued
// callbacks run. `wrap` runs all of it, e.g. preact's act in component tests.
export async function settleHeld(
  held: HeldRequest[],
  path: string,
  status: number,
  body: unknown,
  wrap: (work: () => Promise<void>) => unknown = (work) => work(),
): Promise<void> {
  const at = held.findIndex((h) => h.path === path);
  if (at < 0) throw new Error(`no request for ${path} is held`);
  const [one] = held.splice(at, 1);
  await wrap(async () => {
    if (body === kUnreachable) one.fail();
    else one.answer(status, typeof body === "string" ? body : JSON.stringify(body));
    await settle();
  });
}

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

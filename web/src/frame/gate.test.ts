import { describe, expect, test } from "vitest";
import { ApiError } from "./api";
import { firstRunGate, kOnboardedKey } from "./gate";
import { kMaxRetries } from "./retry";
import { ManualSchedule, MemoryStore, settle } from "./test_fakes";

// What `request` does with an answer of `status` and `body`: the body when OK, else an ApiError.
function answer(status: number, body: unknown): () => Promise<unknown> {
  return async () => {
    if (status >= 200 && status < 300) return body;
    throw new ApiError("/api/onboarding", status, null, body);
  };
}

describe("firstRunGate", () => {
  test.each([
    ["onboarded", answer(200, { onboarded: true }), null, true, "true"],
    ["not onboarded removes the key", answer(200, { onboarded: false }), "true", false, null],
    ["a server error counts as onboarded", answer(500, { detail: "x" }), null, true, null],
    ["a 404 counts as onboarded, key untouched", answer(404, {}), "true", true, "true"],
  ])("%s", async (_name, fetchJson, storedBefore, want, storedAfter) => {
    const store = new MemoryStore();
    if (storedBefore !== null) store.setItem(kOnboardedKey, storedBefore);
    const got = await firstRunGate(store, fetchJson);
    expect(got).toBe(want);
    expect(store.getItem(kOnboardedKey)).toBe(storedAfter);
  });

  test("retries every 2 s while the server is unreachable, then takes its answer", async () => {
    const schedule = new ManualSchedule();
    let calls = 0;
    const fetchImpl = async () => {
      calls++;
      if (calls < 4) throw new ApiError("/api/onboarding", 0, null);
      return { onboarded: false };
    };
    const result = firstRunGate(new MemoryStore(), fetchImpl, schedule.schedule);
    for (let i = 0; i < 3; i++) {
      await settle();
      expect(schedule.pending.map((p) => p.ms)).toEqual([2000]);
      schedule.runNext();
    }
    expect(await result).toBe(false);
    expect(calls).toBe(4);
  });

  test.each([
    ["true", true],
    [null, false],
  ])("after 90 retries the stored key (%s) decides", async (stored, want) => {
    const schedule = new ManualSchedule();
    const store = new MemoryStore();
    if (stored !== null) store.setItem(kOnboardedKey, stored);
    let calls = 0;
    const result = firstRunGate(
      store,
      async () => {
        calls++;
        throw new TypeError("Failed to fetch");
      },
      schedule.schedule,
    );
    let settled: boolean | undefined;
    void result.then((v) => (settled = v));
    for (;;) {
      await settle();
      if (!schedule.runNext()) break;
    }
    expect(settled).toBe(want);
    expect(calls).toBe(kMaxRetries + 1);
  });
});

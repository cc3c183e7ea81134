import { describe, expect, test } from "vitest";
import { ApiError } from "./api";
import { DataLoader, engineDidNotStart, type LoadUpdate } from "./loader";
import { kMaxRetries } from "./retry";
import { ManualSchedule, settle } from "./test_fakes";

const kSummary = { player: "Hero", hands: 120, net_cents: 1500 };
// The parts of a load whose endpoints answered nothing usable.
const kNothingElse = { currencies: [], options: { games: [], stakes: [], most_seats: 0 } };

// A server stand-in: `answers` maps a path to its body, or to an Error to throw.
function server(answers: Record<string, unknown>, seen: string[] = []) {
  return async (path: string) => {
    seen.push(path);
    const body = answers[path];
    if (body instanceof Error) throw body;
    return body;
  };
}

function loaderWith(fetchJson: (path: string) => Promise<unknown>) {
  const updates: LoadUpdate[] = [];
  const schedule = new ManualSchedule();
  const loader = new DataLoader((u) => updates.push(u), fetchJson, schedule.schedule);
  return { loader, updates, schedule };
}

describe("DataLoader", () => {
  test("fetches the five parts, the filter query on summary and winnings only", async () => {
    const seen: string[] = [];
    const q = "?positions=BTN,SB&date_from=2024-05-01";
    const { loader, updates } = loaderWith(
      server(
        {
          ["/api/summary" + q]: kSummary,
          "/api/opponents?min_hands=15": [{ player: "Villain", hands: 40 }],
          ["/api/winnings" + q]: [{ hand_index: 1, cumulative_bb: 2.5 }],
          "/api/currencies": [
            { currency: "USD", hands: 90 },
            { currency: "EUR", hands: 30 },
          ],
          "/api/filter-options": {
            games: [
              { game: "Omaha PL", hands: 80 },
              { game: "" },
              { game: "Hold'em NL", hands: 40 },
            ],
            stakes: [{ currency: "USD", sb_cents: 5, bb_cents: 10, hands: 120 }, { bb_cents: 25 }],
            most_seats: 9,
          },
        },
        seen,
      ),
    );
    loader.load(q);
    await settle();
    expect(seen.sort()).toEqual(
      [
        "/api/currencies",
        "/api/filter-options",
        "/api/opponents?min_hands=15",
        "/api/summary" + q,
        "/api/winnings" + q,
      ].sort(),
    );
    expect(updates).toEqual([
      {
        kind: "loaded",
        data: {
          summary: kSummary,
          opponents: [{ player: "Villain", hands: 40 }],
          winnings: [{ hand_index: 1, cumulative_bb: 2.5 }],
          currencies: [
            { currency: "USD", hands: 90 },
            { currency: "EUR", hands: 30 },
          ],
          // Malformed entries are dropped.
          options: {
            games: [
              { game: "Omaha PL", hands: 80 },
              { game: "Hold'em NL", hands: 40 },
            ],
            stakes: [{ currency: "USD", sb_cents: 5, bb_cents: 10, hands: 120 }],
            most_seats: 9,
          },
        },
      },
    ]);
  });

  test("asks the winnings for at most maxPoints points, after the filter query", async () => {
    const seen: string[] = [];
    const q = "?positions=BTN";
    const { loader, updates } = loaderWith(server({}, seen));
    loader.load(q, 1800);
    await settle();
    expect(seen).toContain("/api/winnings?positions=BTN&max_points=1800");
    expect(seen).toContain("/api/summary" + q);
    loader.load("", 40);
    await settle();
    expect(seen).toContain("/api/winnings?max_points=40");
    expect(updates.every((u) => u.kind === "loaded")).toBe(true);
  });

  test.each([
    ["a summary with detail", { detail: "no hero hands in database" }, "no hero hands in database"],
    [
      "an error that is not the network's",
      new Error("/api/summary answered 500 without JSON"),
      "/api/summary answered 500 without JSON",
    ],
  ])("%s is an error without retry", async (_name, summary, want) => {
    const { loader, updates, schedule } = loaderWith(
      server({ "/api/summary": summary, "/api/opponents?min_hands=15": [], "/api/winnings": [] }),
    );
    loader.load("");
    await settle();
    expect(updates).toEqual([{ kind: "failed", error: want, body: null }]);
    expect(schedule.pending).toEqual([]);
  });

  test("an error answer's body comes with its text", async () => {
    const body = {
      detail: "no hands for hero 'Hera'; the hands stored are Hero's",
      heroes: ["Hero"],
    };
    const { loader, updates } = loaderWith(
      server({
        "/api/summary": new ApiError("/api/summary", 404, body.detail, body),
        "/api/opponents?min_hands=15": [],
        "/api/winnings": [],
      }),
    );
    loader.load("");
    await settle();
    expect(updates).toEqual([{ kind: "failed", error: body.detail, body }]);
  });

  test.each([
    ["an error answer", { detail: "no hero hands" }],
    // A server without the currencies or options endpoint answers 404 without JSON.
    ["a failed currencies request", new Error("/api/currencies answered 404 without JSON")],
  ])("%s of opponents, winnings, currencies or options offers nothing", async (_name, answer) => {
    const { loader, updates } = loaderWith(
      server({
        "/api/summary": kSummary,
        "/api/opponents?min_hands=15": answer instanceof Error ? [] : answer,
        "/api/winnings": answer instanceof Error ? [] : answer,
        "/api/currencies": answer,
        "/api/filter-options": answer,
      }),
    );
    loader.load("");
    await settle();
    expect(updates).toEqual([
      { kind: "loaded", data: { summary: kSummary, opponents: [], winnings: [], ...kNothingElse } },
    ]);
  });

  test("retries every 2 s while unreachable, then gives the engine message", async () => {
    let calls = 0;
    const { loader, updates, schedule } = loaderWith(async () => {
      calls++;
      throw new TypeError("Failed to fetch");
    });
    loader.load("");
    for (;;) {
      await settle();
      const next = schedule.pending[0];
      if (!next) break;
      expect(next.ms).toBe(2000);
      schedule.runNext();
    }
    expect(updates.filter((u) => u.kind === "starting")).toHaveLength(kMaxRetries);
    expect(updates.at(-1)).toEqual({ kind: "failed", error: engineDidNotStart(), body: null });
    expect(calls).toBe((kMaxRetries + 1) * 5); // five requests per attempt
  });

  test("success clears the retry count", async () => {
    let up = false;
    const answers = server({
      "/api/summary": kSummary,
      "/api/opponents?min_hands=15": [],
      "/api/winnings": [],
    });
    const { loader, updates, schedule } = loaderWith(async (path) => {
      if (!up) throw new TypeError("Failed to fetch");
      return answers(path);
    });
    // Fail 60 times, succeed, then fail again: the second outage gets its own 90 retries.
    loader.load("");
    for (let i = 0; i < 60; i++) {
      await settle();
      schedule.runNext();
    }
    up = true;
    await settle();
    schedule.runNext();
    await settle();
    expect(updates.at(-1)?.kind).toBe("loaded");
    up = false;
    updates.length = 0;
    loader.load("");
    for (;;) {
      await settle();
      if (!schedule.runNext()) break;
    }
    expect(updates.filter((u) => u.kind === "starting")).toHaveLength(kMaxRetries);
  });

  test("a newer load supersedes an older one and its pending retry", async () => {
    const resolvers: Array<(body: unknown) => void> = [];
    const { loader, updates, schedule } = loaderWith(
      (path) =>
        new Promise((resolve) => {
          resolvers.push((body) => resolve(path.startsWith("/api/summary") ? body : []));
        }),
    );
    loader.load("?pot_type=srp");
    loader.load("");
    // The older load answers last: its answer is dropped.
    resolvers.slice(4).forEach((r) => r(kSummary));
    resolvers.slice(0, 4).forEach((r) => r({ player: "Old", hands: 1 }));
    await settle();
    expect(updates).toEqual([
      { kind: "loaded", data: { summary: kSummary, opponents: [], winnings: [], ...kNothingElse } },
    ]);
    expect(schedule.pending).toEqual([]);
  });

  test("a load while a retry waits cancels that retry", async () => {
    const { loader, schedule } = loaderWith(async () => {
      throw new TypeError("Failed to fetch");
    });
    loader.load("");
    await settle();
    expect(schedule.pending).toHaveLength(1);
    loader.load("");
    expect(schedule.pending).toHaveLength(0);
    await settle();
    expect(schedule.pending).toHaveLength(1);
    loader.dispose();
    expect(schedule.pending).toHaveLength(0);
  });
});

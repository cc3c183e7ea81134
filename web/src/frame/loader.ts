// The frame's data load: the hero's summary, the opponents, the winnings curve, the
// currencies of the hero's hands and the filter bar's options, fetched together, with retries while the server is still
// starting. One loader per frame, used from
// the page's one thread; a newer load supersedes an older one still in flight.

import { filterOptionsOf, kNoOptions } from "../lib/filterOptions";
import { currencyList, withParam } from "../lib/filterQuery";
import { ApiError, detailOf, isNetworkFailure, request } from "./api";
import { defaultSchedule, kMaxRetries, kRetryDelayMs, type Schedule } from "./retry";
import type { FrameData, Opponent, Summary, WinningsPoint } from "./types";
import { platformTexts } from "../lib/platformTexts";
import { pagePlatform } from "./platform";

// The error shown when the engine never answered, in the words of the user's platform.
export function engineDidNotStart(): string {
  return platformTexts(pagePlatform()).engineDidNotStart;
}

// What a load reports: the data, that the server is still starting (a retry is scheduled),
// or an error text to show with the error answer it came in (null without one; some answers
// carry more than their text, e.g. the heroes whose hands are stored).
export type LoadUpdate =
  | { kind: "loaded"; data: FrameData }
  | { kind: "starting" }
  | { kind: "failed"; error: string; body: unknown };

export class DataLoader {
  private retries = 0;
  private generation = 0;
  private cancelRetry: (() => void) | null = null;

  // `fetchJson` reads one path's JSON answer (`request` by default); `report` receives every
  // outcome; `schedule` runs the retries.
  constructor(
    private readonly report: (update: LoadUpdate) => void,
    private readonly fetchJson: (path: string) => Promise<unknown> = (path) => request(path),
    private readonly schedule: Schedule = defaultSchedule,
  ) {}

  // Loads the data; `query` is the filter query ("" or "?name=value&…") for the summary and
  // the winnings; `maxPoints`, when given, caps the winnings curve's points. Cancels a pending
  // retry; the outcome of any earlier load is dropped.
  load(query: string, maxPoints?: number): void {
    this.cancelRetry?.();
    this.cancelRetry = null;
    const generation = ++this.generation;
    this.fetchAll(query, maxPoints).then(
      (data) => {
        if (generation !== this.generation) return;
        this.retries = 0;
        this.report({ kind: "loaded", data });
      },
      (error: unknown) => {
        if (generation !== this.generation) return;
        this.failed(error, query, maxPoints);
      },
    );
  }

  // Drops every load in flight and any pending retry.
  dispose(): void {
    this.generation++;
    this.cancelRetry?.();
    this.cancelRetry = null;
  }

  private async fetchAll(query: string, maxPoints?: number): Promise<FrameData> {
    const winnings = maxPoints === undefined ? query : withParam(query, "max_points", maxPoints);
    const [summary, opponents, points, currencies, options] = await Promise.all([
      this.fetchJson("/api/summary" + query),
      // A failed list shows as an empty one, unless the server is away (the summary says so).
      this.fetchJson("/api/opponents?min_hands=15").catch(unlessUnreachable([])),
      this.fetchJson("/api/winnings" + winnings).catch(unlessUnreachable([])),
      // Without an answer the pages offer no currency choice; the rest still shows.
      this.fetchJson("/api/currencies").catch(() => []),
      // Likewise without the options the bar offers no game or stake choice.
      this.fetchJson("/api/filter-options").catch(() => kNoOptions),
    ]);
    // For the page benchmark (make bench): when the data load's answers have been read.
    performance.mark("feltwise:data-parsed");
    const detail = detailOf(summary);
    if (detail !== null) throw new Error(detail);
    return {
      summary: summary as Summary,
      opponents: Array.isArray(opponents) ? (opponents as Opponent[]) : [],
      winnings: Array.isArray(points) ? (points as WinningsPoint[]) : [],
      currencies: currencyList(currencies),
      options: filterOptionsOf(options),
    };
  }

  private failed(error: unknown, query: string, maxPoints?: number): void {
    const network = isNetworkFailure(error);
    if (network && this.retries < kMaxRetries) {
      this.retries++;
      this.report({ kind: "starting" });
      this.cancelRetry = this.schedule(() => {
        this.cancelRetry = null;
        this.load(query, maxPoints);
      }, kRetryDelayMs);
      return;
    }
    const text = error instanceof Error ? error.message : String(error);
    const body = error instanceof ApiError && !network ? error.body : null;
    this.report({ kind: "failed", error: network ? engineDidNotStart() : text, body });
  }
}

// A rejection handler answering `fallback` unless the failure is that the server is away.
function unlessUnreachable<T>(fallback: T): (error: unknown) => T {
  return (error) => {
    if (isNetworkFailure(error)) throw error;
    return fallback;
  };
}

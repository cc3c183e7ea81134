// The first-run gate: whether the user has finished onboarding, asked of the server at start.
// Safe to call from the page's one thread only; it keeps no state besides the local-storage key.

import { ApiError, isNetworkFailure, request } from "./api";
import { defaultSchedule, kMaxRetries, kRetryDelayMs, sleep, type Schedule } from "./retry";

// "true" when the server last said the user had finished onboarding; removed otherwise.
export const kOnboardedKey = "feltwise_onboarded";

export type KeyStore = Pick<Storage, "getItem" | "setItem" | "removeItem">;

// Records in `storage` that onboarding is finished (or not).
export function rememberOnboarded(storage: KeyStore, onboarded: boolean): void {
  if (onboarded) storage.setItem(kOnboardedKey, "true");
  else storage.removeItem(kOnboardedKey);
}

// Resolves whether onboarding is finished. An OK answer of GET /api/onboarding decides and is
// remembered in `storage`; an error status counts as finished. While the server cannot be
// reached it asks again every 2 s, at most 90 times, and then the remembered key decides.
// `fetchJson` reads the answer (`request` by default).
export async function firstRunGate(
  storage: KeyStore,
  fetchJson: (path: string) => Promise<unknown> = (path) => request(path),
  schedule: Schedule = defaultSchedule,
): Promise<boolean> {
  for (let retries = 0; ; retries++) {
    try {
      const body = (await fetchJson("/api/onboarding")) as { onboarded?: unknown } | null;
      const onboarded = body?.onboarded === true;
      rememberOnboarded(storage, onboarded);
      return onboarded;
    } catch (error) {
      if (error instanceof ApiError && !error.unreachable && error.status !== 200) return true;
      if (!isNetworkFailure(error) || retries >= kMaxRetries) {
        return storage.getItem(kOnboardedKey) === "true";
      }
    }
    await sleep(schedule, kRetryDelayMs);
  }
}

// The first-run gate: whether the user has finished onboarding, asked of the server at start.
// Safe to call from the page's one thread only; it keeps no state besides the local-storage key.

import { isNetworkFailure } from "./api";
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
// remembered in `storage`; any other status counts as finished. While the server cannot be
// reached it asks again every 2 s, at most 90 times, and then the remembered key decides.
export async function firstRunGate(
  storage: KeyStore,
  fetchImpl: typeof fetch = (input, init) => fetch(input, init),
  schedule: Schedule = defaultSchedule,
): Promise<boolean> {
  for (let retries = 0; ; retries++) {
    try {
      const response = await fetchImpl("/api/onboarding");
      if (!response.ok) return true;
      const body = (await response.json()) as { onboarded?: unknown };
      const onboarded = body.onboarded === true;
      rememberOnboarded(storage, onboarded);
      return onboarded;
    } catch (error) {
      if (!isNetworkFailure(error) || retries >= kMaxRetries) {
        return storage.getItem(kOnboardedKey) === "true";
      }
    }
    await sleep(schedule, kRetryDelayMs);
  }
}

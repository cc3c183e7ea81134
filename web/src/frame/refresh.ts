// When the frame reloads its data by itself: when the page comes back (visible again, window
// focused, or the display stalled for more than 3 s, as after sleep), and when the stored hand
// count changes while auto-refresh is on; and whether a session debrief is waiting. Hooks for
// the frame component; page thread only.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { request } from "./api";

export const kHandCountPollMs = 5000;
export const kStallMs = 3000;

// Calls `reload` when the page becomes visible, the window gains focus, or two animation frames
// are more than 3 s apart.
export function useReloadOnReturn(reload: () => void): void {
  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === "visible") reload();
    };
    let last = performance.now();
    let frame = 0;
    const tick = (now: number) => {
      if (now - last > kStallMs) reload();
      last = now;
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener("focus", reload);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener("focus", reload);
    };
  }, [reload]);
}

// While `enabled`, reads the JSON of GET `path` at once and then every `everyMs`, and hands each
// answer to `take` until the hook stops. Failures are ignored: the next poll tries again.
export function usePoll(
  path: string,
  everyMs: number,
  enabled: boolean,
  take: (body: Record<string, unknown>) => void,
  deps: unknown[],
): void {
  useEffect(() => {
    if (!enabled) return;
    let stopped = false;
    const poll = async () => {
      try {
        const body = (await request(path)) as Record<string, unknown>;
        if (!stopped) take(body);
      } catch {
        // The next poll tries again.
      }
    };
    void poll();
    const id = setInterval(poll, everyMs);
    return () => {
      stopped = true;
      clearInterval(id);
    };
  }, [enabled, ...deps]);
}

// While `enabled`, reads the stored hand count at once and then every 5 s, and calls `reload`
// when it differs from the count seen before. Failures are ignored. Turning it on starts from
// a fresh count (the caller reloads then anyway).
export function useHandCountWatch(enabled: boolean, reload: () => void): void {
  const lastCount = useRef<number | null>(null);
  useEffect(() => {
    lastCount.current = null;
  }, [enabled]);
  usePoll(
    "/api/onboarding",
    kHandCountPollMs,
    enabled,
    (body) => {
      const count = body.hand_count;
      if (typeof count !== "number") return;
      const seen = lastCount.current;
      lastCount.current = count;
      if (seen !== null && seen !== count) reload();
    },
    [reload],
  );
}

// How often the frame asks whether a session debrief is waiting.
export const kDebriefPollMs = 30_000;

// Whether a session debrief is waiting (GET /api/review/pending), asked at once and then every
// 30 s; a failed answer keeps the last one. `clear` drops the mark at once (a page showed the
// debrief, which the server then counts as seen).
export function useDebriefPending(): { pending: boolean; clear: () => void } {
  const [pending, setPending] = useState(false);
  usePoll(
    "/api/review/pending",
    kDebriefPollMs,
    true,
    (body) => {
      if (typeof body.pending === "boolean") setPending(body.pending);
    },
    [],
  );
  const clear = useCallback(() => setPending(false), []);
  return { pending, clear };
}

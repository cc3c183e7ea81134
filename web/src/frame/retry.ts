// How the frame waits for a server that is still starting: a retry every 2 s, at most 90
// times (3 minutes, the desktop app's own readiness deadline).

export const kRetryDelayMs = 2000;
export const kMaxRetries = 90;

// Runs `run` after `ms` milliseconds; the returned function cancels it if it has not run.
export type Schedule = (run: () => void, ms: number) => () => void;

export const defaultSchedule: Schedule = (run, ms) => {
  const id = setTimeout(run, ms);
  return () => clearTimeout(id);
};

// A promise that resolves after `ms` milliseconds through `schedule`.
export function sleep(schedule: Schedule, ms: number): Promise<void> {
  return new Promise((resolve) => {
    schedule(resolve, ms);
  });
}

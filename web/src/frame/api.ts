// The pages' one way of talking to the analysis server: `request` reads a JSON answer and
// throws one error type, ApiError, for every failure; `useApi` loads one GET endpoint for a
// component and `useAction` runs a request a user asked for (a question, a save), both dropping
// answers that arrive after the component is gone or a newer request was made. Paths are
// relative ("/api/..."); routing.ts sends them to the server when the page is not served by it.
// Page thread only.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { isNetworkFailure as isNetworkText } from "../lib/dashboard";

// A request that did not end in a JSON answer with a 2xx status. `status` is 0 when the server
// could not be reached at all; `detail` is the server's own error text when it sent one, and
// `body` the parsed error answer (some carry more keys than `detail`).
export class ApiError extends Error {
  constructor(
    readonly path: string,
    readonly status: number,
    readonly detail: string | null,
    readonly body: unknown = null,
  ) {
    super(detail ?? (status === 0 ? `${path} could not be reached` : `${path} answered ${status}`));
    this.name = "ApiError";
  }

  // Whether no answer came (the server is down or still starting).
  get unreachable(): boolean {
    return this.status === 0;
  }
}

// Whether `error` means the server could not be reached at all.
export function isNetworkFailure(error: unknown): boolean {
  if (error instanceof ApiError) return error.unreachable;
  return isNetworkText(error);
}

// The `detail` text of an error answer, or null when `body` is no error answer.
export function detailOf(body: unknown): string | null {
  if (body !== null && typeof body === "object" && "detail" in body) {
    const detail = (body as { detail: unknown }).detail;
    return typeof detail === "string" ? detail : JSON.stringify(detail);
  }
  return null;
}

// The parsed JSON answer of `path` (GET unless `init` says otherwise). Throws ApiError when the
// server cannot be reached (status 0), answers a status outside 2xx (with its `detail`), or
// answers 2xx without JSON.
export async function request<T = unknown>(path: string, init?: RequestInit): Promise<T> {
  let response: Response;
  try {
    response = await fetch(path, init);
  } catch {
    throw new ApiError(path, 0, null);
  }
  let text: string;
  try {
    text = await response.text();
  } catch {
    throw new ApiError(path, 0, null);
  }
  let body: unknown;
  let parsed = true;
  try {
    body = JSON.parse(text) as unknown;
  } catch {
    parsed = false;
  }
  if (!response.ok) {
    throw new ApiError(path, response.status, parsed ? detailOf(body) : null, parsed ? body : null);
  }
  if (!parsed) {
    throw new ApiError(path, response.status, `${path} answered ${response.status} without JSON`);
  }
  return body as T;
}

// The init of a request sending `body` as JSON with `method` (POST by default).
export function jsonBody(body: unknown, method = "POST"): RequestInit {
  return {
    method,
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  };
}

// POST `path` with `body` as JSON (no body when undefined), `init` adding e.g. a signal;
// answers like `request`.
export function postJson<T = unknown>(
  path: string,
  body?: unknown,
  init?: RequestInit,
): Promise<T> {
  return request<T>(path, {
    ...(body === undefined ? { method: "POST" } : jsonBody(body)),
    ...init,
  });
}

// What a component sees of one load: the last result, the last failure (null after a success),
// whether a load is in flight, and `reload`, which loads again (or once with `other`, e.g. the
// same endpoint with "?refresh=true") keeping the shown data meanwhile.
export interface ApiState<T> {
  data: T | null;
  error: ApiError | null;
  loading: boolean;
  reload: (other?: string) => void;
}

// Loads GET `path` when the component mounts and again whenever `path` or one of `deps`
// changes; null `path` loads nothing. A new `path` clears the data shown; a change of `deps`
// alone (the frame's data were reloaded) keeps them until the new answer. Only the newest
// request's outcome is kept.
export function useApi<T>(path: string | null, deps: readonly unknown[] = []): ApiState<T> {
  return useAsync<T>(path, (target) => request<T>(target), deps);
}

// The hook under useApi for loads that are not one GET: `load(key)` makes the promise for `key`
// (null loads nothing), with useApi's rules for `key`, `deps` and late answers. A failure that
// is no ApiError becomes one of status 0.
export function useAsync<T>(
  key: string | null,
  load: (key: string) => Promise<T>,
  deps: readonly unknown[] = [],
): ApiState<T> {
  const [state, setState] = useState<{ data: T | null; error: ApiError | null; loading: boolean }>({
    data: null,
    error: null,
    loading: key !== null,
  });
  const generation = useRef(0);
  const shownKey = useRef<string | null>(key);
  const loadRef = useRef(load);
  loadRef.current = load;

  const start = useCallback((target: string, keep: boolean) => {
    const mine = ++generation.current;
    setState((old) => ({ data: keep ? old.data : null, error: null, loading: true }));
    loadRef.current(target).then(
      (data) => {
        if (mine === generation.current) setState({ data, error: null, loading: false });
      },
      (error: unknown) => {
        if (mine !== generation.current) return;
        const failure =
          error instanceof ApiError ? error : new ApiError(target, 0, String(error ?? ""));
        setState((old) => ({ data: old.data, error: failure, loading: false }));
      },
    );
  }, []);

  useEffect(() => {
    const sameKey = shownKey.current === key;
    shownKey.current = key;
    if (key === null) {
      generation.current++;
      setState({ data: null, error: null, loading: false });
    } else {
      start(key, sameKey);
    }
  }, [key, start, ...deps]);

  // Answers arriving after the component is gone are dropped.
  useEffect(
    () => () => {
      generation.current++;
    },
    [],
  );

  const reload = useCallback(
    (other?: string) => {
      if (key !== null) start(other ?? key, true);
    },
    [key, start],
  );
  return { ...state, reload };
}

// A request the user starts (asking, saving, searching): `run(...)` calls `send` and answers
// its result, or undefined when the component is gone or a newer run started before it ended
// (its result is then dropped); failures become `error` (and undefined). `busy` is true while
// the newest run is in flight.
export interface Action<A extends unknown[], T> {
  run: (...args: A) => Promise<T | undefined>;
  busy: boolean;
  error: ApiError | null;
}

export function useAction<A extends unknown[], T>(send: (...args: A) => Promise<T>): Action<A, T> {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<ApiError | null>(null);
  const generation = useRef(0);
  const sendRef = useRef(send);
  sendRef.current = send;
  useEffect(
    () => () => {
      generation.current++;
    },
    [],
  );
  const run = useCallback(async (...args: A): Promise<T | undefined> => {
    const mine = ++generation.current;
    setBusy(true);
    setError(null);
    try {
      const result = await sendRef.current(...args);
      if (mine !== generation.current) return undefined;
      setBusy(false);
      return result;
    } catch (caught: unknown) {
      if (mine !== generation.current) return undefined;
      setBusy(false);
      setError(caught instanceof ApiError ? caught : new ApiError("", 0, String(caught)));
      return undefined;
    }
  }, []);
  return { run, busy, error };
}

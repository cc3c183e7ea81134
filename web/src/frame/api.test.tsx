// @vitest-environment happy-dom
// The data layer over a fetch of the test's own: every answer is held until the test settles
// it, so late answers, unmounts and superseded requests happen in the order each case wants.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { ApiError, isNetworkFailure, request, useAction, useApi, type ApiState } from "./api";
import { holdFetch, settleHeld, type HeldRequest } from "./test_fakes";

let held: HeldRequest[] = [];
let scratch: HTMLElement;

beforeEach(() => {
  held = holdFetch();
  scratch = document.createElement("div");
  document.body.appendChild(scratch);
});

afterEach(() => {
  render(null, scratch);
  scratch.remove();
});

// Settles the held request for `path` and lets the hooks see the outcome.
const settle = (path: string, status: number, body: unknown) =>
  settleHeld(held, path, status, body, act);

describe("request", () => {
  test.each([
    ["a 2xx JSON answer is returned", 200, '{"a":1}', null],
    [
      "an error answer carries its status and detail",
      404,
      '{"detail":"no hero hands"}',
      [404, "no hero hands"],
    ],
    ["an error answer without JSON has no detail", 502, "<html>", [502, null]],
    ["a 2xx answer that is not JSON fails", 200, "oops", [200, "/x answered 200 without JSON"]],
  ] as const)("%s", async (_, status, body, wanted) => {
    const answer = request("/x");
    held[0].answer(status, body);
    if (wanted === null) {
      expect(await answer).toEqual({ a: 1 });
      return;
    }
    const error = await answer.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect([(error as ApiError).status, (error as ApiError).detail]).toEqual(wanted);
    expect(isNetworkFailure(error)).toBe(false);
  });

  test("a server that cannot be reached is status 0 and a network failure", async () => {
    const answer = request("/x");
    held[0].fail();
    const error = (await answer.catch((e: unknown) => e)) as ApiError;
    expect(error.status).toBe(0);
    expect(error.unreachable).toBe(true);
    expect(isNetworkFailure(error)).toBe(true);
  });

  test("the error answer's other keys stay readable", async () => {
    const answer = request("/api/summary");
    held[0].answer(404, JSON.stringify({ detail: "no hero hands", heroes: ["A", "B"] }));
    const error = (await answer.catch((e: unknown) => e)) as ApiError;
    expect(error.body).toEqual({ detail: "no hero hands", heroes: ["A", "B"] });
  });
});

describe("useApi", () => {
  let seen: ApiState<{ n: number }>[] = [];
  function Probe({ path, version }: { path: string | null; version?: number }) {
    seen.push(useApi<{ n: number }>(path, [version]));
    return null;
  }
  const last = () => seen[seen.length - 1];
  beforeEach(() => {
    seen = [];
  });

  test("loads, shows the answer, and keeps it while reloading", async () => {
    act(() => render(<Probe path="/a" />, scratch));
    expect(last()).toMatchObject({ data: null, loading: true, error: null });
    await settle("/a", 200, { n: 1 });
    expect(last()).toMatchObject({ data: { n: 1 }, loading: false });
    act(() => last().reload("/a?refresh=true"));
    expect(last()).toMatchObject({ data: { n: 1 }, loading: true });
    await settle("/a?refresh=true", 200, { n: 2 });
    expect(last().data).toEqual({ n: 2 });
  });

  test("an answer for an older path is dropped and a new path clears the data", async () => {
    act(() => render(<Probe path="/a" />, scratch));
    await settle("/a", 200, { n: 1 });
    act(() => render(<Probe path="/b" />, scratch));
    expect(last().data).toBeNull();
    act(() => render(<Probe path="/c" />, scratch));
    await settle("/c", 200, { n: 3 });
    await settle("/b", 200, { n: 2 });
    expect(last()).toMatchObject({ data: { n: 3 }, loading: false });
  });

  test("a change of deps alone reloads and keeps the data until the answer", async () => {
    act(() => render(<Probe path="/a" version={1} />, scratch));
    await settle("/a", 200, { n: 1 });
    act(() => render(<Probe path="/a" version={2} />, scratch));
    expect(last()).toMatchObject({ data: { n: 1 }, loading: true });
    await settle("/a", 200, { n: 2 });
    expect(last().data).toEqual({ n: 2 });
  });

  test("a failure keeps the shown data and says why", async () => {
    act(() => render(<Probe path="/a" version={1} />, scratch));
    await settle("/a", 200, { n: 1 });
    act(() => render(<Probe path="/a" version={2} />, scratch));
    await settle("/a", 500, { detail: "database is busy" });
    expect(last().data).toEqual({ n: 1 });
    expect(last().error?.detail).toBe("database is busy");
  });

  test("an answer arriving after the component is gone changes nothing", async () => {
    act(() => render(<Probe path="/a" />, scratch));
    act(() => render(null, scratch));
    const renders = seen.length;
    await settle("/a", 200, { n: 1 });
    expect(seen.length).toBe(renders);
  });

  test("a null path loads nothing", () => {
    act(() => render(<Probe path={null} />, scratch));
    expect(held).toEqual([]);
    expect(last()).toMatchObject({ data: null, loading: false });
  });
});

describe("useAction", () => {
  test("only the newest run's result is answered", async () => {
    let action: ReturnType<typeof useAction<[string], unknown>> | null = null;
    function Probe() {
      action = useAction((path: string) => request(path));
      return null;
    }
    act(() => render(<Probe />, scratch));
    const first = action!.run("/first");
    const second = action!.run("/second");
    await settle("/first", 200, { n: 1 });
    await settle("/second", 200, { n: 2 });
    expect(await first).toBeUndefined();
    expect(await second).toEqual({ n: 2 });
    expect(action!.busy).toBe(false);
  });

  test("a failed run is undefined and sets the error", async () => {
    let action: ReturnType<typeof useAction<[], unknown>> | null = null;
    function Probe() {
      action = useAction(() => request("/save"));
      return null;
    }
    act(() => render(<Probe />, scratch));
    const run = action!.run();
    await settle("/save", 503, { detail: "storage full" });
    expect(await run).toBeUndefined();
    expect(action!.error?.detail).toBe("storage full");
  });
});

// @vitest-environment happy-dom
// The overlay over a fake desktop app and a fake live endpoint, on fake timers: what a poll
// draws (and that a poll bringing nothing new draws nothing), dragging and resizing boxes,
// and the detail panel's opening, dragging and closing.
import { options, render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStore } from "../frame/test_fakes";
import type { HudInteraction, OverlayBridge, TableBounds } from "../lib/bridge";
import type { ServerSeat } from "../lib/overlay/matching";
import { seatOf } from "../lib/overlay/test_seats";
import { Overlay } from "./Overlay";

// The desktop app as the test sets it: its interaction state and windows, and the commands the
// page sent.
class FakeApp implements OverlayBridge {
  interaction: HudInteraction = { edit: false, popover: false, hot: false, mouse: null };
  windows: TableBounds[] = [{ x: 0, y: 0, width: 953, height: 700, title: "Alpha - NL Hold'em" }];
  sent: [string, unknown][] = [];
  getHudInteraction = async () => this.interaction;
  getAllTableBounds = async () => this.windows;
  setHudHotRects = async (rects: [number, number, number, number][]) => {
    this.sent.push(["hot", rects]);
  };
  setHudPopoverOpen = async (open: boolean) => void this.sent.push(["popover", open]);
  setHudPanelOpen = async (open: boolean) => void this.sent.push(["panel", open]);
  setOverlayInteractive = async (on: boolean) => void this.sent.push(["interactive", on]);
  setOverlayAcceptsFocus = async (accept: boolean) => void this.sent.push(["focus", accept]);
  commands(): [string, unknown][] {
    return this.sent.filter(([name]) => name !== "hot");
  }
}

let app: FakeApp;
let store: MemoryStore;
let seats: ServerSeat[];
let scratch: HTMLElement;

beforeEach(() => {
  vi.useFakeTimers();
  app = new FakeApp();
  store = new MemoryStore();
  seats = [
    seatOf({ player: "Hero", is_hero: true, seat_no: 2 }),
    seatOf({ player: "Ann", seat_no: 3 }),
    seatOf({ player: "Bob", seat_no: 5, hands: 10 }),
  ];
  globalThis.fetch = (async () =>
    new Response(
      JSON.stringify({
        active: true,
        tables: [{ table: "Alpha", hero_seat: 2, max_seats: 6, seats }],
      }),
    )) as typeof fetch;
  scratch = document.createElement("div");
  document.body.appendChild(scratch);
});

afterEach(() => {
  render(null, scratch);
  scratch.remove();
  vi.useRealTimers();
});

// Lets `ms` of polling pass, with the answers and the draws they cause.
async function pass(ms: number): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function mount(): Promise<void> {
  act(() => render(<Overlay bridge={app} storage={store} />, scratch));
  await pass(0);
}

const box = (player: string) =>
  scratch.querySelector<HTMLElement>(`.hud-box[data-player="${player}"]`)!;

// Counts, by `keyOf` (null: not counted), the elements drawn from now on.
function countDraws(keyOf: (props: Record<string, unknown>) => string | boolean | null) {
  const draws = { counts: {} as Record<string, number>, count: 0, stop: () => {} };
  const before = options.diffed;
  options.diffed = (vnode) => {
    const key =
      typeof vnode.type === "string" ? keyOf(vnode.props as Record<string, unknown>) : null;
    if (key !== null && key !== false) {
      draws.count++;
      const name = String(key);
      draws.counts[name] = (draws.counts[name] ?? 0) + 1;
    }
    before?.(vnode);
  };
  draws.stop = () => (options.diffed = before);
  return draws;
}

// Counts, per player, how often a seat box is drawn from now on.
function countBoxDraws() {
  return countDraws((props) =>
    String(props.class ?? "").startsWith("hud-box ") ? String(props["data-player"]) : null,
  );
}

function pointer(target: EventTarget, type: string, x: number, y: number): void {
  act(() => {
    target.dispatchEvent(
      new PointerEvent(type, { bubbles: true, clientX: x, clientY: y, button: 0 }),
    );
  });
}

describe("polling", () => {
  it("draws a box per seat of the matched table, and nothing when a poll changes nothing", async () => {
    await mount();
    expect(
      [...scratch.querySelectorAll<HTMLElement>(".hud-box")].map((b) => b.dataset.player),
    ).toEqual(["Hero", "Ann", "Bob"]);
    expect(scratch.querySelector(".hud-bar")!.textContent).toBe("Alpha✥ Move HUD👁 HUDCompact");
    const draws = countBoxDraws();
    // Numbers unchanged, the window jittering by less than 2 points: nothing is drawn again.
    app.windows = [{ ...app.windows[0]!, x: 1.5, width: 954 }];
    await pass(1000);
    expect(draws.counts).toEqual({});

    // A new number draws that box only.
    seats = [seats[0]!, { ...seats[1]!, vpip: 40 }, seats[2]!];
    await pass(500);
    expect(draws.counts).toEqual({ Ann: 1 });
    expect(box("Ann").querySelector('[data-stat="vpip"]')!.getAttribute("data-value")).toBe("40");
    draws.stop();
  });

  it("keeps the last numbers when a poll fails and hides the HUD without windows", async () => {
    await mount();
    globalThis.fetch = (async () => {
      throw new TypeError("Failed to fetch");
    }) as typeof fetch;
    await pass(1000);
    expect(scratch.querySelectorAll(".hud-box")).toHaveLength(3);
    app.windows = [];
    await pass(200);
    expect(scratch.querySelector(".hud-root")!.children).toHaveLength(0);
    // Edit mode without a table: only the banner, at the screen origin.
    app.interaction = { ...app.interaction, edit: true };
    await pass(200);
    const banner = scratch.querySelector(".hud-root")!.children;
    expect([...banner].map((e) => [e.className, e.textContent])).toEqual([
      ["hud-banner at-origin", "No table detected — stat boxes appear when a table is open.Done"],
    ]);
  });

  it("sends the hot rectangles after every interaction poll", async () => {
    await mount();
    const before = app.sent.filter(([name]) => name === "hot").length;
    // Each pass draws what its poll changed at its end, as the page does after every poll.
    await pass(200);
    await pass(200);
    expect(app.sent.filter(([name]) => name === "hot").length).toBe(before + 2);
  });
});

describe("tooltip", () => {
  it("follows the reported pointer, kept without a redraw while it stays on the same stat", async () => {
    await mount();
    const draws = countDraws(
      (props) => props.class === "hud-tooltip above" || props.class === "hud-tooltip below",
    );
    // The test's DOM lays everything out at (0, 0): the pointer there is on the first stat.
    app.interaction = { ...app.interaction, mouse: [0, 0] };
    await pass(200);
    const tooltip = () => scratch.querySelector(".hud-tooltip");
    expect(tooltip()!.textContent).toBe("VPIP: 28Voluntarily Put $ In PotHealthy: 22-26% (6-max)");
    const shown = draws.count;
    await pass(400);
    expect(draws.count).toBe(shown);
    app.interaction = { ...app.interaction, mouse: [5, 5] };
    await pass(200);
    expect(tooltip()).toBeNull();
    app.interaction = { ...app.interaction, mouse: [0, 0], edit: true };
    await pass(200);
    expect(tooltip()).toBeNull();
    draws.stop();
  });
});

describe("pointer handling", () => {
  it("in edit mode a box follows a drag past 4 points and its offset is stored at once", async () => {
    app.interaction = { ...app.interaction, edit: true };
    await mount();
    expect(scratch.querySelector(".hud-banner")!.textContent).toBe(
      "Drag stat boxes to reposition. Click Done when finished.Done",
    );
    expect(scratch.querySelectorAll(".hud-anchor")).toHaveLength(6);
    // Bob sits at the top centre, (371.5, 44).
    expect([box("Bob").style.left, box("Bob").style.top]).toEqual(["371.5px", "44px"]);
    pointer(box("Bob"), "pointerdown", 100, 100);
    pointer(window, "pointermove", 104, 96);
    expect(box("Bob").style.left).toBe("371.5px");
    expect(store.getItem("hud-seat-offsets-v2")).toBeNull();
    pointer(window, "pointermove", 130, 90);
    expect([box("Bob").style.left, box("Bob").style.top]).toEqual(["401.5px", "34px"]);
    expect(JSON.parse(store.getItem("hud-seat-offsets-v2")!)).toEqual({ Bob: { x: 30, y: -10 } });
    pointer(window, "pointerup", 130, 90);
    expect(scratch.querySelector(".hud-panel")).toBeNull();
  });

  it("a resize handle scales the box by the larger movement ÷ 200 within [0.5, 2]", async () => {
    app.interaction = { ...app.interaction, edit: true };
    await mount();
    const handle = box("Ann").querySelector(".hud-resize")!;
    pointer(handle, "pointerdown", 0, 0);
    pointer(window, "pointermove", 40, 10);
    expect(box("Ann").style.transform).toBe("scale(1.2)");
    pointer(window, "pointermove", 900, 0);
    expect(box("Ann").style.transform).toBe("scale(2)");
    pointer(window, "pointerup", 900, 0);
    expect(JSON.parse(store.getItem("hud-seat-scales")!)).toEqual({ Ann: 2 });
    expect(JSON.parse(store.getItem("hud-seat-offsets-v2") ?? "{}")).toEqual({});
  });

  it("a click outside edit mode opens the panel beside the box; Escape closes it, then leaves edit mode", async () => {
    await mount();
    const at = box("Ann");
    pointer(at, "pointerdown", 50, 50);
    pointer(window, "pointermove", 53, 47);
    pointer(window, "pointerup", 53, 47);
    const panel = scratch.querySelector<HTMLElement>(".hud-panel")!;
    expect(panel.querySelector(".hud-panel-name")!.textContent).toBe("Ann");
    // Ann's full-size box at slot 1 (0.11, 0.68) of the 953 × 700 table is kept 4 points
    // inside the 1024 × 768 viewport at (4, 436); the panel goes 8 points right of it, its top
    // no lower than 768 − 440.
    expect([panel.style.left, panel.style.top]).toEqual(["222px", "328px"]);
    expect(app.commands()).toEqual([["panel", true]]);

    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(scratch.querySelector(".hud-panel")).toBeNull();
    expect(app.commands()).toEqual([
      ["panel", true],
      ["panel", false],
    ]);

    act(() => scratch.querySelector<HTMLButtonElement>(".hud-bar button")!.click());
    expect(scratch.querySelector(".hud-banner")).not.toBeNull();
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(app.commands().slice(2)).toEqual([
      ["interactive", true],
      ["interactive", false],
    ]);
  });

  it("a panel drag keeps the mouse while it lasts and stays inside the viewport", async () => {
    await mount();
    act(() => box("Ann").querySelector<HTMLButtonElement>(".hud-spark")?.click());
    const panel = scratch.querySelector<HTMLElement>(".hud-panel")!;
    pointer(panel, "pointerdown", 300, 300);
    pointer(window, "pointermove", -500, -500);
    expect([panel.style.left, panel.style.top]).toEqual(["10px", "80px"]);
    pointer(window, "pointerup", -500, -500);
    expect(app.commands()).toEqual([
      ["panel", true],
      ["popover", true],
      ["popover", false],
    ]);
  });

  it("shows Player left the table once he is gone", async () => {
    await mount();
    pointer(box("Bob"), "pointerdown", 0, 0);
    pointer(window, "pointerup", 0, 0);
    seats = seats.slice(0, 2);
    await pass(500);
    expect(scratch.querySelector(".hud-panel")!.textContent).toContain("Player left the table.");
  });
});

describe("controls", () => {
  it("the HUD switch and Compact flip and store their preference", async () => {
    store.setItem("hud-dense", "true");
    await mount();
    expect(box("Ann").querySelector(".hud-line")!.textContent).toBe("V28P183B6AF2.2");
    const [, , toggle, compact] = [...scratch.querySelectorAll<HTMLButtonElement>(".hud-bar > *")];
    act(() => compact!.click());
    expect(store.getItem("hud-dense")).toBe("false");
    expect(box("Ann").querySelector(".hud-line")!.textContent).toBe("VPIP 28PFR 18");
    act(() => toggle!.click());
    expect(toggle!.textContent).toBe("🚫 HUD");
    expect(store.getItem("hud-on")).toBe("false");
    expect(scratch.querySelectorAll(".hud-box")).toHaveLength(0);
  });
});

// @vitest-environment happy-dom
// The seat box and the detail panel as drawn, per mode and per seat.
import { render } from "preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { overlayBridge } from "../lib/bridge";
import type { BoxMode } from "../lib/overlay/geometry";
import type { ServerSeat } from "../lib/overlay/matching";
import { seatOf } from "../lib/overlay/test_seats";
import { DetailPanel } from "./DetailPanel";
import { SeatBox } from "./SeatBox";

let scratch: HTMLElement;
beforeEach(() => {
  scratch = document.createElement("div");
  document.body.appendChild(scratch);
});
afterEach(() => {
  render(null, scratch);
  scratch.remove();
});

function drawBox(seat: ServerSeat, mode: BoxMode, edit = false, dense = false) {
  const spark = vi.fn();
  render(
    <SeatBox
      seat={seat}
      table="Alpha"
      mode={mode}
      x={10}
      y={20}
      scale={0.5}
      edit={edit}
      dense={dense}
      onBoxDown={() => {}}
      onResizeDown={() => {}}
      onSpark={spark}
    />,
    scratch,
  );
  return { box: scratch.querySelector<HTMLElement>(".hud-box")!, spark };
}

const stats = (box: Element) =>
  [...box.querySelectorAll("[data-stat]")].map(
    (e) => `${e.getAttribute("data-stat")}=${e.getAttribute("data-value")}`,
  );

describe("seat box", () => {
  it.each([
    ["ultra", false, ["vpip=28", "pfr=18"], false],
    ["compact", false, ["vpip=28", "pfr=18", "three_bet=6", "af=2.2"], true],
    ["full", false, ["vpip=28", "pfr=18", "three_bet=6", "af=2.2", "fold_cbet=49"], true],
    ["full", true, ["vpip=28", "pfr=18", "three_bet=6", "af=2.2", "fold_cbet=49"], true],
  ] as const)("%s (dense %s) shows its stats", (mode, dense, want, spark) => {
    const { box } = drawBox(seatOf({ hands: 50 }), mode, false, dense);
    expect(box.dataset.mode).toBe(mode);
    expect(box.dataset.player).toBe("Villain");
    expect(box.dataset.table).toBe("Alpha");
    expect(box.hasAttribute("data-hot")).toBe(true);
    expect(stats(box)).toEqual(want);
    expect(box.querySelector(".hud-spark") !== null).toBe(spark);
    expect(box.querySelector(".hud-mini-grid") !== null).toBe(mode === "full");
    expect([box.style.left, box.style.top, box.style.transform]).toEqual([
      "10px",
      "20px",
      "scale(0.5)",
    ]);
  });

  it("lays out at its unscaled size, the sample red under 25 hands", () => {
    const { box } = drawBox(seatOf({ hands: 24, session_hands: 3 }), "compact");
    expect([box.style.width, box.style.height]).toEqual(["140px", "46px"]);
    expect(box.querySelector(".hud-sample")!.className).toBe("hud-sample small");
    expect(box.querySelector(".hud-sample")!.textContent).toBe("24·3");
    expect(box.querySelector(".hud-spark")).toBeNull();
  });

  it("marks the hero, a tilting player and edit mode", () => {
    let { box } = drawBox(seatOf({ is_hero: true, player: "Hero", hands: 500 }), "full");
    expect(box.className).toBe("hud-box hud-full hero");
    expect(box.querySelector(".hud-name")!.textContent).toBe("Hero (you)");
    expect(box.querySelector(".hud-spark")).toBeNull();
    ({ box } = drawBox(seatOf({ tilting: true }), "full", true));
    expect(box.className).toBe("hud-box hud-full tilting editing");
    expect(box.querySelector(".hud-tilt")!.textContent).toBe("▲");
    expect(box.querySelector(".hud-resize")).not.toBeNull();
    expect(box.querySelector(".hud-spark")).toBeNull();
  });

  it("the ✨ button asks for the player's read", () => {
    const { box, spark } = drawBox(seatOf({ hands: 80 }), "full");
    box.querySelector<HTMLButtonElement>(".hud-spark")!.click();
    expect(spark).toHaveBeenCalledWith("Villain");
  });

  it.each([
    [
      { sd_count: 3, sd_grid: { AA: { n: 2, t: "premium" }, AKo: { n: 1, t: "strong" } } },
      "3 hands shown down",
      ["1 / 1", "2 / 1"],
    ],
    [{ sd_count: 0, sd_grid: null }, "Range matrix appears once this player shows down hands", []],
  ])("the full box's range grid: %j", (extra, title, cells) => {
    const { box } = drawBox(seatOf(extra), "full");
    const grid = box.querySelector(".hud-mini-grid")!;
    expect(grid.getAttribute("title")).toBe(title);
    // The shown hands, each at its row / column (pairs on the diagonal, offsuit below it).
    const at = [...grid.children].map(
      (cell) =>
        `${(cell as HTMLElement).style.gridRow} / ${(cell as HTMLElement).style.gridColumn}`,
    );
    expect(at).toEqual(cells);
  });
});

describe("detail panel", () => {
  function drawPanel(seat: ServerSeat | null) {
    const close = vi.fn();
    render(
      <DetailPanel
        player="Villain"
        seat={seat}
        autoRead={false}
        at={{ x: 100, y: 90 }}
        bridge={overlayBridge(null)}
        onClose={close}
        onPanelDown={() => {}}
      />,
      scratch,
    );
    return { panel: scratch.querySelector<HTMLElement>(".hud-panel")!, close };
  }

  it("shows the badge, the eight figures and the range grid of 21-point cells", () => {
    const { panel, close } = drawPanel(
      seatOf({ sd_count: 5, sd_grid: { AA: { n: 4, t: "premium" }, "72o": { n: 1, t: "junk" } } }),
    );
    expect([panel.style.left, panel.style.top]).toEqual(["100px", "90px"]);
    expect(panel.querySelector(".badge")!.textContent).toBe("Reg");
    expect([...panel.querySelectorAll(".hud-figure")].map((f) => f.textContent)).toEqual([
      "VPIP28",
      "PFR18",
      "3-Bet6",
      "AF2.2",
      "FvCB49",
      "Stack101bb",
      "Hands120",
      "Session14",
    ]);
    expect(panel.querySelector(".hud-panel-range-title")!.textContent).toBe("Shown-down hands (5)");
    const shown = [...panel.querySelectorAll(".hud-panel-grid .shown")];
    expect(shown.map((c) => [c.textContent, c.getAttribute("title")])).toEqual([
      ["AA", "AA ×4"],
      ["72o", "72o ×1"],
    ]);
    expect(panel.querySelectorAll(".hud-panel-legend li")).toHaveLength(4);
    panel.querySelector<HTMLButtonElement>("button.hud-panel-close")!.click();
    expect(close).toHaveBeenCalledOnce();
  });

  it("without showdowns says when the grid appears", () => {
    const { panel } = drawPanel(seatOf());
    expect(panel.querySelector(".hud-panel-empty")!.textContent).toBe(
      "No showdowns recorded yet — the range grid appears once Villain reveals hands.",
    );
  });

  it("a player no longer at the table", () => {
    const { panel } = drawPanel(null);
    expect(panel.textContent).toBe("Villain✕Player left the table.");
    expect(panel.querySelector(".hud-figures")).toBeNull();
  });
});

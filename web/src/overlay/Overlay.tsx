// The HUD overlay: polls the live HUD endpoint every 500 ms and the desktop app's interaction
// state and table windows every 200 ms, pairs server tables with windows, draws a stat box per
// seat, the control bar, the edit banner and anchors, the stat tooltip and the detail panel,
// handles dragging and resizing of boxes and the panel, and tells the app where its clickable
// parts are. State updates keep their old objects when a poll brings nothing new, so such a
// poll draws nothing. Page thread only.
import { Fragment } from "preact";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { request } from "../frame/api";
import { overlayBridge, type BridgeHost, type OverlayBridge } from "../lib/bridge";
import {
  anchorPoint,
  anchorsFor,
  bannerPlace,
  barPlace,
  boxPlace,
  dragMoved,
  hotSlices,
  kBoxSizes,
  kPanelSize,
  panelDragPlace,
  panelOpenPlace,
  readBounds,
  resizedScale,
  seatSlot,
  tableMode,
  tableScale,
  windowsChanged,
  type Point,
  type Size,
  type TableBounds,
} from "../lib/overlay/geometry";
import {
  matchTables,
  serverTables,
  type HudLiveAnswer,
  type MatchedTable,
  type ServerSeat,
  type ServerTable,
} from "../lib/overlay/matching";
import { reuse } from "../lib/overlay/reuse";
import {
  kHudDenseKey,
  kHudOnKey,
  kSeatOffsetsKey,
  kSeatScalesKey,
  loadPrefs,
  saveValue,
  type Offsets,
  type Scales,
} from "../lib/overlay/storage";
import {
  hitStat,
  isStatKey,
  tooltipFor,
  type StatTarget,
  type TooltipPlace,
} from "../lib/overlay/tooltip";
import { ControlBar, EditBanner } from "./ControlBar";
import { DetailPanel } from "./DetailPanel";
import { SeatBox } from "./SeatBox";
import { Tooltip } from "./Tooltip";

export const kDataPollMs = 500;
export const kInteractionPollMs = 200;
// How long after a toggle, a panel opening or closing, or a panel drag the hot rectangles are
// sent again (the page has drawn the change by then).
const kHotRectsAfterMs = 30;
const kNoOffset: Point = { x: 0, y: 0 };
const kNoWindows: TableBounds[] = [];
// Presses on these never start a drag.
const kNoDrag = "button, input, textarea, select, a";

type Store = Pick<Storage, "getItem" | "setItem">;

export interface OverlayProps {
  bridge?: OverlayBridge;
  storage?: Store;
}

type Drag =
  | { kind: "box"; player: string; start: Point; from: Point; moved: boolean }
  | { kind: "resize"; player: string; start: Point; from: number }
  | { kind: "panel"; start: Point; from: Point; size: Size };

interface Shown {
  element: Element;
  value: string;
  place: TooltipPlace;
}

interface OpenPanel {
  player: string;
  autoRead: boolean;
}

function pageStorage(): Store {
  try {
    return window.localStorage;
  } catch {
    const values = new Map<string, string>();
    return { getItem: (k) => values.get(k) ?? null, setItem: (k, v) => void values.set(k, v) };
  }
}

function viewportSize(): Size {
  return { width: window.innerWidth, height: window.innerHeight };
}

// The seat of `player` at the matched tables and its table, or null.
function findSeat(
  tables: readonly MatchedTable[],
  player: string,
): { seat: ServerSeat; table: MatchedTable } | null {
  for (const table of tables) {
    const seat = table.seats.find((s) => s.player === player);
    if (seat) return { seat, table };
  }
  return null;
}

// The stat elements under `root` in document order, measured one by one as the hit test asks.
function* statTargets(root: Element): Generator<StatTarget<Element>> {
  for (const element of root.querySelectorAll("[data-stat]")) {
    const r = element.getBoundingClientRect();
    yield {
      element,
      key: element.getAttribute("data-stat") ?? "",
      value: element.getAttribute("data-value") ?? "",
      rect: { x: r.left, y: r.top, width: r.width, height: r.height },
    };
  }
}

function isMouse(value: unknown): value is [number, number] {
  return (
    Array.isArray(value) &&
    value.length === 2 &&
    value.every((v) => typeof v === "number" && Number.isFinite(v))
  );
}

// Calls `onDrawn` right after the draw that follows each call of `request.current`, which it
// sets; it draws nothing itself, so a request draws only what else changed.
function AfterDraw(props: { request: { current: () => void }; onDrawn: () => void }) {
  const [asked, setAsked] = useState(0);
  props.request.current = () => setAsked((n) => n + 1);
  const { onDrawn } = props;
  useLayoutEffect(() => {
    if (asked > 0) onDrawn();
  }, [asked, onDrawn]);
  return null;
}

export function Overlay({ bridge: given, storage: givenStorage }: OverlayProps) {
  const bridge = useMemo(() => given ?? overlayBridge(window as unknown as BridgeHost), [given]);
  const storage = useMemo(() => givenStorage ?? pageStorage(), [givenStorage]);
  const initial = useMemo(() => loadPrefs(storage), [storage]);

  const [tables, setTables] = useState<ServerTable[]>([]);
  const [windows, setWindows] = useState<TableBounds[]>(kNoWindows);
  const [available, setAvailable] = useState(false);
  const [edit, setEdit] = useState(false);
  const [on, setOn] = useState(initial.on);
  const [dense, setDense] = useState(initial.dense);
  const [offsets, setOffsets] = useState<Offsets>(initial.offsets);
  const [scales, setScales] = useState<Scales>(initial.scales);
  const [tooltip, setTooltip] = useState<Shown | null>(null);
  const [panel, setPanel] = useState<OpenPanel | null>(null);
  const [panelAt, setPanelAt] = useState<Point>({ x: 60, y: 60 });
  const [viewport, setViewport] = useState<Size>(viewportSize);

  const matched = useMemo(() => matchTables(tables, windows), [tables, windows]);

  // The latest values, for the polls and pointer handlers (which are made once).
  const now = useRef({ matched, edit, on, dense, offsets, scales, panel, panelAt, viewport });
  now.current = { matched, edit, on, dense, offsets, scales, panel, panelAt, viewport };
  const rootRef = useRef<HTMLDivElement>(null);
  const drag = useRef<Drag | null>(null);

  // Sends the rectangles of every hot element, cut into slices.
  const reportHot = useCallback(() => {
    const root = rootRef.current;
    if (!root) return;
    const rects = [...root.querySelectorAll("[data-hot]")].map((element) => {
      const r = element.getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    });
    void bridge.setHudHotRects(hotSlices(rects));
  }, [bridge]);

  // Asks for a report of the hot rectangles once the page has drawn what was changed so far.
  const reportAfterDraw = useRef<() => void>(() => {});

  const reportHotSoon = useCallback(() => {
    setTimeout(reportHot, kHotRectsAfterMs);
  }, [reportHot]);

  // The tooltip for the pointer at `point`: kept as it is while the pointer stays on the same
  // stat element.
  const hitTooltip = useCallback((point: Point) => {
    const root = rootRef.current;
    const hit = root ? hitStat(statTargets(root), point) : null;
    setTooltip((old) => {
      if (!hit || !isStatKey(hit.key)) return null;
      if (old && old.element === hit.element && old.value === hit.value) return old;
      return {
        element: hit.element,
        value: hit.value,
        place: tooltipFor(hit.key, hit.value, hit.rect),
      };
    });
  }, []);

  useEffect(() => {
    const stop = new AbortController();
    let dataBusy = false;
    let interactionBusy = false;

    const pollData = async () => {
      if (dataBusy) return;
      dataBusy = true;
      try {
        const answer = await request<HudLiveAnswer>("/api/hud/live", { signal: stop.signal });
        if (stop.signal.aborted || answer === null || typeof answer !== "object") return;
        const next = serverTables(answer);
        setTables((old) => reuse(old, next));
      } catch {
        // A failed poll keeps the last numbers.
      } finally {
        dataBusy = false;
      }
    };

    const pollInteraction = async () => {
      if (interactionBusy) return;
      interactionBusy = true;
      try {
        const state = await bridge.getHudInteraction();
        if (stop.signal.aborted) return;
        if (state !== null && typeof state === "object") {
          const editNow = state.edit === true;
          setEdit(editNow);
          if (isMouse(state.mouse) && !editNow && now.current.on) {
            hitTooltip({ x: state.mouse[0], y: state.mouse[1] });
          } else {
            setTooltip(null);
          }
        }
        const found = readBounds(await bridge.getAllTableBounds());
        if (stop.signal.aborted) return;
        if (found.length > 0) {
          setWindows((old) => (windowsChanged(old, found) ? found : old));
          setAvailable(true);
        } else {
          setWindows(kNoWindows);
          setAvailable(false);
        }
        // The hot rectangles of what this poll drew, sent once the page has drawn it (a timer
        // would wait at least 4 ms once the poll's interval has nested).
        reportAfterDraw.current();
      } finally {
        interactionBusy = false;
      }
    };

    void pollData();
    void pollInteraction();
    const data = setInterval(() => void pollData(), kDataPollMs);
    const interaction = setInterval(() => void pollInteraction(), kInteractionPollMs);
    const resized = () => setViewport((old) => reuse(old, viewportSize()));
    window.addEventListener("resize", resized);
    return () => {
      stop.abort();
      clearInterval(data);
      clearInterval(interaction);
      window.removeEventListener("resize", resized);
    };
  }, [bridge, hitTooltip, reportHot]);

  const openPanel = useCallback(
    (player: string, autoRead: boolean) => {
      const { matched: tablesNow, offsets: offsetsNow, viewport: view } = now.current;
      const found = findSeat(tablesNow, player);
      let box = null;
      if (found) {
        const { seat, table } = found;
        const slot = seatSlot(seat, table.heroSeat, table.maxSeats);
        if (slot !== null) {
          const anchor = anchorsFor(table.maxSeats)[slot]!;
          const offset = offsetsNow[player] ?? kNoOffset;
          box = boxPlace(table.bounds, anchor, kBoxSizes.full, 1, offset, view);
        }
      }
      setPanel({ player, autoRead });
      setPanelAt(panelOpenPlace(box, view));
      void bridge.setHudPanelOpen(true);
      reportHotSoon();
    },
    [bridge, reportHotSoon],
  );

  const closePanel = useCallback(() => {
    setPanel(null);
    void bridge.setHudPanelOpen(false);
    reportHotSoon();
  }, [bridge, reportHotSoon]);

  const enterEdit = useCallback(() => {
    setEdit(true);
    setTooltip(null);
    void bridge.setOverlayInteractive(true);
  }, [bridge]);

  const leaveEdit = useCallback(() => {
    setEdit(false);
    void bridge.setOverlayInteractive(false);
  }, [bridge]);

  const toggleOn = useCallback(() => {
    const next = !now.current.on;
    setOn(next);
    if (!next) setTooltip(null);
    saveValue(storage, kHudOnKey, next);
    reportHotSoon();
  }, [storage, reportHotSoon]);

  const toggleDense = useCallback(() => {
    const next = !now.current.dense;
    setDense(next);
    saveValue(storage, kHudDenseKey, next);
  }, [storage]);

  const onBoxDown = useCallback((event: PointerEvent, player: string) => {
    if (event.button !== 0 || (event.target as Element | null)?.closest?.(kNoDrag)) return;
    const from = now.current.offsets[player] ?? kNoOffset;
    drag.current = {
      kind: "box",
      player,
      start: { x: event.clientX, y: event.clientY },
      from,
      moved: false,
    };
  }, []);

  const onResizeDown = useCallback((event: PointerEvent, player: string) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    drag.current = {
      kind: "resize",
      player,
      start: { x: event.clientX, y: event.clientY },
      from: now.current.scales[player] ?? 1,
    };
  }, []);

  const onPanelDown = useCallback(
    (event: PointerEvent) => {
      if (event.button !== 0 || (event.target as Element | null)?.closest?.(kNoDrag)) return;
      const r = (event.currentTarget as Element).getBoundingClientRect();
      drag.current = {
        kind: "panel",
        start: { x: event.clientX, y: event.clientY },
        from: now.current.panelAt,
        size: r.width > 0 ? { width: r.width, height: r.height } : kPanelSize,
      };
      void bridge.setHudPopoverOpen(true);
    },
    [bridge],
  );

  useEffect(() => {
    const move = (event: PointerEvent) => {
      const d = drag.current;
      if (!d) return;
      const dx = event.clientX - d.start.x;
      const dy = event.clientY - d.start.y;
      if (d.kind === "box") {
        if (!d.moved && dragMoved(dx, dy)) d.moved = true;
        if (!d.moved || !now.current.edit) return;
        const next = { ...now.current.offsets, [d.player]: { x: d.from.x + dx, y: d.from.y + dy } };
        now.current.offsets = next;
        setOffsets(next);
        saveValue(storage, kSeatOffsetsKey, next);
      } else if (d.kind === "resize") {
        const next = { ...now.current.scales, [d.player]: resizedScale(d.from, dx, dy) };
        now.current.scales = next;
        setScales(next);
        saveValue(storage, kSeatScalesKey, next);
      } else {
        const wanted = { x: d.from.x + dx, y: d.from.y + dy };
        setPanelAt(panelDragPlace(wanted, d.size, viewportSize()));
      }
    };
    const up = () => {
      const d = drag.current;
      drag.current = null;
      if (!d) return;
      if (d.kind === "box" && !d.moved && !now.current.edit) openPanel(d.player, false);
      if (d.kind === "panel") {
        void bridge.setHudPopoverOpen(false);
        reportHotSoon();
      }
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      if (now.current.panel) closePanel();
      else if (now.current.edit) leaveEdit();
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", up);
    window.addEventListener("keydown", key);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", up);
      window.removeEventListener("keydown", key);
    };
  }, [bridge, storage, openPanel, closePanel, leaveEdit, reportHotSoon]);

  const onSpark = useCallback((player: string) => openPanel(player, true), [openPanel]);

  const drawn = (available && matched.length > 0) || edit;
  const first = matched[0] ?? null;
  const panelSeat = panel ? (findSeat(matched, panel.player)?.seat ?? null) : null;

  return (
    <div class="hud-root" ref={rootRef}>
      <AfterDraw request={reportAfterDraw} onDrawn={reportHot} />
      {drawn && (
        <>
          {edit ? (
            <EditBanner at={first ? bannerPlace(first.bounds) : null} onDone={leaveEdit} />
          ) : (
            first && (
              <ControlBar
                {...barPlace(first.bounds)}
                table={first.table}
                on={on}
                dense={dense}
                onMove={enterEdit}
                onToggle={toggleOn}
                onDense={toggleDense}
              />
            )
          )}
          {on &&
            matched.map((table) => {
              const mode = tableMode(table.bounds.width);
              const anchors = anchorsFor(table.maxSeats);
              const base = tableScale(table.bounds.width);
              return (
                <Fragment key={table.table}>
                  {edit &&
                    anchors.map((anchor, slot) => {
                      const at = anchorPoint(table.bounds, anchor);
                      return (
                        <div
                          key={`${table.table}\n${slot}`}
                          class="hud-anchor"
                          style={{ left: `${at.x}px`, top: `${at.y}px` }}
                        >
                          <span class="hud-anchor-label">{slot === 0 ? "★" : String(slot)}</span>
                        </div>
                      );
                    })}
                  {table.seats.map((seat) => {
                    const slot = seatSlot(seat, table.heroSeat, table.maxSeats);
                    if (slot === null) return null;
                    const scale = (scales[seat.player] ?? 1) * base;
                    const offset = offsets[seat.player] ?? kNoOffset;
                    const at = boxPlace(
                      table.bounds,
                      anchors[slot]!,
                      kBoxSizes[mode],
                      scale,
                      offset,
                      viewport,
                    );
                    return (
                      <SeatBox
                        key={`${table.table}\n${seat.player}`}
                        seat={seat}
                        table={table.table}
                        mode={mode}
                        x={at.x}
                        y={at.y}
                        scale={scale}
                        edit={edit}
                        dense={dense}
                        onBoxDown={onBoxDown}
                        onResizeDown={onResizeDown}
                        onSpark={onSpark}
                      />
                    );
                  })}
                </Fragment>
              );
            })}
          {tooltip && <Tooltip place={tooltip.place} />}
          {panel && (
            <DetailPanel
              player={panel.player}
              seat={panelSeat}
              autoRead={panel.autoRead}
              at={panelAt}
              bridge={bridge}
              onClose={closePanel}
              onPanelDown={onPanelDown}
            />
          )}
        </>
      )}
    </div>
  );
}

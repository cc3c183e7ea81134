// One player's stat box over a poker table: header, stat lines of the table's mode, and in full
// mode the shown-down range grid. Memoised on its inputs, so a poll that changes nothing of the
// player's numbers or place draws nothing.
import { memo } from "./memo";
import { kBoxSizes, type BoxMode } from "../lib/overlay/geometry";
import type { ServerSeat } from "../lib/overlay/matching";
import { hasShowdowns, hudCells, seatHeader, seatLines, typeClass } from "../lib/overlay/seatLines";

export interface SeatBoxProps {
  seat: ServerSeat;
  table: string;
  mode: BoxMode;
  x: number;
  y: number;
  scale: number;
  edit: boolean;
  dense: boolean;
  onBoxDown: (event: PointerEvent, player: string) => void;
  onResizeDown: (event: PointerEvent, player: string) => void;
  onSpark: (player: string) => void;
}

function SeatBoxView(props: SeatBoxProps) {
  const { seat, mode, edit } = props;
  const size = kBoxSizes[mode];
  const head = seatHeader(seat, mode, edit);
  const classes = ["hud-box", `hud-${mode}`];
  if (seat.is_hero) classes.push("hero");
  if (seat.tilting) classes.push("tilting");
  if (edit) classes.push("editing");
  return (
    <div
      class={classes.join(" ")}
      data-hot=""
      data-player={seat.player}
      data-table={props.table}
      data-mode={mode}
      style={{
        left: `${props.x}px`,
        top: `${props.y}px`,
        width: `${size.width}px`,
        height: `${size.height}px`,
        transform: `scale(${props.scale})`,
      }}
      onPointerDown={(event) => props.onBoxDown(event, seat.player)}
    >
      <div class="hud-head">
        {seat.tilting && <span class="hud-tilt">▲</span>}
        <span class={"hud-name " + typeClass(head.type)}>{head.name}</span>
        {head.spark && (
          <button
            type="button"
            class="hud-spark"
            title="AI read"
            onClick={() => props.onSpark(seat.player)}
          >
            ✨
          </button>
        )}
        <span class={head.small ? "hud-sample small" : "hud-sample"}>{head.sample}</span>
      </div>
      <div class="hud-body">
        <div class="hud-lines">
          {seatLines(seat, mode, props.dense).map((line) => (
            <div class="hud-line">
              {line.stack && <span class="hud-stack">{line.stack}</span>}
              {line.stats.map((part) => [
                part.label,
                <span class="hud-value" data-stat={part.key} data-value={part.value}>
                  {part.value}
                </span>,
              ])}
            </div>
          ))}
        </div>
        {mode === "full" && <MiniGrid seat={seat} />}
      </div>
      {edit && (
        <div
          class="hud-resize"
          title="Drag to resize"
          onPointerDown={(event) => props.onResizeDown(event, seat.player)}
        />
      )}
    </div>
  );
}

// The 52 × 52 grid of shown-down hands, or an empty lattice before any showdown. Only the
// shown hands are drawn, each in its cell of the 13 × 13 grid, and the grid is drawn again only
// when its showdowns change, so that a box's changing numbers leave it alone.
const MiniGrid = memo(function MiniGrid({ seat }: { seat: ServerSeat }) {
  if (!hasShowdowns(seat)) {
    return (
      <div
        class="hud-mini-grid hud-lattice"
        title="Range matrix appears once this player shows down hands"
      />
    );
  }
  return (
    <div class="hud-mini-grid" title={`${seat.sd_count} hands shown down`}>
      {hudCells(seat.sd_grid!).map((cell, i) =>
        cell.fill ? (
          <span
            key={cell.label}
            style={{
              gridRow: String(Math.floor(i / 13) + 1),
              gridColumn: String((i % 13) + 1),
              background: cell.fill,
            }}
          />
        ) : null,
      )}
    </div>
  );
}, sameShowdowns);

function sameShowdowns(a: { seat: ServerSeat }, b: { seat: ServerSeat }): boolean {
  return a.seat.sd_grid === b.seat.sd_grid && a.seat.sd_count === b.seat.sd_count;
}

export const SeatBox = memo(SeatBoxView);

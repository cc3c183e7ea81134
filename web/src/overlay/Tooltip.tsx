// The stat tooltip the pointer position shows: name and value, what the stat means and its
// healthy range, above or below the stat.
import { memo } from "preact/compat";
import type { TooltipPlace } from "../lib/overlay/tooltip";

function TooltipView({ place }: { place: TooltipPlace }) {
  return (
    <div
      class={place.above ? "hud-tooltip above" : "hud-tooltip below"}
      style={{ left: `${place.x}px`, top: `${place.y}px` }}
    >
      <div class="hud-tooltip-title">{place.lines[0]}</div>
      <div>{place.lines[1]}</div>
      <div class="hud-tooltip-healthy">{place.lines[2]}</div>
    </div>
  );
}

export const Tooltip = memo(TooltipView);

// The stat tooltip the pointer position shows: name and value, what the stat means and its
// healthy range, centred above or below the stat and moved sideways only as far as it takes to
// stay on the screen.
import { memo } from "./memo";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { tooltipShift, type TooltipPlace } from "../lib/overlay/tooltip";

function TooltipView({ place }: { place: TooltipPlace }) {
  const ref = useRef<HTMLDivElement>(null);
  const [shift, setShift] = useState(0);
  useLayoutEffect(() => {
    const width = ref.current?.offsetWidth ?? 0;
    setShift(tooltipShift(place.x, width, window.innerWidth));
  }, [place]);
  return (
    <div
      ref={ref}
      class={place.above ? "hud-tooltip above" : "hud-tooltip below"}
      style={{ left: `${place.x + shift}px`, top: `${place.y}px` }}
    >
      <div class="hud-tooltip-title">{place.lines[0]}</div>
      <div>{place.lines[1]}</div>
      <div class="hud-tooltip-healthy">{place.lines[2]}</div>
    </div>
  );
}

export const Tooltip = memo(TooltipView);

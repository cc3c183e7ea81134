// The overlay's controls above the first table: the table's name, "✥ Move HUD" (edit mode),
// the HUD switch and the dense-line switch; and the edit-mode banner with its "Done" button.
import { memo } from "./memo";

interface BarProps {
  x: number;
  y: number;
  table: string;
  on: boolean;
  dense: boolean;
  onMove: () => void;
  onToggle: () => void;
  onDense: () => void;
}

function ControlBarView(props: BarProps) {
  return (
    <div class="hud-bar" data-hot="" style={{ left: `${props.x}px`, top: `${props.y}px` }}>
      <span class="hud-bar-table">{props.table || "—"}</span>
      <button type="button" onClick={props.onMove}>
        ✥ Move HUD
      </button>
      <button type="button" aria-pressed={props.on} onClick={props.onToggle}>
        {props.on ? "👁 HUD" : "🚫 HUD"}
      </button>
      <button type="button" aria-pressed={props.dense} onClick={props.onDense}>
        Compact
      </button>
    </div>
  );
}

export const ControlBar = memo(ControlBarView);

interface BannerProps {
  // The point the banner is centred on below a table's top, or null without a table.
  at: { x: number; y: number } | null;
  onDone: () => void;
}

function EditBannerView({ at, onDone }: BannerProps) {
  return (
    <div
      class={at ? "hud-banner" : "hud-banner at-origin"}
      data-hot=""
      style={at ? { left: `${at.x}px`, top: `${at.y}px` } : undefined}
    >
      <span>
        {at
          ? "Drag stat boxes to reposition. Click Done when finished."
          : "No table detected — stat boxes appear when a table is open."}
      </span>
      <button type="button" class="primary" onClick={onDone}>
        Done
      </button>
    </div>
  );
}

export const EditBanner = memo(EditBannerView);

// A player's detail panel: name, type badge and close button, the AI read and chat for an
// opponent with enough hands, the note, eight figures and the shown-down range grid; or the
// notice that the player left the table. Dragged by its body (Overlay handles the pointer).
import { memo } from "./memo";
import type { OverlayBridge } from "../lib/bridge";
import type { Point } from "../lib/overlay/geometry";
import type { ServerSeat } from "../lib/overlay/matching";
import {
  hasShowdowns,
  hudCells,
  kHudTiers,
  offersAiRead,
  panelFigures,
  tierColour,
} from "../lib/overlay/seatLines";
import { TypeBadge } from "../widgets/TypeBadge";
import { AiSection } from "./AiSection";
import { NoteSection } from "./NoteSection";

export interface DetailPanelProps {
  player: string;
  seat: ServerSeat | null; // null: no longer at any matched table
  autoRead: boolean;
  at: Point;
  bridge: OverlayBridge;
  onClose: () => void;
  onPanelDown: (event: PointerEvent) => void;
}

const kTierNames = {
  premium: "Premium",
  strong: "Strong",
  speculative: "Speculative",
  junk: "Junk",
};

function DetailPanelView(props: DetailPanelProps) {
  const { seat, player } = props;
  return (
    <div
      class="hud-panel"
      data-hot=""
      style={{ left: `${props.at.x}px`, top: `${props.at.y}px` }}
      onPointerDown={props.onPanelDown}
    >
      <div class="hud-panel-head">
        <span class="hud-panel-name">{player}</span>
        {seat && <TypeBadge vpip={seat.vpip} pfr={seat.pfr} af={seat.af} />}
        <button type="button" class="hud-panel-close" onClick={props.onClose}>
          ✕
        </button>
      </div>
      {seat ? (
        <>
          {offersAiRead(seat) && (
            <AiSection player={player} autoRead={props.autoRead} bridge={props.bridge} />
          )}
          <NoteSection player={player} bridge={props.bridge} />
          <dl class="hud-figures">
            {panelFigures(seat).map(([label, value]) => (
              <div class="hud-figure">
                <dt>{label}</dt>
                <dd class="num">{value}</dd>
              </div>
            ))}
          </dl>
          <PanelGrid seat={seat} />
        </>
      ) : (
        <p class="hud-panel-left">Player left the table.</p>
      )}
    </div>
  );
}

function PanelGrid({ seat }: { seat: ServerSeat }) {
  if (!hasShowdowns(seat)) {
    return (
      <p class="hud-panel-empty">
        No showdowns recorded yet — the range grid appears once {seat.player} reveals hands.
      </p>
    );
  }
  return (
    <div class="hud-panel-range">
      <div class="hud-panel-range-title">Shown-down hands ({seat.sd_count})</div>
      <div class="hud-panel-grid">
        {hudCells(seat.sd_grid!).map((cell) =>
          cell.count ? (
            <span
              class="shown"
              style={{ background: cell.fill! }}
              title={`${cell.label} ×${cell.count}`}
            >
              {cell.label}
            </span>
          ) : (
            <span />
          ),
        )}
      </div>
      <ul class="hud-panel-legend">
        {kHudTiers.map((tier) => (
          <li>
            <span class="hud-swatch" style={{ background: tierColour(tier) }} />
            {kTierNames[tier]}
          </li>
        ))}
      </ul>
    </div>
  );
}

export const DetailPanel = memo(DetailPanelView);

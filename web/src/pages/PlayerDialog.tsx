// The player detail dialog opened from the opponents table: the player's hand count, Overview
// cells (with glossary tips and the samples behind them), an AI read on request, his
// shown-down hands, how he plays against the hero, his revealed range, and tables by position,
// by street, of blind battles and of postflop lines. The detail, showdown and head-to-head
// answers are asked for at once when it opens; "Loading…" shows until the detail arrives and
// the other sections appear as their answers do.
import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { request, useAction, useApi } from "../frame/api";
import {
  emptyReadNotice,
  kLineColumns,
  kStealColumns,
  kStreets,
  lineRows,
  overviewCells,
  positionCells,
  showdownChips,
  showdownTitle,
  streetCells,
  tallyText,
  tierSegments,
  vsText,
  type PlayerDetail,
  type PlayerRead,
  type Showdowns,
  type VsHero,
} from "../lib/playerDetail";
import { Cards } from "../widgets/Card";
import { Dialog } from "../widgets/Dialog";
import { Money } from "../widgets/Money";
import { RangeGrid } from "../widgets/RangeGrid";
import { StatLabel } from "../widgets/StatLabel";
import "../styles/player-dialog.css";

interface Props {
  player: string;
  onClose: () => void;
}

export function PlayerDialog({ player, onClose }: Props) {
  const base = `/api/player/${encodeURIComponent(player)}`;
  const detail = useApi<PlayerDetail>(`${base}/detail`);
  const showdowns = useApi<Showdowns>(`${base}/showdowns`);
  const vs = useApi<VsHero>(`${base}/vs-hero`);
  return (
    <Dialog title={player} onClose={onClose} wide keepOnEscape>
      {detail.data !== null ? (
        <div class="pd">
          <p class="pd-hands">{detail.data.overall.hands} hands</p>
          <Overview detail={detail.data} />
          <AiRead base={base} />
          {showdowns.data !== null && showdowns.data.n_revealed > 0 && (
            <ShownDown showdowns={showdowns.data} />
          )}
          {vs.data !== null && vs.data.pots_contested > 0 && <VsYou vs={vs.data} />}
          {showdowns.data !== null &&
            showdowns.data.n_revealed > 0 &&
            Object.keys(showdowns.data.grid).length > 0 && (
              <Section title="Revealed range" id="pd-range">
                <RangeGrid grid={showdowns.data.grid} />
              </Section>
            )}
          <ByPosition detail={detail.data} />
          <ByStreet detail={detail.data} />
          <Steals detail={detail.data} />
          <Lines detail={detail.data} />
        </div>
      ) : detail.error !== null ? (
        <p class="state-error" role="alert">
          ⚠ {detail.error.message}
        </p>
      ) : (
        <p class="state-text" aria-live="polite">
          Loading…
        </p>
      )}
    </Dialog>
  );
}

function Section({
  title,
  id,
  children,
}: {
  title: string;
  id: string;
  children: ComponentChildren;
}) {
  return (
    <section class="pd-section" aria-labelledby={id}>
      <h3 class="pd-title" id={id}>
        {title}
      </h3>
      {children}
    </section>
  );
}

function Overview({ detail }: { detail: PlayerDetail }) {
  return (
    <Section title="Overview" id="pd-overview">
      <div class="pd-cells">
        {overviewCells(detail.overall).map((cell) => (
          <div class="card pd-cell" data-testid={`pd-${cell.label}`}>
            <div class="card-label">
              <StatLabel text={cell.label} />
            </div>
            <div class="card-value pd-value">
              {cell.value}
              {cell.note !== null && <small class="pd-note"> {cell.note}</small>}
            </div>
            {cell.sample !== null && <div class="card-sub">{cell.sample}</div>}
          </div>
        ))}
      </div>
    </Section>
  );
}

// The AI read: asked for by the button; the read, or a notice saying why there is none.
function AiRead({ base }: { base: string }) {
  const [read, setRead] = useState<PlayerRead | null>(null);
  const ask = useAction(() => request<PlayerRead>(`${base}/summary`));
  const start = async () => {
    setRead(null);
    const answer = await ask.run();
    if (answer) setRead(answer);
  };
  const text = read?.summary?.trim() ?? "";
  return (
    <Section title="🤖 AI read" id="pd-ai">
      <button type="button" class="pd-ask" disabled={ask.busy} onClick={() => void start()}>
        {ask.busy ? "Reading their game…" : "Analyze player (uses 1 question)"}
      </button>
      {ask.error !== null ? (
        <p class="pd-notice" role="status">
          Could not reach the engine.
        </p>
      ) : read === null ? null : text ? (
        <p class="pd-read">{text}</p>
      ) : (
        <p class="pd-notice" role="status">
          {emptyReadNotice(read)}
        </p>
      )}
    </Section>
  );
}

function ShownDown({ showdowns }: { showdowns: Showdowns }) {
  return (
    <Section title={showdownTitle(showdowns)} id="pd-showdowns">
      <div class="sd-bar">
        {tierSegments(showdowns.tiers).map(({ tier, count }) => (
          <div class={`sd-segment tier-${tier}`} style={{ flex: count }}>
            {tier} {count}
          </div>
        ))}
      </div>
      <ul class="sd-chips" aria-label="Recent shown-down hands">
        {showdownChips(showdowns.recent).map((chip) => (
          <li class={`sd-chip tier-${chip.tier}`} title={chip.tooltip}>
            <Cards cards={chip.cards} />
            <span class={chip.won ? "positive" : "negative"}>{chip.won ? "✓" : "✗"}</span>
            {chip.count > 1 && <span class="muted">×{chip.count}</span>}
          </li>
        ))}
      </ul>
    </Section>
  );
}

function VsYou({ vs }: { vs: VsHero }) {
  const cells: [string, ComponentChildren][] = [
    ["Your net vs them", <Money cents={vs.hero_net_cents} signed />],
    ["3-bets your opens", vsText(vs.threebets_your_opens)],
    ["Folds to your 3-bet", vsText(vs.folds_to_your_3bet)],
    ["Folds to your c-bet", vsText(vs.folds_to_your_cbet)],
  ];
  return (
    <Section title={`Vs you · ${vs.hands_together} hands together`} id="pd-vs">
      <div class="pd-cells">
        {cells.map(([label, value]) => (
          <div class="card pd-cell" data-testid={`vs-${label}`}>
            <div class="card-label">{label}</div>
            <div class="card-value pd-value">{value}</div>
          </div>
        ))}
      </div>
    </Section>
  );
}

// A table of the dialog: a header row and rows of cell texts (the first cell names the row).
function Table({ label, head, rows }: { label: string; head: string[]; rows: string[][] }) {
  return (
    <div class="table-scroll">
      <table class="table pd-table" aria-label={label}>
        <thead>
          <tr>
            {head.map((text) => (
              <th scope="col">
                <StatLabel text={text} />
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((cells) => (
            <tr>
              {cells.map((text) => (
                <td>{text}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function ByPosition({ detail }: { detail: PlayerDetail }) {
  if (detail.by_position.length === 0) return null;
  return (
    <Section title="By position" id="pd-position">
      <Table
        label="By position"
        head={["Pos", "Hands", "VPIP", "PFR", "3B"]}
        rows={detail.by_position.map(positionCells)}
      />
    </Section>
  );
}

const kStreetNames: Record<string, string> = {
  preflop: "Preflop",
  flop: "Flop",
  turn: "Turn",
  river: "River",
};

function ByStreet({ detail }: { detail: PlayerDetail }) {
  const rows = kStreets.flatMap((street) => {
    const row = detail.by_street[street];
    return row ? [[kStreetNames[street]!, ...streetCells(row)]] : [];
  });
  return (
    <Section title="By street" id="pd-street">
      <Table
        label="By street"
        head={["Street", "AF", "Agg%", "Bet", "Raise", "Call", "Check", "Fold"]}
        rows={rows}
      />
    </Section>
  );
}

function Steals({ detail }: { detail: PlayerDetail }) {
  const steals = detail.steals;
  if (!steals) return null;
  return (
    <Section title="Steals (blind battle)" id="pd-steals">
      <div class="pd-cells">
        {kStealColumns.map(([label, key]) => (
          <div class="card pd-cell" data-testid={`steal-${label}`}>
            <div class="card-label">{label}</div>
            <div class="card-value pd-value">{tallyText(steals[key])}</div>
          </div>
        ))}
      </div>
    </Section>
  );
}

function Lines({ detail }: { detail: PlayerDetail }) {
  const rows = lineRows(detail);
  if (rows.length === 0) return null;
  return (
    <Section title="Postflop lines (% made/opp)" id="pd-lines">
      <Table
        label="Postflop lines"
        head={["Street", ...kLineColumns.map(([label]) => label)]}
        rows={rows.map((row) => [kStreetNames[row.street]!, ...row.cells])}
      />
    </Section>
  );
}

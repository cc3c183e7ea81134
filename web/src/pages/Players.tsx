// The Players page: the opponents with at least 15 hands in a table sorted by any column (the
// same column again reverses, a new one starts descending), each with the player type badge.
// A row, by click or Enter, opens the player's detail dialog.
import { useState } from "preact/hooks";
import type { Opponent } from "../frame/types";
import {
  kDefaultSort,
  nextSort,
  sortOpponents,
  type SortKey,
  type SortState,
} from "../lib/dashboard";
import { entryForLabel } from "../lib/glossary";
import { af, pct1 } from "../lib/format";
import { useGlossary } from "../widgets/glossaryStore";
import { useTip } from "../widgets/StatLabel";
import { TypeBadge } from "../widgets/TypeBadge";

interface Column {
  key: SortKey;
  label: string;
  text: (o: Opponent) => string;
}

const kColumns: Column[] = [
  { key: "player", label: "Player", text: (o) => o.player },
  { key: "hands", label: "Hands", text: (o) => String(o.hands) },
  { key: "vpip_pct", label: "VPIP", text: (o) => pct1(o.vpip_pct) },
  { key: "pfr_pct", label: "PFR", text: (o) => pct1(o.pfr_pct) },
  { key: "three_bet_pct", label: "3Bet", text: (o) => pct1(o.three_bet_pct) },
  { key: "cbet_flop_pct", label: "CBet", text: (o) => pct1(o.cbet_flop_pct) },
  { key: "fold_to_cbet_pct", label: "F2CB", text: (o) => pct1(o.fold_to_cbet_pct) },
  { key: "aggression_factor", label: "AF", text: (o) => af(o.aggression_factor) },
];

interface Props {
  opponents: Opponent[];
  onOpenPlayer: (player: string) => void;
}

export function Players({ opponents, onOpenPlayer }: Props) {
  const [sort, setSort] = useState<SortState>(kDefaultSort);
  const rows = sortOpponents(opponents, sort);
  const open = (event: KeyboardEvent, player: string) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onOpenPlayer(player);
  };
  return (
    <section class="panel" aria-labelledby="opponents-title">
      <h2 class="panel-title" id="opponents-title">
        Opponents ({rows.length})
      </h2>
      <div class="table-scroll">
        <table class="table opponents">
          <thead>
            <tr>
              {kColumns.map((column) => (
                <SortHeader
                  column={column}
                  sort={sort}
                  onSort={(key) => setSort(nextSort(sort, key))}
                />
              ))}
              <th scope="col">Type</th>
              <th scope="col">
                <span class="sr-only">Details</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {rows.map((o) => (
              <tr
                class="row-link"
                tabIndex={0}
                onClick={() => onOpenPlayer(o.player)}
                onKeyDown={(event) => open(event, o.player)}
              >
                {kColumns.map((column) => (
                  <td>{column.text(o)}</td>
                ))}
                <td>
                  <TypeBadge vpip={o.vpip_pct} pfr={o.pfr_pct} af={o.aggression_factor} />
                </td>
                <td class="muted view-hint">View ›</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

interface HeaderProps {
  column: Column;
  sort: SortState;
  onSort: (key: SortKey) => void;
}

function SortHeader({ column, sort, onSort }: HeaderProps) {
  const entry = entryForLabel(useGlossary(), column.label);
  const { anchor, props, tip } = useTip<HTMLButtonElement>(entry);
  const active = sort.key === column.key;
  const direction = sort.descending ? "descending" : "ascending";
  return (
    <th scope="col" aria-sort={active ? direction : undefined}>
      <button
        type="button"
        class={entry ? "sort-head explained" : "sort-head"}
        ref={anchor}
        onClick={() => onSort(column.key)}
        {...props}
      >
        {column.label}
        <span class="sort-mark" aria-hidden="true">
          {active ? (sort.descending ? "▾" : "▴") : ""}
        </span>
      </button>
      {tip}
    </th>
  );
}

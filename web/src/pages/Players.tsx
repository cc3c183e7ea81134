// The Players page: the opponents with at least the chosen number of hands (15, the frame's
// list, unless the user picks another; then the page loads that list itself) in a table
// filtered by name and sorted by any column (the same column again reverses, a new one starts
// descending), each with the player type badge. Long lists draw only the rows in view (fixed
// row height). A row, by click or Enter, opens the player's detail dialog.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { useApi } from "../frame/api";
import type { Opponent } from "../frame/types";
import {
  filterByName,
  kDefaultMinHands,
  kDefaultSort,
  kMinHandsChoices,
  nextSort,
  sortOpponents,
  type SortKey,
  type SortState,
} from "../lib/dashboard";
import { entryForLabel } from "../lib/glossary";
import { af, pct1, pct1Of } from "../lib/format";
import { kRowHeight, rowWindow } from "../lib/rowWindow";
import { useGlossary } from "../widgets/glossaryStore";
import { Skeleton } from "../widgets/Skeleton";
import { useTip } from "../widgets/StatLabel";
import { TypeBadge } from "../widgets/TypeBadge";
import "../styles/players.css";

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
  { key: "three_bet_pct", label: "3Bet", text: (o) => pct1Of(o.three_bet_pct, o.three_bet_opp) },
  { key: "cbet_flop_pct", label: "CBet", text: (o) => pct1Of(o.cbet_flop_pct, o.cbet_opp) },
  {
    key: "fold_to_cbet_pct",
    label: "F2CB",
    text: (o) => pct1Of(o.fold_to_cbet_pct, o.fold_cbet_opp),
  },
  { key: "aggression_factor", label: "AF", text: (o) => af(o.aggression_factor) },
];

// The scroll box's height before it is measured (the first drawing).
const kFirstViewport = 600;

interface Props {
  opponents: Opponent[];
  onOpenPlayer: (player: string) => void;
}

export function Players({ opponents, onOpenPlayer }: Props) {
  const [sort, setSort] = useState<SortState>(kDefaultSort);
  const [name, setName] = useState("");
  const [minHands, setMinHands] = useState(kDefaultMinHands);
  const own = minHands === kDefaultMinHands;
  const loaded = useApi<Opponent[]>(own ? null : `/api/opponents?min_hands=${minHands}`, [
    opponents,
  ]);
  const list = own ? opponents : loaded.data;
  // Filtered and sorted once per list, name and order, not on every scrolled frame.
  const rows = useMemo(
    () => (list ? sortOpponents(filterByName(list, name), sort) : []),
    [list, name, sort],
  );
  return (
    <section class="panel players" aria-labelledby="opponents-title">
      <div class="players-head">
        <h2 class="panel-title" id="opponents-title">
          Opponents ({rows.length})
        </h2>
        <input
          type="search"
          class="players-name"
          placeholder="Filter by name…"
          aria-label="Filter by name"
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
        <label class="players-min">
          Min hands
          <select
            value={String(minHands)}
            onChange={(event) => setMinHands(Number(event.currentTarget.value))}
          >
            {kMinHandsChoices.map((n) => (
              <option value={String(n)}>{n}</option>
            ))}
          </select>
        </label>
      </div>
      {list === null && loaded.error !== null ? (
        <p class="state-error" role="alert">
          ⚠ {loaded.error.message}
        </p>
      ) : list === null ? (
        <Skeleton bars={8} />
      ) : (
        <OpponentsTable
          rows={rows}
          sort={sort}
          onSort={(key) => setSort(nextSort(sort, key))}
          onOpenPlayer={onOpenPlayer}
        />
      )}
    </section>
  );
}

interface TableProps {
  rows: Opponent[];
  sort: SortState;
  onSort: (key: SortKey) => void;
  onOpenPlayer: (player: string) => void;
}

// The table in its scroll box; of a long list only the rows in view (and a few around them)
// are drawn, with spacer rows standing in for the others.
function OpponentsTable({ rows, sort, onSort, onOpenPlayer }: TableProps) {
  const box = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: kFirstViewport });
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setView({ top: element.scrollTop, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const onScroll = () => {
    const element = box.current;
    if (element) setView({ top: element.scrollTop, height: element.clientHeight });
  };
  const shown = rowWindow(rows.length, view.top, view.height);
  const open = (event: KeyboardEvent, player: string) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onOpenPlayer(player);
  };
  const span = kColumns.length + 2;
  return (
    <div class="table-scroll players-scroll" ref={box} onScroll={onScroll}>
      <table class="table opponents" aria-rowcount={rows.length + 1}>
        <thead>
          <tr>
            {kColumns.map((column) => (
              <SortHeader column={column} sort={sort} onSort={onSort} />
            ))}
            <th scope="col">Type</th>
            <th scope="col">
              <span class="sr-only">Details</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {shown.before > 0 && (
            <tr class="row-spacer" aria-hidden="true" style={{ height: `${shown.before}px` }}>
              <td colSpan={span} />
            </tr>
          )}
          {rows.slice(shown.first, shown.end).map((o, i) => (
            <tr
              key={o.player}
              class="row-link"
              tabIndex={0}
              aria-rowindex={shown.first + i + 2}
              style={{ height: `${kRowHeight}px` }}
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
          {shown.after > 0 && (
            <tr class="row-spacer" aria-hidden="true" style={{ height: `${shown.after}px` }}>
              <td colSpan={span} />
            </tr>
          )}
        </tbody>
      </table>
    </div>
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

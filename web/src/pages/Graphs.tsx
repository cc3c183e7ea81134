// The Graphs tab under the filter bar: the winnings curve of the frame's load, the all-in
// curve against its equity-adjusted twin, the cumulative rake (when there is any), and bar
// charts of winnings by position and by hour, the street where hands end, showdown results by
// hand strength and pot sizes. Its seven calls start together, each with the filter's query,
// and reload with the frame's data; each panel draws when its answer is in, and a failure of
// any call shows only the page's empty state.
import type { ComponentChildren } from "preact";
import { useMemo } from "preact/hooks";
import { useApi, type ApiState } from "../frame/api";
import type { PageProps } from "../frame/types";
import type { BarDatum } from "../lib/barChart";
import { filterQuery, withParam } from "../lib/filterQuery";
import { maxPointsFor } from "../lib/winningsChart";
import {
  allInLines,
  allInVerdict,
  hourBars,
  positionBars,
  potBars,
  rakeLine,
  streetBars,
  strengthBars,
  worstSeat,
  type AllInPoint,
  type HourRow,
  type PositionRow,
  type PotRow,
  type RakePoint,
  type StreetRow,
  type StrengthRow,
} from "../lib/graphs";
import { BarChart } from "../widgets/BarChart";
import { CumulativeChart } from "../widgets/CumulativeChart";
import { EmptyState } from "../widgets/EmptyState";
import { FilterBar } from "../widgets/FilterBar";
import { Skeleton } from "../widgets/Skeleton";
import "../styles/graphs.css";

export function Graphs({ data, filter, onFilter }: PageProps) {
  const query = filterQuery(filter, new Date());
  const deps = [data];
  const byPosition = useApi<PositionRow[]>("/api/graphs/by-position" + query, deps);
  const maxStreet = useApi<StreetRow[]>("/api/graphs/max-street" + query, deps);
  const byHour = useApi<HourRow[]>("/api/graphs/by-hour" + query, deps);
  const strength = useApi<StrengthRow[]>("/api/graphs/showdown-strength" + query, deps);
  const potSize = useApi<PotRow[]>("/api/graphs/pot-size" + query, deps);
  // The two long curves come outlined for the page's width, as the winnings curve does.
  const curveQuery = withParam(
    query,
    "max_points",
    maxPointsFor(document.documentElement.clientWidth),
  );
  const rake = useApi<RakePoint[]>("/api/rake" + curveQuery, deps);
  const allIn = useApi<AllInPoint[]>("/api/allin" + curveQuery, deps);
  const winnings = useMemo(
    () => data.winnings.map((p) => ({ x: p.hand_index, y: p.cumulative_bb })),
    [data.winnings],
  );

  const bar = (
    <FilterBar
      selection={filter}
      onChange={onFilter}
      hands={data.summary.hands}
      currencies={data.currencies}
      options={data.options}
    />
  );
  const calls = [byPosition, maxStreet, byHour, strength, potSize, rake, allIn];
  if (calls.some((call) => call.error !== null)) {
    return (
      <div class="page">
        {bar}
        <EmptyState
          icon="📊"
          title="Couldn't load graphs"
          message="Make sure the server is running and you have hands imported. Try refreshing."
        />
      </div>
    );
  }
  const worst = byPosition.data && worstSeat(byPosition.data);
  return (
    <div class="page graphs">
      {bar}
      <section class="panel chart-panel" aria-labelledby="graph-winnings">
        <h2 class="panel-title" id="graph-winnings">
          Winnings (bb)
        </h2>
        {winnings.length === 0 && <p class="chart-empty">No hands match these filters.</p>}
        <CumulativeChart points={winnings} xLabel="Hands" yLabel="bb" />
      </section>
      <AllInPanel state={allIn} />
      {rake.data !== null && rake.data.length > 0 && (
        <section class="panel" aria-labelledby="graph-rake" data-testid="graph-rake">
          <h2 class="panel-title" id="graph-rake">
            📉 Cumulative Rake Paid (¢)
          </h2>
          <p class="graph-note">
            The cost of playing. Every pot you're in has rake taken out — track it to see the true
            cost over time.
          </p>
          <CumulativeChart points={rakeLine(rake.data)} mode="rake" xLabel="Hands" yLabel="¢" />
        </section>
      )}
      <div class="graph-grid">
        <BarPanel
          id="graph-position"
          title="💺 Winnings by Position (bb)"
          note="Green = profit, red = loss per seat. Blinds usually bleed — watch SB/BB."
          bars={byPosition.data && positionBars(byPosition.data)}
          unit="bb"
        >
          {worst && <p class="graph-headline negative">{worst}</p>}
        </BarPanel>
        <BarPanel
          id="graph-street"
          title="🪜 Max Street Reached"
          note="Where your hands end. Lots of Preflop = tight; heavy River/Showdown = sticky."
          bars={maxStreet.data && streetBars(maxStreet.data)}
        />
        <BarPanel
          id="graph-hour"
          title="🕐 Winnings by Hour of Day (bb)"
          note="Find your fatigue/tilt windows — pair this with the Tilt tab."
          bars={byHour.data && hourBars(byHour.data)}
          unit="bb"
        />
        <BarPanel
          id="graph-strength"
          title="🃏 Showdown Results by Hand Strength (bb)"
          note="Won (green) vs lost (red) at showdown. Big red on weak hands = paying off too light."
          bars={strength.data && strengthBars(strength.data)}
          unit="bb"
          height={240}
        />
        <BarPanel
          id="graph-pots"
          title="🍯 Pot Size Distribution (bb)"
          note="Your pot-size profile — small-pot grinder vs bloated-pot gambler."
          bars={potSize.data && potBars(potSize.data)}
        />
      </div>
    </div>
  );
}

const kNoPoints: AllInPoint[] = [];

function AllInPanel({ state }: { state: ApiState<AllInPoint[]> }) {
  const points = state.data ?? kNoPoints;
  const lines = useMemo(() => allInLines(points), [points]);
  const verdict = allInVerdict(points);
  return (
    <section class="panel chart-panel" aria-labelledby="graph-allin" data-testid="graph-allin">
      <h2 class="panel-title" id="graph-allin">
        📊 All-in EV — how you ran vs should have
      </h2>
      <ul class="graph-legend">
        <li>
          <span class="graph-dot actual" aria-hidden="true" />
          Actual results
        </li>
        <li>
          <span class="graph-dot adjusted" aria-hidden="true" />
          All-in adjusted (what you "should have" won). The gap is variance.
        </li>
      </ul>
      {state.loading && state.data === null ? (
        <Skeleton bars={6} />
      ) : (
        <CumulativeChart
          points={lines.actual}
          second={lines.adjusted}
          mode="allin"
          xLabel="Hands"
          yLabel="bb"
        />
      )}
      {verdict && <p class={`graph-headline ${verdict.sign}`}>{verdict.text}</p>}
    </section>
  );
}

interface BarPanelProps {
  id: string;
  title: string;
  note: string;
  bars: BarDatum[] | null; // null while loading
  unit?: string;
  height?: number;
  children?: ComponentChildren;
}

function BarPanel({ id, title, note, bars, unit, height, children }: BarPanelProps) {
  return (
    <section class="panel" aria-labelledby={id} data-testid={id}>
      <h2 class="panel-title" id={id}>
        {title}
      </h2>
      <p class="graph-note">{note}</p>
      {children}
      {bars === null ? (
        <Skeleton bars={5} />
      ) : (
        <BarChart data={bars} unit={unit} height={height} label={title} />
      )}
    </section>
  );
}

// The Dashboard: the filter bar, the stat cards, the streak card, the winnings chart and the
// biggest pots, whose rows open the hand replayer. The data come from the frame's load; the
// streak and the pots reload whenever that data does.
import { useMemo, useState } from "preact/hooks";
import type { FrameData } from "../frame/types";
import { kPartSeparator, statCards } from "../lib/dashboard";
import { filterQuery, type FilterSelection } from "../lib/filterQuery";
import { CumulativeChart } from "../widgets/CumulativeChart";
import { FilterBar } from "../widgets/FilterBar";
import { Replayer } from "../widgets/Replayer";
import { StatLabel } from "../widgets/StatLabel";
import { StreakCard } from "../widgets/StreakCard";
import { BiggestPots } from "./BiggestPots";

interface Props {
  data: FrameData;
  filter: FilterSelection;
  onFilter: (filter: FilterSelection) => void;
  onChartWidth?: (width: number) => void;
}

// Marks, once per page load, when the cards and the chart are first on screen (the page
// benchmark of make bench reads it).
function markDrawn(): void {
  if (performance.getEntriesByName("feltwise:dashboard-drawn").length === 0)
    performance.mark("feltwise:dashboard-drawn");
}

export function Dashboard({ data, filter, onFilter, onChartWidth }: Props) {
  const [replay, setReplay] = useState<string | null>(null);
  const points = useMemo(
    () => data.winnings.map((p) => ({ x: p.hand_index, y: p.cumulative_bb })),
    [data.winnings],
  );
  return (
    <div class="page">
      <FilterBar
        selection={filter}
        onChange={onFilter}
        hands={data.summary.hands}
        currencies={data.currencies}
        options={data.options}
      />
      <section class="cards" aria-label="Statistics">
        {statCards(data.summary, data.winnings).map((card) => (
          <div
            class={card.value.length > 1 ? "card card-wide" : "card"}
            data-testid={`card-${card.label}`}
          >
            <div class="card-label">
              <StatLabel text={card.label} />
            </div>
            <div class="card-value">
              {card.value.map((part, i) => (
                <>
                  {i > 0 && <span class="card-part-gap">{kPartSeparator}</span>}
                  <span class={part.sign ? `card-part ${part.sign}` : "card-part"}>
                    {part.text}
                  </span>
                </>
              ))}
            </div>
            {card.sub !== null && <div class="card-sub">{card.sub}</div>}
          </div>
        ))}
      </section>
      <StreakCard version={data} />
      <section class="panel chart-panel" aria-labelledby="winnings-title">
        <h2 class="panel-title" id="winnings-title">
          Winnings (bb)
        </h2>
        {points.length === 0 && <p class="chart-empty">No hands match these filters.</p>}
        <CumulativeChart
          points={points}
          xLabel="Hands"
          yLabel="bb"
          onWidth={onChartWidth}
          onDrawn={markDrawn}
        />
      </section>
      <BiggestPots version={data} query={filterQuery(filter, new Date())} onOpen={setReplay} />
      {replay !== null && <Replayer handId={replay} onClose={() => setReplay(null)} />}
    </div>
  );
}

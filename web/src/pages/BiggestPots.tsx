// The Dashboard's "Biggest pots" panel (GET /api/pots/biggest?limit=5 with the filter query): a
// "Won" and a "Lost" column, each only when it has pots, no panel when both are empty. A row
// opens the hand in the replayer. The pots are those of the hands the filter bar selects (of
// every currency under "All"); a row's figures are big blinds, so pots of several currencies
// sit side by side. Reloads when `version` changes, keeping the old rows meanwhile.
import { useApi } from "../frame/api";
import { withParam } from "../lib/filterQuery";
import { bb, datePart, signedBb } from "../lib/format";
import { Cards } from "../widgets/Card";
import { Skeleton } from "../widgets/Skeleton";

interface Pot {
  hand_id: string;
  hero_cards: string[];
  net_bb: number;
  pot_bb: number;
  date: string;
  currency?: string; // the currency word of the hand
}

interface Pots {
  won: Pot[];
  lost: Pot[];
}

const kLimit = 5;

interface Props {
  version: unknown;
  query: string; // the filter query ("" or "?name=value&…")
  onOpen: (handId: string) => void;
}

export function BiggestPots({ version, query, onOpen }: Props) {
  // A new filter comes with a new data load, hence a new version.
  const { data: pots, error } = useApi<Pots>(
    "/api/pots/biggest" + withParam(query, "limit", kLimit),
    [version],
  );

  if (error !== null) return null;
  if (pots === null) {
    return (
      <section class="panel pots-loading">
        <h2 class="panel-title">Biggest pots</h2>
        <Skeleton bars={5} />
      </section>
    );
  }
  if (pots.won.length === 0 && pots.lost.length === 0) return null;
  return (
    <section class="panel" aria-labelledby="pots-title">
      <h2 class="panel-title" id="pots-title">
        Biggest pots
      </h2>
      <div class="pots">
        {pots.won.length > 0 && <PotColumn title="Won" pots={pots.won} onOpen={onOpen} />}
        {pots.lost.length > 0 && <PotColumn title="Lost" pots={pots.lost} onOpen={onOpen} />}
      </div>
    </section>
  );
}

function PotColumn({
  title,
  pots,
  onOpen,
}: {
  title: string;
  pots: Pot[];
  onOpen: Props["onOpen"];
}) {
  return (
    <div class="pot-column">
      <h3 class="pot-column-title">{title}</h3>
      {pots.map((pot) => (
        <button
          type="button"
          class="pot-row"
          title="Open in replayer"
          data-hand={pot.hand_id}
          onClick={() => onOpen(pot.hand_id)}
        >
          <Cards cards={pot.hero_cards} />
          <span class={`pot-net num ${pot.net_bb > 0 ? "positive" : "negative"}`}>
            {signedBb(pot.net_bb)}
          </span>
          <span class="pot-meta muted num">
            {bb(pot.pot_bb)} pot · {datePart(pot.date)}
          </span>
        </button>
      ))}
    </div>
  );
}

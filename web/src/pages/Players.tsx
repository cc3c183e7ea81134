// The Players page: the opponents with at least 15 hands, busiest first. Sorting by column,
// the player type and the detail dialog join it in a later release.
import type { Opponent } from "../frame/types";

const kColumns: Array<[string, (o: Opponent) => string]> = [
  ["Hands", (o) => String(o.hands)],
  ["VPIP", (o) => o.vpip_pct.toFixed(1)],
  ["PFR", (o) => o.pfr_pct.toFixed(1)],
  ["3Bet", (o) => o.three_bet_pct.toFixed(1)],
  ["CBet", (o) => o.cbet_flop_pct.toFixed(1)],
  ["F2CB", (o) => o.fold_to_cbet_pct.toFixed(1)],
  ["AF", (o) => o.aggression_factor.toFixed(2)],
];

export function Players({ opponents }: { opponents: Opponent[] }) {
  const rows = [...opponents].sort((a, b) => b.hands - a.hands);
  return (
    <section class="panel">
      <h2 class="panel-title">Opponents ({rows.length})</h2>
      <table class="table">
        <thead>
          <tr>
            <th scope="col">Player</th>
            {kColumns.map(([name]) => (
              <th scope="col">{name}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((o) => (
            <tr>
              <td>{o.player}</td>
              {kColumns.map(([, value]) => (
                <td>{value(o)}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

// The Dashboard: the hero's stat cards from the summary. The filter bar, the streak card, the
// winnings chart and the biggest pots join it in a later release.
import type { FrameData, Summary, WinningsPoint } from "../frame/types";

// Stand-in money format until the shared formats land: US dollars with separators.
const kDollars = new Intl.NumberFormat("en-US", { style: "currency", currency: "USD" });

function dollars(cents: number): string {
  return kDollars.format(cents / 100);
}

function signClass(value: number): string {
  return value > 0 ? "pos" : value < 0 ? "neg" : "";
}

// bb/100: the summary's own figure, else the last winnings point over the hands, else 0.
export function bbPer100(summary: Summary, winnings: WinningsPoint[]): number {
  if (typeof summary.bb_100 === "number") return summary.bb_100;
  const last = winnings.at(-1);
  if (last && summary.hands > 0) return (last.cumulative_bb / summary.hands) * 100;
  return 0;
}

interface Card {
  label: string;
  value: string;
  sub?: string;
  tone?: string;
}

function pct(value: number | null | undefined): string {
  return `${(value ?? 0).toFixed(1)}%`;
}

function cardsOf({ summary, winnings }: FrameData): Card[] {
  const s = summary;
  const cards: Card[] = [
    {
      label: "Net Won",
      value: dollars(s.net_cents),
      sub: `${bbPer100(s, winnings).toFixed(1)} bb/100`,
      tone: signClass(s.net_cents),
    },
    { label: "VPIP", value: pct(s.vpip_pct) },
    { label: "PFR", value: pct(s.pfr_pct) },
    { label: "3-Bet", value: pct(s.three_bet_pct) },
    { label: "C-Bet", value: pct(s.cbet_flop_pct) },
    { label: "WTSD", value: pct(s.wtsd_pct) },
    { label: "W$SD", value: pct(s.wsd_pct) },
    { label: "WWSF", value: pct(s.wwsf_pct) },
    { label: "F3B", value: pct(s.fold_to_3bet_pct) },
    { label: "AF", value: (s.aggression_factor ?? 0).toFixed(2) },
  ];
  const optional: Array<[string, number, number]> = [
    ["Cold Call", s.cold_call_pct, s.cold_call_opp],
    ["Call 2B", s.call_2bet_pct, s.call_2bet_opp],
    ["Sqz", s.squeeze_pct, s.squeeze_opp],
    ["Cold 4B", s.cold_4bet_pct, s.cold_4bet_opp],
  ];
  for (const [label, value, opportunities] of optional) {
    if (opportunities > 0) cards.push({ label, value: pct(value) });
  }
  cards.push({
    label: "Rake Paid",
    value: dollars(s.total_rake_cents),
    sub: `${(s.rake_per_hand_cents ?? 0).toFixed(2)}¢/hand`,
  });
  return cards;
}

export function Dashboard({ data }: { data: FrameData }) {
  return (
    <section class="cards" aria-label="Statistics">
      {cardsOf(data).map((card) => (
        <div class="card" data-testid={`card-${card.label}`}>
          <div class="card-label">{card.label}</div>
          <div class={`card-value ${card.tone ?? ""}`}>{card.value}</div>
          {card.sub && <div class="card-sub">{card.sub}</div>}
        </div>
      ))}
    </section>
  );
}

// The money figures of a player's statistics as the server answers them (GET /api/summary,
// /api/positions, /api/opponents, /api/players/{name}), in either of its two shapes: one
// currency's figures, or, when the hands counted are in several currencies and none was
// chosen, each currency's sum. Pure.

import { kDefaultCurrency } from "./format";

// The money keys of a statistics answer. `currency` is the chosen currency, or the hands' own
// when they are all in one, or "" when they are in several: then the single-currency keys are
// absent and the *_by_currency objects (currency word → amount, most played first) stand in.
export interface StatsMoney {
  currency?: string;
  net_cents?: number;
  total_rake_cents?: number;
  rake_per_hand_cents?: number;
  net_cents_by_currency?: Record<string, number>;
  total_rake_cents_by_currency?: Record<string, number>;
  rake_per_hand_cents_by_currency?: Record<string, number>;
}

export type MoneyKey = "net_cents" | "total_rake_cents" | "rake_per_hand_cents";

// An amount in cents of one currency.
export interface Amount {
  currency: string;
  cents: number;
}

// The amounts of `key`: each currency's figure in the answer's order when the answer gives
// them, else the single figure in the answer's currency (USD when it names none); one zero
// amount in that currency when the answer has neither.
export function amountsOf(stats: StatsMoney, key: MoneyKey): Amount[] {
  const byCurrency = stats[`${key}_by_currency`];
  const amounts =
    byCurrency !== null && typeof byCurrency === "object"
      ? Object.entries(byCurrency)
          .filter((entry): entry is [string, number] => typeof entry[1] === "number")
          .map(([code, cents]) => ({ currency: code, cents }))
      : [];
  if (amounts.length > 0) return amounts;
  const single = stats[key];
  return [
    {
      currency: stats.currency || kDefaultCurrency,
      cents: typeof single === "number" ? single : 0,
    },
  ];
}

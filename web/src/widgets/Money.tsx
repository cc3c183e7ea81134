// Money as the pages show it ("-$1,234.56", "€2.50", "CNY 1.00"), optionally coloured by sign
// (green positive, red negative, neutral zero).
import { money, signClass } from "../lib/format";

interface Props {
  cents: number;
  // The currency word of the amount; missing means USD.
  currency?: string | null;
  // Colour the amount by its sign.
  signed?: boolean;
}

export function Money({ cents, currency, signed }: Props) {
  return <span class={signed ? "num " + signClass(cents) : "num"}>{money(cents, currency)}</span>;
}

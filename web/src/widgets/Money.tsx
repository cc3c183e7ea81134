// Money as the pages show it: dollars (separators, "-$1,234.56") or plain dollars ("$-12.34"),
// optionally coloured by sign (green positive, red negative, neutral zero).
import { dollars, plainDollars, signClass } from "../lib/format";

interface Props {
  cents: number;
  // Colour the amount by its sign.
  signed?: boolean;
}

function classes(cents: number, signed: boolean | undefined): string {
  return signed ? "num " + signClass(cents) : "num";
}

export function Dollars({ cents, signed }: Props) {
  return <span class={classes(cents, signed)}>{dollars(cents)}</span>;
}

export function PlainDollars({ cents, signed }: Props) {
  return <span class={classes(cents, signed)}>{plainDollars(cents)}</span>;
}

import { describe, expect, it } from "vitest";
import { amountsOf, type StatsMoney } from "./statsMoney";

describe("amountsOf", () => {
  it.each([
    ["one currency", { currency: "EUR", net_cents: -50 }, [["EUR", -50]]],
    ["one currency, none named: dollars", { net_cents: 7 }, [["USD", 7]]],
    [
      "several, in the answer's order",
      { currency: "", net_cents_by_currency: { EUR: 3, USD: -4 } },
      [
        ["EUR", 3],
        ["USD", -4],
      ],
    ],
    [
      "a zero sum stays",
      { currency: "", net_cents_by_currency: { USD: 0, EUR: 9 } },
      [
        ["USD", 0],
        ["EUR", 9],
      ],
    ],
    [
      "a malformed entry is left out",
      {
        currency: "",
        net_cents_by_currency: { USD: 5, EUR: "x" } as unknown as Record<string, number>,
      },
      [["USD", 5]],
    ],
    [
      "the per-currency figures win over a single one",
      { currency: "", net_cents: 1, net_cents_by_currency: { EUR: 2, USD: -1 } },
      [
        ["EUR", 2],
        ["USD", -1],
      ],
    ],
    ["neither: a zero in dollars", { currency: "" }, [["USD", 0]]],
    [
      "an empty per-currency object: a zero in dollars",
      { currency: "", net_cents_by_currency: {} },
      [["USD", 0]],
    ],
  ] as const)("%s", (_name, stats, amounts) => {
    expect(amountsOf(stats as StatsMoney, "net_cents").map((a) => [a.currency, a.cents])).toEqual(
      amounts,
    );
  });
});

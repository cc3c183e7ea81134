import { describe, expect, it } from "vitest";
import { reuse } from "./reuse";

describe("reusing an answer's unchanged parts", () => {
  const old = {
    tables: [
      {
        table: "Alpha",
        seats: [
          { player: "Ann", vpip: 20 },
          { player: "Bob", vpip: 30 },
        ],
      },
      { table: "Beta", seats: [{ player: "Cy", vpip: 10 }] },
    ],
  };
  const copy = () => JSON.parse(JSON.stringify(old)) as typeof old;

  it("an equal answer is the old object itself", () => {
    expect(reuse(old, copy())).toBe(old);
  });

  it("a changed seat is new; everything else keeps its old object", () => {
    const next = copy();
    next.tables[0]!.seats[1]!.vpip = 31;
    const out = reuse(old, next);
    expect(out).toEqual(next);
    expect(out).not.toBe(old);
    expect(out.tables[0]!.seats[0]).toBe(old.tables[0]!.seats[0]);
    expect(out.tables[0]!.seats[1]).not.toBe(old.tables[0]!.seats[1]);
    expect(out.tables[1]).toBe(old.tables[1]);
  });

  it.each([
    ["a key added", (n: any) => (n.tables[1].seats[0].sd = null), false],
    ["a key removed", (n: any) => delete n.tables[1].seats[0].vpip, false],
    ["a seat left", (n: any) => n.tables[0].seats.pop(), true],
  ])("%s makes a new object", (_, change, otherKept) => {
    const next = copy();
    change(next);
    const out = reuse(old, next);
    expect(out).toEqual(next);
    expect(out).not.toBe(old);
    expect(out.tables[1] === old.tables[1]).toBe(otherKept);
  });
});

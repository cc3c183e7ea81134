import { describe, expect, it } from "vitest";
import type { TableBounds } from "./geometry";
import { matchTables, serverTables, type HudLiveAnswer, type ServerTable } from "./matching";

const win = (x: number, title = ""): TableBounds => ({ x, y: 0, width: 900, height: 600, title });
const server = (table: string): ServerTable => ({ table, seats: [], hero_seat: 1, max_seats: 6 });

// Which server table went to which window (by the window's x).
function pairs(tables: ServerTable[], windows: TableBounds[]): [string, number][] {
  return matchTables(tables, windows).map((m) => [m.table, m.bounds.x]);
}

describe("matching server tables to windows", () => {
  it.each([
    [
      "titles swapped: each table takes the window whose title starts with its name",
      [server("Alpha"), server("Beta")],
      [win(0, "Beta - $0.05/$0.10 NL Hold'em"), win(1000, "  Alpha - $0.05/$0.10 NL Hold'em")],
      [
        ["Alpha", 1000],
        ["Beta", 0],
      ],
    ],
    [
      "titles withheld: left to right in server order",
      [server("Alpha"), server("Beta")],
      [win(1000), win(0)],
      [
        ["Alpha", 0],
        ["Beta", 1000],
      ],
    ],
    [
      "a table without a window of its name gets no HUD",
      [server("Gamma"), server("Alpha")],
      [win(0, "Alpha I"), win(1000, "Beta")],
      [["Alpha", 0]],
    ],
    [
      "a window is taken once: the second table of a name takes the next window",
      [server("Alpha"), server("Alpha")],
      [win(0, "Alpha"), win(1000, "Alpha")],
      [
        ["Alpha", 0],
        ["Alpha", 1000],
      ],
    ],
    [
      "a table without a name gets no HUD when titles are known",
      [server(""), server("Beta")],
      [win(0, "Beta")],
      [["Beta", 0]],
    ],
    [
      "titles withheld and more tables than windows: the extra tables get none",
      [server("Alpha"), server("Beta")],
      [win(5)],
      [["Alpha", 5]],
    ],
    ["no windows: no match", [server("Alpha")], [], []],
  ] as [string, ServerTable[], TableBounds[], [string, number][]][])("%s", (_, t, w, want) => {
    expect(pairs(t, w)).toEqual(want);
  });

  it("fills the defaults of a table", () => {
    const [m] = matchTables([{ table: "Alpha", seats: [] }], [win(0)]);
    expect([m!.heroSeat, m!.maxSeats, m!.buttonSeat]).toEqual([0, 6, 0]);
  });
});

describe("server tables of an answer", () => {
  const seats = [{ player: "Hero" }] as unknown as ServerTable["seats"];
  it.each([
    [
      "the tables list while active",
      { active: true, tables: [{ table: "A" }], table: "X", seats },
      [{ table: "A" }],
    ],
    [
      "else the top-level single table",
      { active: true, table: "X", seats, hero_seat: 2, max_seats: 9, button_seat: 3 },
      [{ table: "X", seats, hero_seat: 2, max_seats: 9, button_seat: 3 }],
    ],
    ["none while not active", { active: false, tables: [{ table: "A" }] }, []],
    ["none while active without seats", { active: true }, []],
  ] as [string, HudLiveAnswer, ServerTable[]][])("%s", (_, answer, want) => {
    expect(serverTables(answer)).toEqual(want);
  });
});

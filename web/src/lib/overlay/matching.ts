// The overlay's tables: the server tables of a GET /api/hud/live answer, and their pairing
// with the poker-table windows — by title when the desktop app can read titles, else by order
// from left to right. Pure.

import type { TableBounds } from "./geometry";

// A seat entry of the live answer, the keys the overlay reads (the `_opp` counts are 0 when
// the share had no chance yet).
export interface ServerSeat {
  player: string;
  is_hero: boolean;
  seat_no: number;
  hands: number;
  session_hands: number;
  vpip: number;
  pfr: number;
  three_bet: number;
  af: number;
  fold_cbet: number;
  stack_bb: number;
  tilting: boolean;
  sd_count: number;
  sd_grid: Record<string, { n: number; t: string }> | null;
  three_bet_opp?: number;
  fold_cbet_opp?: number;
}

export interface ServerTable {
  table?: string;
  seats?: ServerSeat[];
  hero_seat?: number;
  max_seats?: number;
  button_seat?: number;
}

export interface HudLiveAnswer extends ServerTable {
  active?: boolean;
  tables?: ServerTable[];
}

// A server table paired with its window.
export interface MatchedTable {
  bounds: TableBounds;
  table: string;
  seats: ServerSeat[];
  heroSeat: number;
  maxSeats: number;
  buttonSeat: number;
}

// The server tables of an answer: `tables` while active, else the single table of the
// top-level keys while active with seats, else none.
export function serverTables(answer: HudLiveAnswer): ServerTable[] {
  if (answer.active !== true) return [];
  if (Array.isArray(answer.tables)) return answer.tables;
  if (Array.isArray(answer.seats)) {
    const { table, seats, hero_seat, max_seats, button_seat } = answer;
    return [{ table, seats, hero_seat, max_seats, button_seat }];
  }
  return [];
}

function matched(server: ServerTable, bounds: TableBounds): MatchedTable {
  return {
    bounds,
    table: server.table ?? "",
    seats: server.seats ?? [],
    heroSeat: server.hero_seat || 0,
    maxSeats: server.max_seats || 6,
    buttonSeat: server.button_seat || 0,
  };
}

// Server tables paired with windows. When some window has a title, each server table in order
// takes the first free window whose trimmed title starts with its name (none for an empty
// name); when no window has one, each takes the next free window from the left. Windows left
// over are ignored.
export function matchTables(
  tables: readonly ServerTable[],
  windows: readonly TableBounds[],
): MatchedTable[] {
  if (tables.length === 0 || windows.length === 0) return [];
  const taken = new Set<number>();
  const out: MatchedTable[] = [];
  if (windows.some((w) => w.title.trim() !== "")) {
    for (const server of tables) {
      const name = server.table ?? "";
      if (!name) continue;
      const at = windows.findIndex((w, i) => !taken.has(i) && w.title.trim().startsWith(name));
      if (at < 0) continue;
      taken.add(at);
      out.push(matched(server, windows[at]!));
    }
    return out;
  }
  const leftToRight = [...windows].sort((a, b) => a.x - b.x);
  tables.slice(0, leftToRight.length).forEach((server, i) => {
    out.push(matched(server, leftToRight[i]!));
  });
  return out;
}

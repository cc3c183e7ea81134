// The player type (Station, Maniac, Nit, LAG, Reg) from VPIP, PFR and the aggression factor,
// shared by the overlay and the main interface, and the class name of its badge. Pure.

export type PlayerTag = "station" | "maniac" | "nit" | "lag";

export interface PlayerType {
  tag: PlayerTag | null; // null for Reg
  label: string;
}

const kTypes: Record<PlayerTag, PlayerType> = {
  station: { tag: "station", label: "Station" },
  maniac: { tag: "maniac", label: "Maniac" },
  nit: { tag: "nit", label: "Nit" },
  lag: { tag: "lag", label: "LAG" },
};
const kReg: PlayerType = { tag: null, label: "Reg" };

function num(value: number | null | undefined): number {
  return value != null && Number.isFinite(value) ? value : 0;
}

// The type of a player from vpip_pct, pfr_pct and aggression_factor; the first matching rule
// wins; a missing number counts as 0.
export function playerType(
  vpip: number | null | undefined,
  pfr: number | null | undefined,
  af: number | null | undefined,
): PlayerType {
  const v = num(vpip);
  const p = num(pfr);
  if (v >= 35 && p < 12) return kTypes.station;
  if (v >= 35 && p >= 22) return kTypes.maniac;
  if (v < 16 && v - p < 6) return kTypes.nit;
  if (p >= 18 && num(af) >= 2.5) return kTypes.lag;
  return kReg;
}

// The badge's class name: "badge badge-<tag>", or "badge badge-reg" for Reg.
export function badgeClass(type: PlayerType): string {
  return "badge badge-" + (type.tag ?? "reg");
}

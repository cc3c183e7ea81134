// The player type badge (Station, Maniac, Nit, LAG, Reg) from VPIP, PFR and the aggression
// factor.
import { badgeClass, playerType } from "../lib/playerType";

interface Props {
  vpip: number | null | undefined;
  pfr: number | null | undefined;
  af: number | null | undefined;
}

export function TypeBadge({ vpip, pfr, af }: Props) {
  const type = playerType(vpip, pfr, af);
  return <span class={badgeClass(type)}>{type.label}</span>;
}

// The player's note and tag in the detail panel; this placeholder draws nothing yet.
import type { OverlayBridge } from "../lib/bridge";

export interface NoteSectionProps {
  player: string;
  bridge: OverlayBridge;
}

export function NoteSection(_props: NoteSectionProps) {
  return null;
}

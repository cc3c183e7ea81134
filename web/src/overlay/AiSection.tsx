// The AI read and chat of the detail panel; this placeholder draws nothing yet.
import type { OverlayBridge } from "../lib/bridge";

export interface AiSectionProps {
  player: string;
  autoRead: boolean;
  bridge: OverlayBridge;
}

export function AiSection(_props: AiSectionProps) {
  return null;
}

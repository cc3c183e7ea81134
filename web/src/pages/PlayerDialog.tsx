// The player detail dialog opened from the opponents table. For now it names the player; the
// player's statistics, notes and hands are added to it later.
import { Dialog } from "../widgets/Dialog";

export function PlayerDialog({ player, onClose }: { player: string; onClose: () => void }) {
  return <Dialog title={player} onClose={onClose} />;
}

// The frame's header: the mark, the title, whose hands are shown, and the auto-refresh switch.
import { LogoMark } from "../widgets/LogoMark";
import type { Summary } from "./types";

interface Props {
  summary: Summary | null;
  autoRefresh: boolean;
  onToggleRefresh: () => void;
}

export function Header({ summary, autoRefresh, onToggleRefresh }: Props) {
  return (
    <header class="header">
      <LogoMark class="header-mark" size={28} />
      <h1 class="header-title">Feltwise</h1>
      {summary && (
        <span class="header-who num" data-testid="header-who">
          {summary.player} · {summary.hands} hands
        </span>
      )}
      <span class="header-spacer" />
      <button
        type="button"
        class="refresh-toggle"
        title={
          autoRefresh ? "Auto-refresh ON (click to pause)" : "Auto-refresh OFF (click to resume)"
        }
        aria-pressed={autoRefresh}
        onClick={onToggleRefresh}
      >
        {autoRefresh ? "⟳" : "↻"}
      </button>
    </header>
  );
}

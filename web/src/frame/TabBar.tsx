// The tab bar: every tab is a button reachable with Tab; the arrow keys, Home and End move
// between tabs and choose the one they land on.
import { useRef } from "preact/hooks";

export const kTabs = [
  "Dashboard",
  "Coach",
  "Graphs",
  "Progress",
  "Players",
  "Sessions",
  "HUD",
  "Search",
  "Settings",
] as const;

export type Tab = (typeof kTabs)[number];

interface Props {
  current: Tab;
  onChoose: (tab: Tab) => void;
  // Whether a session debrief is waiting: the Coach tab then carries a pulsing dot.
  debriefPending?: boolean;
}

export function TabBar({ current, onChoose, debriefPending = false }: Props) {
  const bar = useRef<HTMLDivElement>(null);

  const onKeyDown = (event: KeyboardEvent) => {
    const at = kTabs.indexOf(current);
    const moves: Record<string, number> = {
      ArrowRight: (at + 1) % kTabs.length,
      ArrowLeft: (at + kTabs.length - 1) % kTabs.length,
      Home: 0,
      End: kTabs.length - 1,
    };
    const next = moves[event.key];
    if (next === undefined) return;
    event.preventDefault();
    onChoose(kTabs[next]);
    bar.current?.querySelectorAll<HTMLButtonElement>("[role=tab]")[next]?.focus();
  };

  return (
    <nav class="tabs" role="tablist" aria-label="Pages" ref={bar} onKeyDown={onKeyDown}>
      {kTabs.map((tab) => (
        <button
          type="button"
          role="tab"
          class="tab"
          aria-selected={tab === current}
          onClick={() => onChoose(tab)}
        >
          {tab}
          {tab === "Coach" && debriefPending && (
            <span
              class="tab-dot"
              title="New session debrief ready"
              aria-label="New session debrief ready"
            />
          )}
        </button>
      ))}
    </nav>
  );
}

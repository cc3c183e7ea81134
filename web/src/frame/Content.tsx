// The content area: the current tab's page, or what stands in for it while the data are
// missing (an error, the empty state without hands, the starting and loading texts).
import { EmptyState } from "../widgets/EmptyState";
import { Dashboard } from "../pages/Dashboard";
import { Players } from "../pages/Players";
import { Placeholder } from "../pages/Placeholder";
import { isNoHandsError } from "../lib/dashboard";
import type { FilterSelection } from "../lib/filterQuery";
import type { Tab } from "./TabBar";
import type { FrameData } from "./types";

export const kStartingText = "Starting the Feltwise engine… first launch can take a minute or two.";

interface Props {
  tab: Tab;
  data: FrameData | null;
  error: string | null;
  starting: boolean;
  onRetry: () => void;
  filter: FilterSelection;
  onFilter: (filter: FilterSelection) => void;
  onChartWidth: (width: number) => void;
  onOpenPlayer: (player: string) => void;
}

export function Content(props: Props) {
  const { tab, data, error, starting, onRetry } = props;
  if (tab === "Settings") return <Placeholder name={tab} />;
  if (error !== null) {
    if (isNoHandsError(error)) return <NoHands onRetry={onRetry} />;
    return (
      <p class="state-error" role="alert">
        ⚠ {error}
      </p>
    );
  }
  if (data === null) {
    return (
      <p class="state-text" aria-live="polite">
        {starting ? kStartingText : "Loading…"}
      </p>
    );
  }
  switch (tab) {
    case "Dashboard":
      return (
        <Dashboard
          data={data}
          filter={props.filter}
          onFilter={props.onFilter}
          onChartWidth={props.onChartWidth}
        />
      );
    case "Players":
      return <Players opponents={data.opponents} onOpenPlayer={props.onOpenPlayer} />;
    default:
      return <Placeholder name={tab} />;
  }
}

function NoHands({ onRetry }: { onRetry: () => void }) {
  return (
    <EmptyState
      icon="🎴"
      title="No hands yet"
      message={
        "Play a session on PokerStars with hand history saving enabled, " +
        "and your stats will appear here automatically."
      }
    >
      <div class="help-box">
        <strong>Need to enable hand history?</strong>
        PokerStars → Settings → Playing History → "Save My Hand History"
      </div>
      <div class="help-box">
        <strong>Or import hands manually:</strong>
        Go to the Settings tab → drag .txt files into the drop zone
      </div>
      <button type="button" onClick={onRetry}>
        ↻ Retry
      </button>
    </EmptyState>
  );
}

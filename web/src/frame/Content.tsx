// The content area: the current tab's page, or what stands in for it while the data are
// missing (an error, the empty state without hands, the starting and loading texts).
import { EmptyState } from "../widgets/EmptyState";
import { Dashboard } from "../pages/Dashboard";
import { Players } from "../pages/Players";
import { Coach } from "../pages/Coach";
import { Graphs } from "../pages/Graphs";
import { Hud } from "../pages/Hud";
import { Progress } from "../pages/Progress";
import { Search } from "../pages/Search";
import { Sessions } from "../pages/Sessions";
import { Settings } from "../pages/Settings";
import { isNoHandsError } from "../lib/dashboard";
import type { FilterSelection } from "../lib/filterQuery";
import type { Tab } from "./TabBar";
import type { FrameData, PageProps } from "./types";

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
  onDebriefSeen: () => void;
}

export function Content(props: Props) {
  const { tab, data, error, starting, onRetry } = props;
  if (tab === "Settings") return <Settings />;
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
  const page: PageProps = {
    data,
    filter: props.filter,
    onFilter: props.onFilter,
    onOpenPlayer: props.onOpenPlayer,
    onDebriefSeen: props.onDebriefSeen,
  };
  switch (tab) {
    case "Dashboard":
      return <Dashboard {...page} onChartWidth={props.onChartWidth} />;
    case "Coach":
      return <Coach {...page} />;
    case "Graphs":
      return <Graphs {...page} />;
    case "Progress":
      return <Progress {...page} />;
    case "Players":
      return <Players opponents={data.opponents} onOpenPlayer={props.onOpenPlayer} />;
    case "Sessions":
      return <Sessions {...page} />;
    case "HUD":
      return <Hud {...page} />;
    case "Search":
      return <Search {...page} />;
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

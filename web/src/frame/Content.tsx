// The content area: the current tab's page, or what stands in for it while the data are
// missing (an error, with the stored heroes to choose from when the saved screen name has no
// hands; the empty state without hands; the starting and loading texts).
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
import { heroesOf, settingsForm } from "../lib/settings";
import { jsonBody, request, useAction } from "./api";
import type { FilterSelection } from "../lib/filterQuery";
import type { Tab } from "./TabBar";
import type { FrameData, PageProps } from "./types";

export const kStartingText = "Starting the Feltwise engine… first launch can take a minute or two.";

interface Props {
  tab: Tab;
  data: FrameData | null;
  error: string | null;
  errorBody: unknown; // the error answer the error came in, null without one
  starting: boolean;
  onRetry: () => void;
  onOpenSettings: () => void;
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
    if (isNoHandsError(error))
      return <NoHands onRetry={onRetry} onOpenSettings={props.onOpenSettings} />;
    const heroes = heroesOf(props.errorBody);
    return (
      <>
        <p class="state-error" role="alert">
          ⚠ {error}
        </p>
        {heroes.length > 0 && <HeroChoice heroes={heroes} onChosen={onRetry} />}
      </>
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

// The stored heroes as buttons: the one pressed is saved as the screen name (the other
// settings kept as they are) and the data are loaded again.
function HeroChoice({ heroes, onChosen }: { heroes: string[]; onChosen: () => void }) {
  const save = useAction(async (hero: string) => {
    const current = settingsForm(await request<unknown>("/api/settings"));
    // The folder is left out, which keeps it (and its watcher) as it is.
    return request<unknown>(
      "/api/settings",
      jsonBody({ hero_name: hero, skill_level: current.skill_level }, "PUT"),
    );
  });
  const choose = async (hero: string) => {
    if ((await save.run(hero)) !== undefined) onChosen();
  };
  return (
    <div class="hero-choice" data-testid="hero-choice">
      <p>Which of these is you? Your screen name is saved and your stats load again.</p>
      <div class="hero-choice-names">
        {heroes.map((hero) => (
          <button type="button" key={hero} disabled={save.busy} onClick={() => choose(hero)}>
            {hero}
          </button>
        ))}
      </div>
      {save.error && <p class="negative">⚠ Couldn’t save the screen name</p>}
    </div>
  );
}

function NoHands({ onRetry, onOpenSettings }: { onRetry: () => void; onOpenSettings: () => void }) {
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
        Go to the Settings tab → Hand Sync → drag .txt files into the drop zone
      </div>
      <div class="empty-actions">
        <button type="button" onClick={onOpenSettings}>
          Open Settings
        </button>
        <button type="button" onClick={onRetry}>
          ↻ Retry
        </button>
      </div>
    </EmptyState>
  );
}

// The main window's frame: the first-run gate, then the header, the tabs and the content, with
// the data load and its refreshes. Created once per page load.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { filterQuery, kNoFilter, type FilterSelection } from "../lib/filterQuery";
import { maxPointsFor } from "../lib/winningsChart";
import { PlayerDialog } from "../pages/PlayerDialog";
import { useAsync } from "./api";
import { Content } from "./Content";
import { firstRunGate, rememberOnboarded } from "./gate";
import { Header } from "./Header";
import { DataLoader, type LoadUpdate } from "./loader";
import { Onboarding } from "../onboarding/Onboarding";
import { useDebriefPending, useHandCountWatch, useReloadOnReturn } from "./refresh";
import { TabBar, type Tab } from "./TabBar";
import type { FrameData } from "./types";

export function App() {
  // null until the server (or, when it stays away, the stored key) has said.
  const gate = useAsync<boolean>("gate", () => firstRunGate(window.localStorage));
  const [entered, setEntered] = useState(false);
  const onboarded = entered || gate.data;

  if (onboarded === false) {
    return (
      <Onboarding
        onEnter={() => {
          rememberOnboarded(window.localStorage, true);
          setEntered(true);
        }}
      />
    );
  }
  return <Frame />;
}

function Frame() {
  const [tab, setTab] = useState<Tab>("Dashboard");
  const [data, setData] = useState<FrameData | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [errorBody, setErrorBody] = useState<unknown>(null);
  const [starting, setStarting] = useState(false);
  const [autoRefresh, setAutoRefresh] = useState(true);
  const [filter, setFilter] = useState<FilterSelection>(kNoFilter);
  const [player, setPlayer] = useState<string | null>(null);
  // The winnings chart's width once it has been drawn; until then the content area's.
  const chartWidth = useRef<number | null>(null);

  const loader = useMemo(
    () =>
      new DataLoader((update: LoadUpdate) => {
        if (update.kind === "loaded") {
          setData(update.data);
          setError(null);
          setStarting(false);
        } else if (update.kind === "starting") {
          setStarting(true);
        } else {
          setStarting(false);
          setError(update.error);
          setErrorBody(update.body);
        }
      }),
    [],
  );
  const reload = useCallback(() => {
    const width = chartWidth.current ?? document.documentElement.clientWidth - 2 * 24 - 2 * 17;
    loader.load(filterQuery(filter, new Date()), maxPointsFor(width));
  }, [loader, filter]);

  useEffect(() => {
    reload();
    return () => loader.dispose();
  }, [loader, reload]);
  useReloadOnReturn(reload);
  useHandCountWatch(autoRefresh, reload);
  const debrief = useDebriefPending();

  const choose = (next: Tab) => {
    setTab(next);
    if (error !== null && (next === "Dashboard" || next === "Coach")) reload();
  };
  const toggleRefresh = () => {
    if (!autoRefresh) reload();
    setAutoRefresh(!autoRefresh);
  };

  return (
    <div class="frame">
      <Header
        summary={data?.summary ?? null}
        autoRefresh={autoRefresh}
        onToggleRefresh={toggleRefresh}
      />
      <TabBar current={tab} onChoose={choose} debriefPending={debrief.pending} />
      <section class="content" role="tabpanel" aria-label={tab}>
        <Content
          tab={tab}
          data={data}
          error={error}
          errorBody={errorBody}
          starting={starting}
          onRetry={reload}
          onOpenSettings={() => choose("Settings")}
          filter={filter}
          onFilter={setFilter}
          onChartWidth={(width) => (chartWidth.current = width)}
          onOpenPlayer={setPlayer}
          onDebriefSeen={debrief.clear}
        />
      </section>
      {player !== null && <PlayerDialog player={player} onClose={() => setPlayer(null)} />}
    </div>
  );
}

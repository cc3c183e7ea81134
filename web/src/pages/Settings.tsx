// The Settings tab: shown even while the rest of the interface shows an error. Its panels, in
// order: HUD precision (in the desktop app only), the coach's instructions, the AI error log,
// the player profile, the hand sync with the import drop zone (HandSync.tsx), the exports, the
// app's location (where the app can move itself), clearing all hands, and the build stamp.
// Each panel loads on its own.
import { useEffect, useRef, useState } from "preact/hooks";
import { jsonBody, request, useAction, useApi, useAsync } from "../frame/api";
import { usePlatform } from "../frame/platform";
import { apiServerFor } from "../frame/routing";
import { askFlag, bridgeOf, invoke, type BridgeHandler, type BridgeHost } from "../lib/bridge";
import { kWaylandNote, platformTexts, type PlatformTexts } from "../lib/platformTexts";
import {
  buildStampText,
  diagnosisText,
  kExports,
  settingsBody,
  settingsForm,
  type SettingsForm,
} from "../lib/settings";
import type { SkillLevel } from "../lib/onboarding";
import { Panel } from "../widgets/Panel";
import { HandSync } from "./HandSync";
import "../styles/settings.css";

// How long "✓ Saved" stays after a save.
const kSavedMs = 2000;
const kClearConfirm = "Delete ALL hands? This cannot be undone. Export a backup first if needed.";

export function Settings() {
  const bridge = bridgeOf(window as unknown as BridgeHost);
  const texts = platformTexts(usePlatform(bridge));
  // The watched folder as the page last knew it, which the profile's save keeps.
  const watched = useRef<string | null>(null);
  return (
    <div class="page settings">
      {bridge && <HudPrecision bridge={bridge} texts={texts} />}
      <CoachInstructions />
      <Diagnostics />
      <PlayerProfile watched={watched} />
      <HandSync
        bridge={bridge}
        placeholder={texts.folderPlaceholder}
        onFolder={(folder) => (watched.current = folder)}
      />
      <YourData />
      {bridge && texts.moveToApplications && <AppLocation bridge={bridge} />}
      <DangerZone />
      <p class="settings-stamp muted num" data-testid="build-stamp">
        {buildStampText(__FELTWISE_BUILD__)}
      </p>
    </div>
  );
}

function Loading() {
  return (
    <p class="muted" aria-busy="true">
      Loading…
    </p>
  );
}

// "✓ Saved" for a moment after `flash()`.
function useSavedFlash(): [boolean, () => void] {
  const [shown, setShown] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => clearTimeout(timer.current ?? undefined), []);
  const flash = () => {
    clearTimeout(timer.current ?? undefined);
    setShown(true);
    timer.current = setTimeout(() => setShown(false), kSavedMs);
  };
  return [shown, flash];
}

function HudPrecision({ bridge, texts }: { bridge: BridgeHandler; texts: PlatformTexts }) {
  const permission = useAsync<boolean | null>("permission", () =>
    askFlag(bridge, "screen_permission_status"),
  );
  const session = useAsync<unknown>("session", () =>
    invoke(bridge, "display_session").catch(() => null),
  );
  const [asked, setAsked] = useState(false);
  const [output, setOutput] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  if (permission.data === null || permission.data === undefined) return null;

  const diagnose = async () => {
    setOutput("Scanning…");
    try {
      const windows = await invoke(bridge, "debug_list_poker_windows");
      let state: unknown = null;
      try {
        state = await invoke(bridge, "debug_hud_state");
      } catch {
        // The window list is shown without the state.
      }
      setOutput(diagnosisText(windows, state));
    } catch (error: unknown) {
      setOutput("Error: " + (error instanceof Error ? error.message : String(error)));
    }
  };
  const toggleEditing = () => {
    const next = !editing;
    setEditing(next);
    void invoke(bridge, "set_overlay_interactive", { interactive: next }).catch(() => {});
  };
  const requestPermission = () => {
    setAsked(true);
    void askFlag(bridge, "request_screen_permission");
  };

  return (
    <Panel title="🎯 HUD precision">
      {permission.data ? (
        <p>{texts.hudPreciseOn}</p>
      ) : asked ? (
        <p>{texts.hudPreciseAsked}</p>
      ) : (
        <>
          <p>{texts.hudPreciseOff}</p>
          {texts.screenPermission && (
            <button type="button" onClick={requestPermission}>
              Enable precise HUD…
            </button>
          )}
        </>
      )}
      {session.data === "wayland" && <p class="muted">{kWaylandNote}</p>}
      <div class="settings-row">
        <button type="button" onClick={diagnose}>
          Diagnose HUD…
        </button>
      </div>
      {output !== null && (
        <pre class="settings-log" data-testid="hud-diagnosis">
          {output}
        </pre>
      )}
      <p class="muted">
        Tip: at the table, click ✥ Move HUD above the table to reposition boxes, and click any stat
        box for a full stats panel. No need to come back here.
      </p>
      <div class="settings-row">
        <button type="button" aria-pressed={editing} onClick={toggleEditing}>
          {editing ? "✓ Done editing HUD" : "Reposition HUD boxes…"}
        </button>
      </div>
      {editing && (
        <p>Drag the stat boxes on the overlay to reposition them. Click Done when finished.</p>
      )}
    </Panel>
  );
}

interface CoachPrompt {
  value: string;
  is_default: boolean;
  default: string;
}

const kPromptPath = "/api/settings/coach-prompt";

function CoachInstructions() {
  const loaded = useApi<CoachPrompt>(kPromptPath);
  const [text, setText] = useState<string | null>(null);
  const [isDefault, setIsDefault] = useState(true);
  const [saved, flash] = useSavedFlash();
  const save = useAction((value: string) =>
    request<CoachPrompt>(kPromptPath, jsonBody({ value }, "PUT")),
  );
  useEffect(() => {
    if (loaded.data) {
      setText(loaded.data.value);
      setIsDefault(loaded.data.is_default);
    }
  }, [loaded.data]);

  const send = async (value: string) => {
    const answer = await save.run(value);
    if (answer) {
      setText(answer.value);
      setIsDefault(answer.is_default);
      flash();
    }
  };
  const failed = save.error !== null || (loaded.error !== null && text === null);
  return (
    <Panel
      title="⚙️ Coach Instructions"
      intro={
        "This is the instruction the AI coach follows when answering you. Edit it to change " +
        "how the coach responds — tone, depth, focus. Your beginner-friendly house voice " +
        "(plain English, no jargon) is always applied on top, so you don't need to repeat it " +
        "here."
      }
    >
      {text === null && loaded.loading ? (
        <Loading />
      ) : (
        <>
          <textarea
            class="settings-prompt"
            rows={12}
            aria-label="Coach instructions"
            value={text ?? ""}
            onInput={(e) => setText(e.currentTarget.value)}
          />
          <div class="settings-row">
            <button
              type="button"
              disabled={save.busy || text === null}
              onClick={() => send(text ?? "")}
            >
              {save.busy ? "Saving…" : "Save"}
            </button>
            <button
              type="button"
              disabled={save.busy || !loaded.data}
              onClick={() => {
                const original = loaded.data?.default ?? "";
                setText(original);
                void send(original);
              }}
            >
              Reset to default
            </button>
            {saved && <span class="positive">✓ Saved</span>}
            {failed && <span class="negative">⚠ Couldn’t save</span>}
            <span class="muted settings-status" data-testid="prompt-status">
              {isDefault ? "Using default" : "Custom prompt active"}
            </span>
          </div>
        </>
      )}
    </Panel>
  );
}

function Diagnostics() {
  const log = useApi<{ errors?: unknown }>("/api/diagnostics/ai-errors");
  const errors = Array.isArray(log.data?.errors)
    ? (log.data.errors as unknown[]).filter((e): e is string => typeof e === "string")
    : [];
  return (
    <Panel
      title="🔧 Diagnostics"
      intro="Recent AI errors (newest first). If reads or chat fail, check here for the reason."
    >
      {log.loading && log.data === null ? (
        <Loading />
      ) : errors.length > 0 ? (
        <pre class="settings-log settings-errors">{errors.join("\n")}</pre>
      ) : (
        <p class="muted">No errors logged. AI calls are working normally.</p>
      )}
      <div class="settings-row">
        <button type="button" onClick={() => log.reload()}>
          Refresh…
        </button>
      </div>
    </Panel>
  );
}

const kSkills: readonly { level: SkillLevel; name: string; says: string }[] = [
  { level: "beginner", name: "Beginner", says: "Plain English, acronyms explained, encouraging" },
  { level: "intermediate", name: "Intermediate", says: "Default coach voice — knows the basics" },
  { level: "advanced", name: "Advanced", says: "Terse, GTO terminology, skip the basics" },
];

function PlayerProfile({ watched }: { watched: { current: string | null } }) {
  const loaded = useApi<unknown>("/api/settings");
  const [form, setForm] = useState<SettingsForm | null>(null);
  const [saved, flash] = useSavedFlash();
  const save = useAction((body: SettingsForm) =>
    request<unknown>("/api/settings", jsonBody(body, "PUT")),
  );
  useEffect(() => {
    if (loaded.data !== null) setForm(settingsForm(loaded.data));
    else if (loaded.error !== null) setForm((old) => old ?? settingsForm(null));
  }, [loaded.data, loaded.error]);

  if (form === null) {
    return (
      <Panel title="👤 Player Profile" intro={kProfileIntro}>
        <Loading />
      </Panel>
    );
  }
  const submit = async () => {
    const answer = await save.run(
      settingsBody({ ...form, hh_folder: watched.current ?? form.hh_folder }),
    );
    if (answer !== undefined) {
      setForm(settingsForm(answer));
      flash();
    }
  };
  return (
    <Panel title="👤 Player Profile" intro={kProfileIntro}>
      <label class="settings-field">
        <span>Screen name</span>
        <input
          type="text"
          placeholder="Your PokerStars screen name"
          value={form.hero_name}
          onInput={(e) => setForm({ ...form, hero_name: e.currentTarget.value })}
        />
      </label>
      <div class="settings-field">
        <span id="skill-label">Skill level</span>
        <div class="settings-skills" role="group" aria-labelledby="skill-label">
          {kSkills.map((skill) => (
            <button
              type="button"
              key={skill.level}
              class="settings-skill"
              aria-pressed={form.skill_level === skill.level}
              onClick={() => setForm({ ...form, skill_level: skill.level })}
            >
              <strong>{skill.name}</strong>
              <span class="muted">{skill.says}</span>
            </button>
          ))}
        </div>
      </div>
      <div class="settings-row">
        <button type="button" disabled={save.busy} onClick={submit}>
          {save.busy ? "Saving…" : "Save profile"}
        </button>
        {saved && <span class="positive">✓ Saved</span>}
        {save.error && <span class="negative">⚠ Couldn’t save</span>}
      </div>
    </Panel>
  );
}

const kProfileIntro =
  "Your screen name and skill level. The coach uses these to calibrate its explanations — " +
  "beginner mode spells out every acronym, advanced mode is terse and technical.";

function YourData() {
  // Downloads go to the server itself, also when the page is the desktop app's own.
  const given = (window as unknown as { feltwiseServer?: unknown }).feltwiseServer;
  const server = apiServerFor(window.location.href, given) ?? "";
  return (
    <Panel title="📦 Your Data" intro="Your hand history is yours. Export it anytime — no lock-in.">
      <div class="settings-row">
        {kExports.map((e) => (
          <a key={e.path} class="settings-button" href={server + e.path} download={e.file}>
            {e.label}
          </a>
        ))}
      </div>
    </Panel>
  );
}

function AppLocation({ bridge }: { bridge: BridgeHandler }) {
  const move = async () => {
    try {
      const moved = await invoke(bridge, "move_to_applications");
      if (moved !== true) window.alert("Already in /Applications, or move failed.");
    } catch {
      window.alert("Could not move — try dragging Feltwise to /Applications manually.");
    }
  };
  return (
    <Panel
      title="📁 App Location"
      intro={
        "Feltwise runs best from your Applications folder. If you launched it from Downloads, " +
        "macOS translocation can cause a dock-bounce-then-disappear on first launch. Move it " +
        "to /Applications to fix that permanently."
      }
    >
      <button type="button" onClick={move}>
        Move to /Applications
      </button>
    </Panel>
  );
}

function DangerZone() {
  const clear = useAction(() => request<unknown>("/api/data/hands", { method: "DELETE" }));
  const confirmAndClear = async () => {
    if (!window.confirm(kClearConfirm)) return;
    const answer = await clear.run();
    if (answer !== undefined) window.location.reload();
    else window.alert("Failed to clear data");
  };
  return (
    <Panel
      title="⚠️ Danger Zone"
      intro={
        "Clear all hands from the database. Use this if you imported test data or need to " +
        "reset. Your settings (hero name, watch folder) are preserved."
      }
    >
      <button type="button" class="settings-danger" disabled={clear.busy} onClick={confirmAndClear}>
        🗑 Clear all hands
      </button>
    </Panel>
  );
}

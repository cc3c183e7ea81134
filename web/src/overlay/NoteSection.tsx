// The player's note and tag in the overlay's detail panel: loaded from GET
// /api/player/<name>/note, edited in place and saved with PUT (the server answers the note as
// stored, with its time). The text fields take the keyboard from the app only while focused.
// Keyed by the player, like the AI section, so an answer for the previous player is dropped.
// Page thread only.
import { useEffect, useState } from "preact/hooks";
import { jsonBody, request, useAction, useApi } from "../frame/api";
import type { OverlayBridge } from "../lib/bridge";
import {
  kTagChars,
  noteFailureText,
  noteOf,
  savedText,
  type PlayerNote,
} from "../lib/overlay/playerNote";
import { useOverlayFocus } from "./useOverlayFocus";
import "../styles/overlay-ai.css";

interface Props {
  player: string;
  bridge: OverlayBridge;
}

export function NoteSection({ player, bridge }: Props) {
  return <PlayerNoteForm key={player} player={player} bridge={bridge} />;
}

function PlayerNoteForm({ player, bridge }: Props) {
  const path = `/api/player/${encodeURIComponent(player)}/note`;
  const loaded = useApi<unknown>(path);
  // The note as the server last answered it, and the fields as the user has them.
  const [saved, setSaved] = useState<PlayerNote | null>(null);
  const [note, setNote] = useState("");
  const [tag, setTag] = useState("");
  const [justSaved, setJustSaved] = useState(false);
  const saving = useAction((body: { note: string; tag: string }) =>
    request<unknown>(path, jsonBody(body, "PUT")),
  );
  const focus = useOverlayFocus(bridge);

  useEffect(() => {
    if (loaded.data === null) return;
    const answer = noteOf(loaded.data);
    setSaved(answer);
    setNote(answer.note);
    setTag(answer.tag);
  }, [loaded.data]);

  if (saved === null) {
    if (loaded.error)
      return (
        <section class="hud-note" aria-label={`Note on ${player}`}>
          <p class="hud-note-error" role="alert">
            {noteFailureText("load", loaded.error)}
          </p>
        </section>
      );
    return (
      <section class="hud-note" aria-label={`Note on ${player}`}>
        <p class="hud-note-status" aria-busy="true">
          Loading note…
        </p>
      </section>
    );
  }

  const changed = note !== saved.note || tag !== saved.tag;
  const save = async () => {
    if (!changed || saving.busy) return;
    const answer = await saving.run({ note, tag: tag.trim() });
    if (answer === undefined) return;
    const stored = noteOf(answer);
    setSaved(stored);
    setNote(stored.note);
    setTag(stored.tag);
    setJustSaved(true);
  };
  const edit = (set: (value: string) => void) => (event: { currentTarget: { value: string } }) => {
    set(event.currentTarget.value);
    setJustSaved(false);
  };

  return (
    <section class="hud-note" aria-label={`Note on ${player}`}>
      <h3 class="hud-note-title">📝 Your note</h3>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <input
          class="hud-note-tag"
          type="text"
          aria-label={`Tag for ${player}`}
          placeholder="Tag (e.g. fish, reg)"
          maxLength={kTagChars}
          value={tag}
          onInput={edit(setTag)}
          onFocus={focus.onFocus}
          onBlur={focus.onBlur}
        />
        <textarea
          class="hud-note-text"
          rows={3}
          aria-label={`Note on ${player}`}
          placeholder={`Your note on ${player}…`}
          value={note}
          onInput={edit(setNote)}
          onFocus={focus.onFocus}
          onBlur={focus.onBlur}
        />
        <div class="hud-note-foot">
          <span class="hud-note-status" role="status">
            {saving.error ? "" : savedText(saved, justSaved && !changed, changed)}
          </span>
          <button type="submit" disabled={!changed || saving.busy}>
            {saving.busy ? "Saving…" : "Save"}
          </button>
        </div>
        {saving.error && (
          <p class="hud-note-error" role="alert">
            {noteFailureText("save", saving.error)}
          </p>
        )}
      </form>
    </section>
  );
}

// The rules of a player's note and tag in the overlay's detail panel: the note as the server
// answers it, the line that says whether the shown note is saved, and the texts of a failed
// load or save. Pure.
import { fieldsOf, textOf } from "./aiRead";

// The longest tag the server keeps.
export const kTagChars = 50;

// A player's note as GET and PUT /api/player/<name>/note answer it (texts empty when he has
// none; `updated_at` an ISO-8601 UTC time).
export interface PlayerNote {
  note: string;
  tag: string;
  updated_at: string;
}

// The note in the answer `body`; missing or mistyped keys are empty texts.
export function noteOf(body: unknown): PlayerNote {
  const answer = fieldsOf(body);
  return {
    note: textOf(answer.note),
    tag: textOf(answer.tag),
    updated_at: textOf(answer.updated_at),
  };
}

// Whether the shown fields are saved: "Unsaved changes" while they differ from `saved`,
// "✓ Saved" right after a save, else the day of the last save ("" for a player without a
// note).
export function savedText(saved: PlayerNote, justSaved: boolean, changed: boolean): string {
  if (changed) return "Unsaved changes";
  if (justSaved) return "✓ Saved";
  const day = saved.updated_at.slice(0, 10);
  return day ? `Saved ${day}` : "";
}

// What a failed load or save says: the server unreachable, its own error text, or its status.
export function noteFailureText(
  what: "load" | "save",
  failure: { status: number; detail: string | null },
): string {
  const lead = `Could not ${what} the note`;
  if (failure.status === 0) return `${lead} — engine not reachable.`;
  if (failure.detail) return `${lead}: ${failure.detail}`;
  return `${lead} (the server answered ${failure.status}).`;
}

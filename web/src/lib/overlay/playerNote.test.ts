import { describe, expect, it } from "vitest";
import { noteFailureText, noteOf, savedText, type PlayerNote } from "./playerNote";

const stored: PlayerNote = {
  note: "Folds to 3-bets",
  tag: "nit",
  updated_at: "2026-06-25T21:04:33+00:00",
};
const none: PlayerNote = { note: "", tag: "", updated_at: "" };

describe("player note", () => {
  it.each([
    ["a stored note", { player: "A", ...stored }, stored],
    ["no note yet", { player: "A", note: "", tag: "", updated_at: "" }, none],
    ["mistyped keys", { note: 3, tag: null }, none],
    ["no record", "oops", none],
  ] as [string, unknown, PlayerNote][])("reads %s", (_, body, want) => {
    expect(noteOf(body)).toEqual(want);
  });

  it.each([
    ["edited", stored, true, true, "Unsaved changes"],
    ["just saved", stored, true, false, "✓ Saved"],
    ["saved earlier", stored, false, false, "Saved 2026-06-25"],
    ["never saved", none, false, false, ""],
  ] as [string, PlayerNote, boolean, boolean, string][])(
    "says whether it is saved: %s",
    (_, saved, justSaved, changed, want) => {
      expect(savedText(saved, justSaved, changed)).toBe(want);
    },
  );

  it.each([
    ["load", 0, null, "Could not load the note — engine not reachable."],
    [
      "save",
      422,
      "tag is longer than 50 characters",
      "Could not save the note: tag is longer than 50 characters",
    ],
    ["save", 500, null, "Could not save the note (the server answered 500)."],
  ] as ["load" | "save", number, string | null, string][])(
    "a failed %s answered %s",
    (what, status, detail, want) => {
      expect(noteFailureText(what, { status, detail })).toBe(want);
    },
  );
});

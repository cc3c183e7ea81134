// @vitest-environment happy-dom
// The note section over a fetch of the test's own (every answer held until the test settles
// it) and a bridge that records its calls.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { holdFetch, kUnreachable, settleHeld, type HeldRequest } from "../frame/test_fakes";
import { NoteSection } from "./NoteSection";
import { RecordingBridge } from "./test_fakes";

let held: HeldRequest[] = [];
let scratch: HTMLElement;
let bridge: RecordingBridge;

beforeEach(() => {
  held = holdFetch();
  bridge = new RecordingBridge();
  scratch = document.createElement("div");
  document.body.appendChild(scratch);
});

afterEach(() => {
  render(null, scratch);
  scratch.remove();
});

const settle = (path: string, status: number, body: unknown) =>
  settleHeld(held, path, status, body, act);
const show = (player: string) =>
  act(() => render(<NoteSection player={player} bridge={bridge} />, scratch));
const tagField = () => scratch.querySelector<HTMLInputElement>("input.hud-note-tag")!;
const noteField = () => scratch.querySelector<HTMLTextAreaElement>("textarea.hud-note-text")!;
const saveButton = () => scratch.querySelector<HTMLButtonElement>("button[type=submit]")!;
const status = () => scratch.querySelector(".hud-note-status")?.textContent ?? "";
const type = (field: HTMLInputElement | HTMLTextAreaElement, value: string) =>
  act(() => {
    field.value = value;
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });

const kPath = "/api/player/Reg%2099/note";
const kEmpty = { player: "Reg 99", note: "", tag: "", updated_at: "" };

describe("the note", () => {
  test("is shown, edited and saved, and says so", async () => {
    show("Reg 99");
    await settle(kPath, 200, {
      player: "Reg 99",
      note: "3-bets light",
      tag: "reg",
      updated_at: "2026-06-20T10:00:00+00:00",
    });
    expect([tagField().value, noteField().value, status()]).toEqual([
      "reg",
      "3-bets light",
      "Saved 2026-06-20",
    ]);
    expect(saveButton().disabled).toBe(true);

    type(noteField(), "3-bets light, folds to 4-bets");
    type(tagField(), " LAG ");
    expect(status()).toBe("Unsaved changes");
    act(() => saveButton().click());
    expect(saveButton().textContent).toBe("Saving…");
    expect(held.map((h) => [h.path, h.init?.method])).toEqual([[kPath, "PUT"]]);
    expect(JSON.parse(String(held[0].init?.body))).toEqual({
      note: "3-bets light, folds to 4-bets",
      tag: "LAG",
    });
    await settle(kPath, 200, {
      player: "Reg 99",
      note: "3-bets light, folds to 4-bets",
      tag: "LAG",
      updated_at: "2026-06-25T21:04:33+00:00",
    });
    expect([tagField().value, status(), saveButton().disabled]).toEqual(["LAG", "✓ Saved", true]);
    type(noteField(), "changed again");
    expect(status()).toBe("Unsaved changes");
  });

  test.each([
    ["no server", 0, kUnreachable, "Could not save the note — engine not reachable."],
    ["a refusal", 422, { detail: "tag is too long" }, "Could not save the note: tag is too long"],
  ])("a failed save (%s) is said and the edit kept", async (_, code, body, want) => {
    show("Reg 99");
    await settle(kPath, 200, kEmpty);
    type(noteField(), "Never folds the river");
    act(() => saveButton().click());
    await settle(kPath, code, body);
    expect(scratch.querySelector('[role="alert"]')?.textContent).toBe(want);
    expect(noteField().value).toBe("Never folds the river");
    expect(saveButton().disabled).toBe(false);
  });

  test("a failed load is said", async () => {
    show("Reg 99");
    expect(scratch.querySelector('[aria-busy="true"]')).not.toBeNull();
    await settle(kPath, 0, kUnreachable);
    expect(scratch.querySelector('[role="alert"]')?.textContent).toBe(
      "Could not load the note — engine not reachable.",
    );
    expect(scratch.querySelector('[aria-busy="true"]')).toBeNull();
  });

  test("another player's note arriving late is not shown", async () => {
    show("Reg 99");
    show("Nit");
    await settle("/api/player/Nit/note", 200, { ...kEmpty, player: "Nit", note: "Only AA" });
    await settle(kPath, 200, { ...kEmpty, note: "3-bets light" });
    expect(noteField().value).toBe("Only AA");
  });

  test("the fields take the keyboard from the app only while focused", async () => {
    show("Reg 99");
    await settle(kPath, 200, kEmpty);
    act(() => tagField().focus());
    act(() => noteField().focus());
    act(() => noteField().blur());
    expect(bridge.calls).toEqual([
      ["setOverlayAcceptsFocus", true],
      ["setOverlayAcceptsFocus", false],
      ["setOverlayAcceptsFocus", true],
      ["setOverlayAcceptsFocus", false],
    ]);
  });
});

// @vitest-environment happy-dom
// The AI section over a fetch of the test's own (every answer held until the test settles it)
// and a bridge that records its calls, with the page's real local storage.
import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { holdFetch, kUnreachable, settleHeld, type HeldRequest } from "../frame/test_fakes";
import { kChatsKey, kReadsKey } from "../lib/overlay/aiRead";
import { AiSection } from "./AiSection";
import { RecordingBridge } from "./test_fakes";

let held: HeldRequest[] = [];
let scratch: HTMLElement;
let bridge: RecordingBridge;

beforeEach(() => {
  held = holdFetch();
  localStorage.clear();
  bridge = new RecordingBridge();
  scratch = document.createElement("div");
  document.body.appendChild(scratch);
});

afterEach(() => {
  render(null, scratch);
  scratch.remove();
});

const flush = () => act(async () => await new Promise((done) => setTimeout(done, 0)));

const settle = (path: string, status: number, body: unknown) =>
  settleHeld(held, path, status, body, act);

function show(player: string, autoRead = false) {
  act(() => render(<AiSection player={player} autoRead={autoRead} bridge={bridge} />, scratch));
}

const text = () => scratch.textContent ?? "";
const button = (name: string) =>
  [...scratch.querySelectorAll("button")].find((b) => b.textContent === name) ?? null;
const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? "null") as unknown;

describe("the AI read", () => {
  test("a read is asked for, shown, stored, and shown without a request next time", async () => {
    show("Fish 7/A");
    expect(held).toEqual([]);
    act(() => button("✨ AI read")!.click());
    expect(text()).toContain("✨ Reading Fish 7/A's game…");
    expect(scratch.querySelector('[aria-busy="true"]')).not.toBeNull();
    await settle("/api/player/Fish%207%2FA/summary", 200, {
      summary: "Calls far too wide preflop.",
      ai_error: "",
    });
    expect(text()).toContain("✨ Calls far too wide preflop.");
    expect(scratch.querySelector('[aria-busy="true"]')).toBeNull();
    expect(button("✨ AI read")).toBeNull();
    expect(stored(kReadsKey)).toEqual({ "Fish 7/A": "Calls far too wide preflop." });

    act(() => render(null, scratch));
    show("Fish 7/A", true);
    expect(text()).toContain("✨ Calls far too wide preflop.");
    expect(held).toEqual([]);
  });

  test("an answer arriving after the panel moved to another player is dropped", async () => {
    show("Alpha", true);
    show("Beta");
    await settle("/api/player/Alpha/summary", 200, { summary: "Alpha is a nit.", ai_error: "" });
    expect(text()).not.toContain("Alpha is a nit.");
    expect(button("✨ AI read")).not.toBeNull();
    expect(localStorage.getItem(kReadsKey)).toBeNull();
  });

  test.each([
    [
      "too few hands",
      200,
      { summary: "", ai_error: "too_few_hands" },
      "Not enough hands on this player (need 20+).",
    ],
    [
      "no AI key, named by the server",
      200,
      {
        summary: "",
        ai_error: "no_api_key",
        reason: "No AI read of this player: no XAI_API_KEY is set. Add it to ~/.feltwise/.env.",
      },
      "No AI read of this player: no XAI_API_KEY is set. Add it to ~/.feltwise/.env.",
    ],
    [
      "the AI service failing",
      200,
      { summary: "", ai_error: "llm_failed" },
      "The AI service is unavailable. Try again in a moment.",
    ],
    ["an error answer", 500, "<html>", "Read failed — try again in a moment."],
    ["no server", 0, kUnreachable, "Engine not reachable."],
  ])("%s: said, nothing stored, and the read offered again", async (_, status, body, want) => {
    show("Gamma", true);
    await settle("/api/player/Gamma/summary", status, body);
    expect(text()).toContain(want);
    expect(button("✨ AI read")).not.toBeNull();
    expect(scratch.querySelector(".hud-chat")).toBeNull();
    expect(localStorage.getItem(kReadsKey)).toBeNull();
  });
});

describe("the chat", () => {
  beforeEach(() => {
    localStorage.setItem(kReadsKey, JSON.stringify({ Delta: "Overfolds to c-bets." }));
    localStorage.setItem(
      kChatsKey,
      JSON.stringify({ Delta: [{ role: "user", content: "Does he bluff?" }] }),
    );
  });
  const input = () => scratch.querySelector("textarea")!;
  const type = (value: string) =>
    act(() => {
      input().value = value;
      input().dispatchEvent(new Event("input", { bubbles: true }));
    });
  const enter = (shiftKey = false) =>
    act(() => {
      input().dispatchEvent(
        new KeyboardEvent("keydown", { key: "Enter", shiftKey, bubbles: true }),
      );
    });

  test("the input takes the keyboard from the app only while focused", async () => {
    show("Delta");
    expect(input().placeholder).toBe("Ask about Delta…");
    act(() => input().focus());
    act(() => input().blur());
    await flush();
    expect(bridge.calls).toEqual([
      ["setOverlayAcceptsFocus", true],
      ["setOverlayAcceptsFocus", false],
    ]);
  });

  test("the panel closing while typing gives the keyboard back", async () => {
    show("Delta");
    act(() => input().focus());
    act(() => render(null, scratch));
    await flush();
    expect(bridge.calls.at(-1)).toEqual(["setOverlayAcceptsFocus", false]);
  });

  test("Enter sends the question with the earlier messages and keeps the answer", async () => {
    show("Delta");
    const send = () => button("Send") ?? button("…");
    expect(send()!.disabled).toBe(true);
    type("  ");
    expect(send()!.disabled).toBe(true);
    type("What about the river?");
    enter(true);
    expect(held).toEqual([]);
    enter();
    expect(button("…")!.disabled).toBe(true);
    expect(held).toHaveLength(1);
    expect(held[0].path).toBe("/api/player/Delta/chat");
    expect(JSON.parse(String(held[0].init?.body))).toEqual({
      message: "What about the river?",
      history: [{ role: "user", content: "Does he bluff?" }],
    });
    await settle("/api/player/Delta/chat", 200, { answer: "He gives up on most rivers." });
    const turns = [...scratch.querySelectorAll(".hud-chat-turn")].map((li) => [
      li.className,
      li.textContent,
    ]);
    expect(turns).toEqual([
      ["hud-chat-turn hud-chat-user", "Does he bluff?"],
      ["hud-chat-turn hud-chat-user", "What about the river?"],
      ["hud-chat-turn hud-chat-assistant", "He gives up on most rivers."],
    ]);
    expect(stored(kChatsKey)).toEqual({
      Delta: [
        { role: "user", content: "Does he bluff?" },
        { role: "user", content: "What about the river?" },
        { role: "assistant", content: "He gives up on most rivers." },
      ],
    });
    expect(button("Send")).not.toBeNull();
  });

  test.each([
    ["no answer", 200, { answer: "", ai_error: "llm_failed" }, "⚠️ AI unavailable. Try again."],
    ["no server", 0, kUnreachable, "⚠️ Could not reach server."],
  ])("%s: the conversation gets the failure as its answer", async (_, status, body, want) => {
    show("Delta");
    type("Is he on tilt?");
    enter();
    await settle("/api/player/Delta/chat", status, body);
    expect(scratch.querySelector(".hud-chat-assistant")?.textContent).toBe(want);
  });
});

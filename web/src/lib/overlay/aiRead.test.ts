import { describe, expect, it } from "vitest";
import { MemoryStore } from "../../frame/test_fakes";
import {
  appendTurn,
  chatAnswerText,
  chatBody,
  kChatsKey,
  kChatUnavailable,
  kNoKeyFallback,
  kReadFailed,
  kReadsKey,
  kServiceUnavailable,
  kTooFewHands,
  loadChats,
  loadReads,
  readOutcome,
  storeRead,
  type ChatTurn,
  type ReadOutcome,
} from "./aiRead";

const kNoKeyReason =
  "No AI read of this player: no ZAI_API_KEY is set for the model glm-4.6. Add the line " +
  "ZAI_API_KEY=your-key to ~/.feltwise/.env or set ZAI_API_KEY in the environment.";

describe("readOutcome", () => {
  it.each([
    [
      "a read",
      { summary: "Loose passive fish.", ai_error: "" },
      true,
      { read: "Loose passive fish." },
    ],
    ["a cached read", { summary: " Nit. ", cached: true }, true, { read: "Nit." }],
    ["too few hands", { summary: "", ai_error: "too_few_hands" }, true, { message: kTooFewHands }],
    [
      "the AI service failed",
      { summary: "", ai_error: "llm_failed", reason: "x" },
      true,
      { message: kServiceUnavailable },
    ],
    [
      "no key, the server naming it",
      { summary: "", ai_error: "no_api_key", reason: kNoKeyReason },
      true,
      { message: kNoKeyReason },
    ],
    [
      "no key, without a reason",
      { summary: "", ai_error: "no_api_key" },
      true,
      { message: kNoKeyFallback },
    ],
    ["an empty answer", { summary: "" }, true, { message: kReadFailed }],
    ["an answer that is no record", "oops", true, { message: kReadFailed }],
    [
      "an error answer with a summary is shown, not kept",
      { summary: "Server says no." },
      false,
      { message: "Server says no." },
    ],
    ["an error answer without a body", null, false, { message: kReadFailed }],
    ["an unknown error", { summary: "", ai_error: "quota" }, true, { message: kReadFailed }],
  ] as [string, unknown, boolean, ReadOutcome][])("%s", (_, body, ok, want) => {
    expect(readOutcome(body, ok)).toEqual(want);
  });
});

describe("chat", () => {
  it.each([
    ["an answer", { answer: "He folds to 3-bets." }, "He folds to 3-bets."],
    ["an empty answer", { answer: "", ai_error: "llm_failed" }, kChatUnavailable],
    ["a blank answer", { answer: "  " }, kChatUnavailable],
    ["no answer key", { error: "too_few_hands" }, kChatUnavailable],
    ["an answer that is no text", { answer: 3 }, kChatUnavailable],
    ["no record", null, kChatUnavailable],
  ] as [string, unknown, string][])("the answer text of %s", (_, body, want) => {
    expect(chatAnswerText(body)).toBe(want);
  });

  it("sends the earlier messages in order with only their role and content", () => {
    const earlier = [
      { role: "user", content: "Does he bluff?" },
      { role: "assistant", content: "Rarely.", extra: 1 },
    ] as ChatTurn[];
    expect(chatBody("And on the river?", earlier)).toEqual({
      message: "And on the river?",
      history: [
        { role: "user", content: "Does he bluff?" },
        { role: "assistant", content: "Rarely." },
      ],
    });
    expect(chatBody("First?", [])).toEqual({ message: "First?", history: [] });
  });
});

describe("storage", () => {
  it.each([
    ["nothing stored", null, {}],
    ["unreadable JSON", "{not json", {}],
    ["a list", "[1,2]", {}],
    ["null", "null", {}],
    ["texts and others", '{"A":"Nit.","B":3,"C":""}', { A: "Nit." }],
  ] as [string, string | null, Record<string, string>][])("reads with %s", (_, stored, want) => {
    const storage = new MemoryStore();
    if (stored !== null) storage.setItem(kReadsKey, stored);
    expect(loadReads(storage)).toEqual(want);
  });

  it.each([
    ["nothing stored", null, {}],
    ["unreadable JSON", "}", {}],
    [
      "messages and others",
      JSON.stringify({
        A: [
          { role: "user", content: "Hi" },
          { role: "coach", content: "x" },
          { role: "assistant" },
          null,
          { role: "assistant", content: "Hello" },
        ],
        B: "no list",
      }),
      {
        A: [
          { role: "user", content: "Hi" },
          { role: "assistant", content: "Hello" },
        ],
      },
    ],
  ] as [string, string | null, Record<string, ChatTurn[]>][])(
    "conversations with %s",
    (_, stored, want) => {
      const storage = new MemoryStore();
      if (stored !== null) storage.setItem(kChatsKey, stored);
      expect(loadChats(storage)).toEqual(want);
    },
  );

  it("keeps each player's read and conversation beside the others'", () => {
    const storage = new MemoryStore();
    storage.setItem(kReadsKey, "{broken");
    storeRead(storage, "A", "Nit.");
    storeRead(storage, "B", "Maniac.");
    storeRead(storage, "A", "Nit, but 3-bets light.");
    expect(JSON.parse(storage.getItem(kReadsKey)!)).toEqual({
      A: "Nit, but 3-bets light.",
      B: "Maniac.",
    });

    storage.setItem(kChatsKey, "[]");
    appendTurn(storage, "A", { role: "user", content: "Bluffs?" });
    appendTurn(storage, "B", { role: "user", content: "Calls?" });
    expect(appendTurn(storage, "A", { role: "assistant", content: "Rarely." })).toEqual([
      { role: "user", content: "Bluffs?" },
      { role: "assistant", content: "Rarely." },
    ]);
    expect(loadChats(storage).B).toEqual([{ role: "user", content: "Calls?" }]);
  });

  it("a refused storage keeps the old value and does not throw", () => {
    const storage = new MemoryStore();
    storeRead(storage, "A", "Nit.");
    storage.setItem = () => {
      throw new Error("QuotaExceededError");
    };
    expect(() => storeRead(storage, "A", "Fish.")).not.toThrow();
    expect(appendTurn(storage, "A", { role: "user", content: "Hi" })).toHaveLength(1);
    expect(loadReads(storage)).toEqual({ A: "Nit." });
    expect(loadChats(storage)).toEqual({});
  });
});

// The rules of the overlay's AI read of a player and the chat about him: the texts a read
// ends in, the chat's answer texts and the history sent with a question, and the two
// local-storage keys that keep reads and conversations per player (unreadable JSON counts as
// nothing stored; a full or refused storage keeps the old value). Pure apart from the storage
// handed in.

export const kReadsKey = "hud-player-reads";
export const kChatsKey = "hud-player-chats";

export const kReadButton = "✨ AI read";
export const kTooFewHands = "Not enough hands on this player (need 20+).";
export const kServiceUnavailable = "The AI service is unavailable. Try again in a moment.";
export const kReadFailed = "Read failed — try again in a moment.";
export const kEngineUnreachable = "Engine not reachable.";
// Shown for a missing key when the server does not say which key is missing.
export const kNoKeyFallback =
  "No AI key is set. Add ZAI_API_KEY, ANTHROPIC_API_KEY or XAI_API_KEY to ~/.feltwise/.env, " +
  "then try again.";
export const kChatUnavailable = "⚠️ AI unavailable. Try again.";
export const kChatUnreachable = "⚠️ Could not reach server.";

// The line shown while `player`'s read is written.
export function readingText(player: string): string {
  return `✨ Reading ${player}'s game…`;
}

// The chat input's placeholder for `player`.
export function askPlaceholder(player: string): string {
  return `Ask about ${player}…`;
}

// How a read ended: a read to show and keep, or a message to show instead.
export type ReadOutcome = { read: string } | { message: string };

// A text field of an answer: the text, or "" for anything else.
export const textOf = (value: unknown): string => (typeof value === "string" ? value : "");

// The keys of an answer that is a JSON object; none for anything else.
export const fieldsOf = (body: unknown): Record<string, unknown> =>
  body !== null && typeof body === "object" ? (body as Record<string, unknown>) : {};

// The outcome of the summary endpoint's answer `body` (`ok`: it came with a 2xx status; an
// error answer's body may be null). A non-empty `summary` of an OK answer is the read;
// otherwise `ai_error` decides, the server's `reason` naming the missing key and where it
// goes when no key is set.
export function readOutcome(body: unknown, ok: boolean): ReadOutcome {
  const answer = fieldsOf(body);
  const summary = textOf(answer.summary).trim();
  if (ok && summary) return { read: summary };
  switch (answer.ai_error) {
    case "too_few_hands":
      return { message: kTooFewHands };
    case "llm_failed":
      return { message: kServiceUnavailable };
    case "no_api_key":
      return { message: textOf(answer.reason).trim() || kNoKeyFallback };
  }
  return { message: summary || kReadFailed };
}

// The text shown for a read.
export function readText(read: string): string {
  return `✨ ${read}`;
}

// One message of a conversation about a player, as stored and as sent in `history`.
export interface ChatTurn {
  role: "user" | "assistant";
  content: string;
}

// The chat's answer text for the chat endpoint's answer `body`.
export function chatAnswerText(body: unknown): string {
  const answer = fieldsOf(body);
  return textOf(answer.answer).trim() ? textOf(answer.answer) : kChatUnavailable;
}

// The body of a chat request: the question and the earlier messages of the conversation, in
// order, with only their role and content.
export function chatBody(
  message: string,
  earlier: readonly ChatTurn[],
): { message: string; history: ChatTurn[] } {
  return { message, history: earlier.map(({ role, content }) => ({ role, content })) };
}

type StringStore = Pick<Storage, "getItem" | "setItem">;

// The JSON object stored under `key`, or {} when nothing readable is.
function storedObject(storage: StringStore, key: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(storage.getItem(key) ?? "{}");
    return value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

function store(storage: StringStore, key: string, value: unknown): void {
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    // Shown anyway; only not kept.
  }
}

// The stored reads: player name → text of his last read (entries that are no text are passed
// over).
export function loadReads(storage: StringStore): Record<string, string> {
  const reads: Record<string, string> = {};
  for (const [player, text] of Object.entries(storedObject(storage, kReadsKey)))
    if (typeof text === "string" && text) reads[player] = text;
  return reads;
}

// Keeps `read` as `player`'s last read.
export function storeRead(storage: StringStore, player: string, read: string): void {
  store(storage, kReadsKey, { ...loadReads(storage), [player]: read });
}

const isTurn = (turn: unknown): turn is ChatTurn =>
  turn !== null &&
  typeof turn === "object" &&
  ((turn as ChatTurn).role === "user" || (turn as ChatTurn).role === "assistant") &&
  typeof (turn as ChatTurn).content === "string";

// The stored conversations: player name → his messages, oldest first (entries that are no
// list, and messages that are no message, are passed over).
export function loadChats(storage: StringStore): Record<string, ChatTurn[]> {
  const chats: Record<string, ChatTurn[]> = {};
  for (const [player, turns] of Object.entries(storedObject(storage, kChatsKey)))
    if (Array.isArray(turns)) chats[player] = turns.filter(isTurn);
  return chats;
}

// Appends `turn` to `player`'s stored conversation and answers the conversation as stored.
export function appendTurn(storage: StringStore, player: string, turn: ChatTurn): ChatTurn[] {
  const chats = loadChats(storage);
  const turns = [...(chats[player] ?? []), turn];
  store(storage, kChatsKey, { ...chats, [player]: turns });
  return turns;
}

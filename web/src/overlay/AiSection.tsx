// The AI section of the overlay's detail panel: a player's AI read (GET
// /api/player/<name>/summary) and, under a successful read, the chat about him (POST
// /api/player/<name>/chat). Reads and conversations are kept per player in local storage
// (lib/overlay/aiRead), so a stored read shows at once without a request. Everything below
// the outer component is keyed by the player: when the panel moves to another player, the
// old player's section goes away and an answer still on its way for him is dropped. Page
// thread only.
import { useEffect, useRef, useState } from "preact/hooks";
import { ApiError, postJson, request, useAction } from "../frame/api";
import type { OverlayBridge } from "../lib/bridge";
import {
  appendTurn,
  askPlaceholder,
  chatAnswerText,
  chatBody,
  kChatUnreachable,
  kEngineUnreachable,
  kReadButton,
  loadChats,
  loadReads,
  readOutcome,
  readText,
  readingText,
  storeRead,
  type ChatTurn,
  type ReadOutcome,
} from "../lib/overlay/aiRead";
import { useOverlayFocus } from "./useOverlayFocus";
import "../styles/overlay-ai.css";

interface Props {
  player: string;
  autoRead: boolean; // start a read at once (the panel was opened by the box's "✨")
  bridge: OverlayBridge;
}

const playerPath = (player: string, what: string) =>
  `/api/player/${encodeURIComponent(player)}/${what}`;

// How `player`'s read ends; never rejects.
async function readPlayer(player: string): Promise<ReadOutcome> {
  try {
    return readOutcome(await request(playerPath(player, "summary")), true);
  } catch (error: unknown) {
    if (error instanceof ApiError && !error.unreachable) return readOutcome(error.body, false);
    return { message: kEngineUnreachable };
  }
}

// The answer to `message` about `player` after the `earlier` messages, kept in his stored
// conversation (also when the section is gone by then) and answered; never rejects.
async function askAbout(player: string, message: string, earlier: ChatTurn[]): Promise<string> {
  let answer: string;
  try {
    answer = chatAnswerText(await postJson(playerPath(player, "chat"), chatBody(message, earlier)));
  } catch {
    answer = kChatUnreachable;
  }
  appendTurn(window.localStorage, player, { role: "assistant", content: answer });
  return answer;
}

export function AiSection({ player, autoRead, bridge }: Props) {
  return <PlayerAi key={player} player={player} autoRead={autoRead} bridge={bridge} />;
}

type ReadState = { kind: "idle" } | { kind: "loading" } | ({ kind: "done" } & ReadOutcome);

function PlayerAi({ player, autoRead, bridge }: Props) {
  const [state, setState] = useState<ReadState>(() => {
    const stored = loadReads(window.localStorage)[player];
    return stored ? { kind: "done", read: stored } : { kind: "idle" };
  });
  const reading = useAction(readPlayer);

  const start = async () => {
    setState({ kind: "loading" });
    const outcome = await reading.run(player);
    if (outcome === undefined) return;
    if ("read" in outcome) storeRead(window.localStorage, player, outcome.read);
    setState({ kind: "done", ...outcome });
  };

  // Opened by "✨": read at once, unless a read is shown already.
  useEffect(() => {
    if (autoRead && state.kind === "idle") void start();
  }, [autoRead]);

  return (
    <section class="hud-ai" aria-label={`AI read of ${player}`}>
      {state.kind === "loading" && (
        <p class="hud-ai-loading" aria-busy="true">
          {readingText(player)}
        </p>
      )}
      {state.kind === "done" && "read" in state && (
        <>
          <p class="hud-ai-read">{readText(state.read)}</p>
          <PlayerChat player={player} bridge={bridge} />
        </>
      )}
      {state.kind === "done" && "message" in state && (
        <p class="hud-ai-message" role="status">
          {state.message}
        </p>
      )}
      {(state.kind === "idle" || (state.kind === "done" && "message" in state)) && (
        <button type="button" class="hud-ai-button" onClick={() => void start()}>
          {kReadButton}
        </button>
      )}
    </section>
  );
}

function PlayerChat({ player, bridge }: { player: string; bridge: OverlayBridge }) {
  const [turns, setTurns] = useState<ChatTurn[]>(
    () => loadChats(window.localStorage)[player] ?? [],
  );
  const [draft, setDraft] = useState("");
  const sending = useAction(askAbout);
  const focus = useOverlayFocus(bridge);

  const send = async () => {
    const message = draft.trim();
    if (!message || sending.busy) return;
    const earlier = loadChats(window.localStorage)[player] ?? [];
    setTurns(appendTurn(window.localStorage, player, { role: "user", content: message }));
    setDraft("");
    const answer = await sending.run(player, message, earlier);
    if (answer !== undefined) setTurns(loadChats(window.localStorage)[player] ?? []);
  };

  // The newest message stays in view.
  const log = useRef<HTMLOListElement>(null);
  useEffect(() => {
    log.current?.scrollTo?.({ top: log.current.scrollHeight });
  }, [turns]);

  return (
    <div class="hud-chat">
      {turns.length > 0 && (
        <ol class="hud-chat-log" aria-live="polite" ref={log}>
          {turns.map((turn) => (
            <li class={`hud-chat-turn hud-chat-${turn.role}`}>{turn.content}</li>
          ))}
        </ol>
      )}
      <form
        class="hud-chat-ask"
        onSubmit={(event) => {
          event.preventDefault();
          void send();
        }}
      >
        <textarea
          class="hud-chat-input"
          rows={1}
          aria-label={`Question about ${player}`}
          placeholder={askPlaceholder(player)}
          value={draft}
          onInput={(event) => setDraft(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.shiftKey) {
              event.preventDefault();
              void send();
            }
          }}
          onFocus={focus.onFocus}
          onBlur={focus.onBlur}
        />
        <button type="submit" disabled={sending.busy || draft.trim() === ""}>
          {sending.busy ? "…" : "Send"}
        </button>
      </form>
    </div>
  );
}

// "💬 Ask the Coach": the chat with the AI coach (POST /api/coach), kept in local storage (the
// last 50 messages). Suggestions while the chat is empty; hand numbers in the texts are links
// that open the hand replayer when the hand exists (one lookup at a time).
import { useEffect, useRef, useState } from "preact/hooks";
import { postJson, request, useAction } from "../frame/api";
import {
  chatHistory,
  handLinks,
  kCoachUnavailable,
  kNoAnswer,
  loadChat,
  saveChat,
  suggestions,
  type ChatMessage,
  type LeakOfTheWeek,
} from "../lib/coach";
import { Replayer } from "../widgets/Replayer";

// The coach's answer to `question` after `history`: "No answer." when it is empty and
// "Coach unavailable right now." when the request fails.
async function askCoach(question: string, history: ChatMessage[]): Promise<string> {
  try {
    const body = await postJson<{ answer?: string }>("/api/coach", {
      question,
      history: chatHistory(history),
    });
    return body.answer || kNoAnswer;
  } catch {
    return kCoachUnavailable;
  }
}

function MessageText({ text, onHand }: { text: string; onHand: (id: string) => void }) {
  return (
    <p class="chat-text">
      {handLinks(text).map((part) =>
        part.kind === "text" ? (
          part.text
        ) : (
          <button type="button" class="hand-link" onClick={() => onHand(part.id)}>
            #{part.id}
          </button>
        ),
      )}
    </p>
  );
}

export function CoachChat({ leak }: { leak: LeakOfTheWeek | null }) {
  const [messages, setMessages] = useState<ChatMessage[]>(() => loadChat(window.localStorage));
  const current = useRef(messages);
  const [draft, setDraft] = useState("");
  const [replay, setReplay] = useState<string | null>(null);
  const asking = useAction(askCoach);
  const lookup = useAction((id: string) => request(`/api/hand/${encodeURIComponent(id)}`));

  const change = (next: ChatMessage[]) => {
    current.current = next;
    setMessages(next);
    saveChat(window.localStorage, next);
  };

  const ask = async (text: string) => {
    const question = text.trim();
    if (!question || asking.busy) return;
    const before = current.current;
    change([...before, { role: "user", text: question }]);
    setDraft("");
    const answer = await asking.run(question, before);
    if (answer !== undefined) change([...current.current, { role: "coach", text: answer }]);
  };

  // Set while a hand is looked up: clicks meanwhile do nothing.
  const looking = useRef(false);
  const openHand = async (id: string) => {
    if (looking.current) return;
    looking.current = true;
    const hand = await lookup.run(id);
    looking.current = false;
    if (hand !== undefined) setReplay(id);
  };

  // The newest message stays in view.
  const log = useRef<HTMLOListElement>(null);
  useEffect(() => {
    log.current?.scrollTo({ top: log.current.scrollHeight });
  }, [messages, asking.busy]);

  const blank = draft.trim() === "";
  return (
    <section class="panel coach-chat" aria-labelledby="chat-title">
      <div class="panel-head">
        <h2 class="panel-title" id="chat-title">
          💬 Ask the Coach
        </h2>
        {messages.length > 0 && (
          <button type="button" class="chip" onClick={() => change([])}>
            Clear chat
          </button>
        )}
      </div>
      {messages.length === 0 ? (
        <div class="chat-suggestions">
          <p class="muted">Ask anything about your game — grounded in your real hands.</p>
          {suggestions(leak).map((question) => (
            <button
              type="button"
              class="suggestion"
              disabled={asking.busy}
              onClick={() => void ask(question)}
            >
              {question}
            </button>
          ))}
        </div>
      ) : (
        <ol class="chat-log" aria-live="polite" ref={log}>
          {messages.map((message) => (
            <li class={`chat-message chat-${message.role}`} data-testid="chat-message">
              <span class="chat-who">{message.role === "coach" ? "🪲 Coach" : "You"}</span>
              <MessageText text={message.text} onHand={(id) => void openHand(id)} />
            </li>
          ))}
          {asking.busy && (
            <li class="chat-message chat-coach">
              <span class="chat-who">🪲 Coach</span>
              <div class="ob-typing" aria-label="The coach is typing">
                <span />
                <span />
                <span />
              </div>
            </li>
          )}
        </ol>
      )}
      <form
        class="chat-ask"
        onSubmit={(event) => {
          event.preventDefault();
          void ask(draft);
        }}
      >
        <textarea
          class="chat-input"
          rows={1}
          aria-label="Question for the coach"
          placeholder="Ask the coach… (e.g. how is my BB defence?)"
          value={draft}
          disabled={asking.busy}
          onInput={(event) => setDraft(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.shiftKey) {
              event.preventDefault();
              void ask(draft);
            }
          }}
        />
        <button type="submit" class="primary" disabled={asking.busy || blank}>
          Ask
        </button>
      </form>
      {replay !== null && <Replayer handId={replay} onClose={() => setReplay(null)} />}
    </section>
  );
}

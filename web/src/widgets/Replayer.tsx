// The hand replayer: a dialog that steps through a hand (GET /api/hand/<id>) street by street
// and action by action, with "← Prev" and "Next →" and the arrow keys; Escape closes it. Each
// step shows the pot, every seat's stack behind, folded seats dimmed, the hero's cards and, at
// the end, every shown hand face up. Amounts are shown in the hand's own currency.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { useApi } from "../frame/api";
import { replayerCardColour } from "../lib/cards";
import {
  boardPlaces,
  buildSteps,
  kEmptyPlace,
  replayerKey,
  seatName,
  stepCounter,
  type ReplayHand,
} from "../lib/replayer";
import { Dialog } from "./Dialog";
import { Money } from "./Money";

interface Props {
  handId: string;
  onClose: () => void;
}

export function Replayer({ handId, onClose }: Props) {
  const { data: hand, error: failure } = useApi<ReplayHand>(
    "/api/hand/" + encodeURIComponent(handId),
  );
  const error = failure?.message ?? null;
  const [index, setIndex] = useState(0);
  const steps = useMemo(() => (hand ? buildSteps(hand) : []), [hand]);
  // The step the next key press starts from, ahead of the render it causes.
  const at = useRef(0);
  const go = (next: number) => {
    at.current = next;
    setIndex(next);
  };

  // On the document, so the keys work wherever the focus is (also after a button at an end
  // turned disabled and dropped it).
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const outcome = replayerKey(event.key, at.current, steps.length);
      if (outcome.kind === "none") return;
      event.preventDefault();
      if (outcome.kind === "move") go(outcome.index);
      else onClose();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [steps.length, onClose]);

  const step = steps[index];
  return (
    <Dialog title={`Hand #${handId}`} onClose={onClose} wide>
      {error !== null && <p class="state-error">⚠ {error}</p>}
      {error === null && (!hand || !step) && <p class="state-text">Loading…</p>}
      {hand && step && (
        <div class="replayer">
          <div class="replay-board" aria-label="Board">
            {boardPlaces(step.board).map((card) => (
              <span
                class="replay-place"
                style={card === kEmptyPlace ? undefined : { color: replayerCardColour(card) }}
              >
                {card}
              </span>
            ))}
          </div>
          <div class="replay-pot" data-testid="replay-pot">
            Pot <Money cents={step.pot_cents} currency={hand.currency} />
          </div>
          <div class="replay-seats">
            {hand.seats.map((seat) => {
              const classes = ["replay-seat"];
              if (seat.player === hand.hero) classes.push("hero");
              if (seat.player === step.actor) classes.push("acting");
              if (step.folded.includes(seat.player)) classes.push("folded");
              const cards = step.face_up[seat.player];
              return (
                <div class={classes.join(" ")} data-testid="replay-seat" data-player={seat.player}>
                  <div class="replay-name">{seatName(seat, hand.button_seat)}</div>
                  <div class="muted" data-testid="replay-stack">
                    <Money
                      cents={step.stacks_cents[seat.player] ?? seat.stack_cents}
                      currency={hand.currency}
                    />
                  </div>
                  {cards && (
                    <div class="replay-hole" data-testid="replay-hole">
                      {cards.map((card) => (
                        <span style={{ color: replayerCardColour(card) }}>{card}</span>
                      ))}
                    </div>
                  )}
                </div>
              );
            })}
          </div>
          <div class="replay-line" data-testid="replay-line" aria-live="polite">
            <div>{step.line}</div>
            {step.winners.map((line) => (
              <div class="positive">{line}</div>
            ))}
          </div>
          <div class="replay-controls">
            <button type="button" disabled={index === 0} onClick={() => go(index - 1)}>
              ← Prev
            </button>
            <span class="num" data-testid="replay-counter">
              {stepCounter(index, steps.length)}
            </span>
            <button
              type="button"
              disabled={index >= steps.length - 1}
              onClick={() => go(index + 1)}
            >
              Next →
            </button>
          </div>
          <p class="muted replay-hint">Use ← → arrow keys to step · Esc to close</p>
        </div>
      )}
    </Dialog>
  );
}

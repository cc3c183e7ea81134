// The share dialog: a 1200 × 675 PNG card of a session (grade, net, variance, the result curve
// over its hands) drawn on a canvas and shown as a preview, with "📋 Copy image" (to the
// clipboard, or a download where the browser cannot copy images) and "⬇ Download PNG". The
// curve comes from the session's hands (the newest session unless `sessionIndex` is given);
// when they cannot be loaded the card is drawn without a curve.
import { useEffect, useRef, useState } from "preact/hooks";
import { request, useAsync } from "../frame/api";
import type { ReportCard } from "../lib/coach";
import { cardFileName } from "../lib/shareCard";
import { Dialog } from "./Dialog";
import { drawShareCard } from "./shareCanvas";

interface Props {
  card: ReportCard;
  sessionIndex?: number;
  onClose: () => void;
}

const kCopiedMs = 3000;

// The session's net big blinds per hand, in order.
async function loadCurve(sessionIndex: number | undefined): Promise<number[]> {
  let index = sessionIndex;
  if (index === undefined) {
    const sessions = await request<{ index: number }[]>("/api/sessions");
    const last = sessions[sessions.length - 1];
    if (!last) return [];
    index = last.index;
  }
  const hands = await request<{ net_bb: number }[]>(`/api/sessions/${index}/hands`);
  return hands.map((hand) => hand.net_bb);
}

function download(url: string, name: string): void {
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
}

export function ShareDialog({ card, sessionIndex, onClose }: Props) {
  const curve = useAsync<number[]>(`curve:${sessionIndex ?? "latest"}`, () =>
    loadCurve(sessionIndex),
  );
  const settled = curve.data !== null || curve.error !== null;
  const [image, setImage] = useState<{ url: string; canvas: HTMLCanvasElement } | null>(null);
  const [failed, setFailed] = useState(false);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    if (!settled) return;
    try {
      const canvas = drawShareCard({
        grade: card.grade || null,
        graded: card.graded,
        netCents: card.net_cents,
        currency: card.currency,
        varianceLabel: card.variance_label,
        skillScore: card.graded ? card.skill_score : null,
        hands: card.hands,
        bbPer100: card.bb_per_100,
        summary: card.summary,
        curve: curve.data,
        today: new Date(),
      });
      setImage({ url: canvas.toDataURL("image/png"), canvas });
    } catch {
      setFailed(true);
    }
  }, [settled, card]);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const save = () => image && download(image.url, cardFileName(new Date()));
  const copy = async () => {
    if (!image) return;
    try {
      const blob = await new Promise<Blob>((done, fail) =>
        image.canvas.toBlob((b) => (b ? done(b) : fail(new Error("no image"))), "image/png"),
      );
      await navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]);
      setCopied(true);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopied(false), kCopiedMs);
    } catch {
      // No clipboard for images here (or it was refused): save the file instead.
      save();
    }
  };

  return (
    <Dialog title="📤 Share your session" onClose={onClose} wide>
      <div class="share">
        <div class="share-preview">
          {failed ? (
            <p class="state-error">Couldn't render the card. Try again.</p>
          ) : image ? (
            <img src={image.url} width={1200} height={675} alt="Session card" />
          ) : (
            <p class="muted">Generating…</p>
          )}
        </div>
        <div class="share-actions">
          <button type="button" class="primary" disabled={!image} onClick={copy}>
            📋 Copy image
          </button>
          <button type="button" disabled={!image} onClick={save}>
            ⬇ Download PNG
          </button>
          {copied && (
            <span class="positive" role="status">
              Copied — paste it anywhere!
            </span>
          )}
        </div>
        <p class="muted share-hint">1200 × 675 px — optimised for Twitter, Discord, and Reddit</p>
      </div>
    </Dialog>
  );
}

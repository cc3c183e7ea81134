// Stat labels that explain themselves: a label mapped to a glossary entry is marked as
// explained, and hovering or focusing it shows a 240 px tip with the entry's name, what it
// measures, how to read it and its healthy range. The tip is placed by placeTip and follows
// scrolling and resizing while open.
import { createPortal, type RefObject } from "preact";
import { useId, useLayoutEffect, useRef, useState } from "preact/hooks";
import { entryForLabel, kTipWidth, placeTip, type GlossaryEntry } from "../lib/glossary";
import { useGlossary } from "./glossaryStore";

// Handlers and the tip for an anchor element that explains `entry` (none when null). Spread
// `props` on the anchor, set its ref to `anchor`, and render `tip` anywhere.
export function useTip<T extends HTMLElement>(entry: GlossaryEntry | null) {
  const anchor = useRef<T>(null);
  const [open, setOpen] = useState(false);
  const id = useId();
  const show = () => setOpen(true);
  const hide = () => setOpen(false);
  const props = entry
    ? {
        onMouseEnter: show,
        onMouseLeave: hide,
        onFocus: show,
        onBlur: hide,
        "aria-describedby": open ? id : undefined,
      }
    : {};
  const tip = open && entry ? <Tip id={id} entry={entry} anchor={anchor} /> : null;
  return { anchor, props, tip };
}

function Tip({
  id,
  entry,
  anchor,
}: {
  id: string;
  entry: GlossaryEntry;
  anchor: RefObject<HTMLElement | null>;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const update = () => {
      const label = anchor.current?.getBoundingClientRect();
      const height = box.current?.offsetHeight ?? 0;
      if (!label) return;
      setPlace(placeTip(label, height, window.innerWidth, window.innerHeight));
    };
    update();
    window.addEventListener("scroll", update, true);
    window.addEventListener("resize", update);
    return () => {
      window.removeEventListener("scroll", update, true);
      window.removeEventListener("resize", update);
    };
  }, [anchor]);
  const style = place
    ? { left: `${place.left}px`, top: `${place.top}px`, width: `${kTipWidth}px` }
    : { left: "0px", top: "0px", width: `${kTipWidth}px`, visibility: "hidden" };
  return createPortal(
    <div class="tip" role="tooltip" id={id} ref={box} style={style}>
      <strong class="tip-name">{entry.name}</strong>
      <p>{entry.what}</p>
      <p>{entry.read}</p>
      <p class="tip-healthy">✓ {entry.healthy}</p>
    </div>,
    document.body,
  );
}

// A stat's label text, with its glossary tip when the label maps to an entry.
export function StatLabel({ text }: { text: string }) {
  const entry = entryForLabel(useGlossary(), text);
  const { anchor, props, tip } = useTip<HTMLSpanElement>(entry);
  if (!entry) return <span class="stat-label">{text}</span>;
  return (
    <span class="stat-label explained" tabIndex={0} ref={anchor} {...props}>
      {text}
      {tip}
    </span>
  );
}

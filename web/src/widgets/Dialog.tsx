// A modal dialog: a title and a close button "✕"; the backdrop, the close button and (unless
// `keepOnEscape`) Escape close it. It takes the focus when it opens (the page behind is inert)
// and gives it back to the element that had it when it closes.
import type { ComponentChildren } from "preact";
import { useEffect, useId, useRef } from "preact/hooks";

interface Props {
  title: string;
  onClose: () => void;
  wide?: boolean;
  // Escape leaves the dialog open (a dialog read at length, whose sections a stray key would
  // throw away).
  keepOnEscape?: boolean;
  children?: ComponentChildren;
}

export function Dialog({ title, onClose, wide, keepOnEscape, children }: Props) {
  const dialog = useRef<HTMLDialogElement>(null);
  const titleId = useId();
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    dialog.current?.showModal();
    return () => opener?.focus();
  }, []);
  return (
    <dialog
      ref={dialog}
      class={wide ? "dialog dialog-wide" : "dialog"}
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        if (!keepOnEscape) onClose();
      }}
      onClick={(event) => {
        if (event.target === dialog.current) onClose();
      }}
    >
      <div class="dialog-body">
        <header class="dialog-head">
          <h2 id={titleId} class="dialog-title">
            {title}
          </h2>
          <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </header>
        {children}
      </div>
    </dialog>
  );
}

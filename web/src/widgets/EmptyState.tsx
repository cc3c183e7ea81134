// A centred block for a page with nothing to show: an icon, an optional title and message,
// and optional extra content. The warning tone colours the title red; `pulse` slowly pulses
// the icon.
import type { ComponentChildren } from "preact";

interface Props {
  icon?: string;
  title?: string;
  message?: string;
  tone?: "neutral" | "warning";
  pulse?: boolean;
  children?: ComponentChildren;
}

export function EmptyState({
  icon = "🪲",
  title,
  message,
  tone = "neutral",
  pulse,
  children,
}: Props) {
  const classes = ["empty"];
  if (tone === "warning") classes.push("empty-warning");
  if (pulse) classes.push("empty-pulse");
  return (
    <div class={classes.join(" ")}>
      <div class="empty-icon" aria-hidden="true">
        {icon}
      </div>
      {title && <h2 class="empty-title">{title}</h2>}
      {message && <p class="muted">{message}</p>}
      {children}
    </div>
  );
}

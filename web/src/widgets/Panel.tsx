// A titled panel of a page: its heading (which names the panel for assistive technology), an
// optional muted introduction, and its content.
import type { ComponentChildren } from "preact";

export function Panel(props: { title: string; intro?: string; children: ComponentChildren }) {
  return (
    <section class="panel titled-panel" aria-label={props.title}>
      <h2 class="panel-title">{props.title}</h2>
      {props.intro && <p class="muted panel-intro">{props.intro}</p>}
      {props.children}
    </section>
  );
}

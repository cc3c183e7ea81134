// The app's mark (a spade on felt), one picture for the first-run flow and the frame's header.
import mark from "./logo-mark.svg";

export function LogoMark({ size, class: className }: { size: number; class?: string }) {
  return <img class={className} src={mark} alt="" width={size} height={size} />;
}

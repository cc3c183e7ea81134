// The HUD tab.
import type { PageProps } from "../frame/types";
import { Placeholder } from "./Placeholder";

export function Hud(_: PageProps) {
  return <Placeholder name="HUD" />;
}

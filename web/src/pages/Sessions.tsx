// The Sessions tab.
import type { PageProps } from "../frame/types";
import { Placeholder } from "./Placeholder";

export function Sessions(_: PageProps) {
  return <Placeholder name="Sessions" />;
}

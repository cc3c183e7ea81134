// The Graphs tab.
import type { PageProps } from "../frame/types";
import { Placeholder } from "./Placeholder";

export function Graphs(_: PageProps) {
  return <Placeholder name="Graphs" />;
}

// The Progress tab.
import type { PageProps } from "../frame/types";
import { Placeholder } from "./Placeholder";

export function Progress(_: PageProps) {
  return <Placeholder name="Progress" />;
}

// The Search tab.
import type { PageProps } from "../frame/types";
import { Placeholder } from "./Placeholder";

export function Search(_: PageProps) {
  return <Placeholder name="Search" />;
}

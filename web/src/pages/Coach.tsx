// The Coach tab.
import type { PageProps } from "../frame/types";
import { Placeholder } from "./Placeholder";

export function Coach(_: PageProps) {
  return <Placeholder name="Coach" />;
}

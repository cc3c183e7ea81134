// The Settings tab: shown even while the rest of the interface shows an error.
import { Placeholder } from "./Placeholder";

export function Settings() {
  return <Placeholder name="Settings" />;
}

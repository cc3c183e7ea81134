// Stands in for a page that a later release fills.
import { EmptyState } from "../widgets/EmptyState";

export function Placeholder({ name }: { name: string }) {
  return <EmptyState title={name} message="This page is coming in a later release." />;
}

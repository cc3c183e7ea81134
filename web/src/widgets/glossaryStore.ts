// The glossary of GET /api/glossary, fetched once per page load on first need and shared by
// every stat label. A failed fetch leaves an empty index for the rest of the page's life.
// Page thread only.
import { request, useAsync } from "../frame/api";
import { indexGlossary, type GlossaryEntry, type GlossaryIndex } from "../lib/glossary";

const kEmpty: GlossaryIndex = new Map();
let loaded: GlossaryIndex | null = null;
let pending: Promise<GlossaryIndex> | null = null;

// The glossary index, fetching it on the first call.
export function loadGlossary(): Promise<GlossaryIndex> {
  pending ??= request("/api/glossary")
    .then(
      (body) => indexGlossary(Array.isArray(body) ? (body as GlossaryEntry[]) : []),
      () => kEmpty,
    )
    .then((index) => (loaded = index));
  return pending;
}

// The glossary index for a component: empty until the one fetch has answered.
export function useGlossary(): GlossaryIndex {
  const { data } = useAsync<GlossaryIndex>(loaded ? null : "glossary", loadGlossary);
  return loaded ?? data ?? kEmpty;
}

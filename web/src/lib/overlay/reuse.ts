// Structural sharing between two JSON values: the parts of a new answer equal to the old one
// keep the old objects, so that components memoised on them skip drawing when a poll brings
// nothing new. Pure.

// `next` with every part deep-equal to the same part of `old` replaced by old's object; `old`
// itself when the two are equal throughout.
export function reuse<T>(old: T, next: T): T {
  if (Object.is(old, next)) return old;
  if (Array.isArray(old) && Array.isArray(next)) {
    const items = next.map((item, i) => reuse(old[i], item));
    const same = old.length === items.length && items.every((item, i) => item === old[i]);
    return (same ? old : items) as T;
  }
  if (isRecord(old) && isRecord(next)) {
    const keys = Object.keys(next);
    const out: Record<string, unknown> = {};
    let same = keys.length === Object.keys(old).length;
    for (const key of keys) {
      out[key] = Object.hasOwn(old, key) ? reuse(old[key], next[key]) : next[key];
      if (out[key] !== old[key] || !Object.hasOwn(old, key)) same = false;
    }
    return (same ? old : out) as T;
  }
  return next;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

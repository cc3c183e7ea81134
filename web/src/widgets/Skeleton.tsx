// A loading placeholder: shimmering bars 16 px high whose widths run 90%, 78%, 66% … of the
// panel.
export function Skeleton({ bars = 3 }: { bars?: number }) {
  return (
    <div class="skeleton" aria-busy="true" aria-label="Loading">
      {Array.from({ length: bars }, (_, i) => (
        <div class="skeleton-bar" style={{ width: `${Math.max(10, 90 - 12 * i)}%` }} />
      ))}
    </div>
  );
}

// Components drawn again only when their props change (by default, when any prop differs by
// identity). Preact's own `shouldComponentUpdate` hook, without preact/compat, whose global
// hooks would otherwise run for every element of the page at every draw. Page thread only.
import { createElement, type FunctionComponent } from "preact";

function shallowSame(a: object, b: object): boolean {
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  for (const key in x) if (key !== "children" && !(key in y)) return false;
  for (const key in y) if (key !== "children" && x[key] !== y[key]) return false;
  return x.children === y.children;
}

// `inner` wrapped so that a draw of its parent skips it while `same(old, new)` holds.
export function memo<P extends object>(
  inner: FunctionComponent<P>,
  same: (old: P, next: P) => boolean = shallowSame,
): FunctionComponent<P> {
  function shouldUpdate(this: { props: P }, next: P): boolean {
    return !same(this.props, next);
  }
  function Memo(this: { shouldComponentUpdate?: (next: P) => boolean }, props: P) {
    this.shouldComponentUpdate = shouldUpdate;
    return createElement(inner, props);
  }
  return Memo as FunctionComponent<P>;
}

// @vitest-environment happy-dom
import { render } from "preact";
import { afterEach, describe, expect, it } from "vitest";
import { memo } from "./memo";

let scratch: HTMLElement;
afterEach(() => {
  render(null, scratch);
  scratch.remove();
});

describe("memo", () => {
  it.each([
    ["the same props skip the draw", { a: 1, b: "x" }, { a: 1, b: "x" }, undefined, 1],
    ["a changed prop draws again", { a: 1, b: "x" }, { a: 2, b: "x" }, undefined, 2],
    ["a prop taken away draws again", { a: 1, b: "x" }, { a: 1 }, undefined, 2],
    [
      "a comparer of its own decides",
      { a: 1, b: "x" },
      { a: 1, b: "y" },
      (o: { a: number }, n: { a: number }) => o.a === n.a,
      1,
    ],
  ] as const)("%s", (_, first, second, same, draws) => {
    scratch = document.createElement("div");
    document.body.appendChild(scratch);
    let drawn = 0;
    const Inner = (props: { a: number; b?: string }) => {
      drawn++;
      return <span>{`${props.a}${props.b ?? ""}`}</span>;
    };
    type Props = { a: number; b?: string };
    const Memo = memo<Props>(Inner, same as ((o: Props, n: Props) => boolean) | undefined);
    render(<Memo {...first} />, scratch);
    render(<Memo {...second} />, scratch);
    expect(drawn).toBe(draws);
    const shown = second as { a: number; b?: string };
    expect(scratch.textContent).toBe(draws === 2 ? `${shown.a}${shown.b ?? ""}` : "1x");
  });
});

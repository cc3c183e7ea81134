import { describe, expect, test } from "vitest";
import { detailOf, isNetworkFailure } from "./api";

describe("isNetworkFailure", () => {
  test.each([
    [new TypeError("whatever the browser says"), true],
    [new Error("Load failed"), true],
    [new Error("Failed to fetch"), true],
    [new Error("NetworkError when attempting to fetch resource."), true],
    [new Error("fetch failed"), true],
    [new Error("no hero hands in database"), false],
    [new SyntaxError("Unexpected token < in JSON"), false],
    ["failed to fetch", true],
  ])("%s → %s", (error, want) => {
    expect(isNetworkFailure(error)).toBe(want);
  });
});

describe("detailOf", () => {
  test.each([
    [{ detail: "no hero hands" }, "no hero hands"],
    [{ detail: [{ msg: "bad" }] }, '[{"msg":"bad"}]'],
    [{ player: "Hero" }, null],
    [[], null],
    [null, null],
  ])("%j → %j", (body, want) => {
    expect(detailOf(body)).toBe(want);
  });
});

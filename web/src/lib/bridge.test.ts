import { describe, expect, it } from "vitest";
import {
  askFlag,
  bridgeOf,
  bridgePlatform,
  invoke,
  pickFolder,
  type BridgeHandler,
  type BridgeHost,
} from "./bridge";

// A handler that answers every command with `reply` (or fails with it when it is an Error) and
// records what was posted.
function fakeHandler(reply: unknown): BridgeHandler & { posted: unknown[] } {
  const posted: unknown[] = [];
  return {
    posted,
    postMessage(message: unknown) {
      posted.push(message);
      return reply instanceof Error ? Promise.reject(reply) : Promise.resolve(reply);
    },
  };
}

describe("bridgeOf", () => {
  const handler = fakeHandler(null);
  it.each([
    ["a plain browser", {}, false],
    ["null", null, false],
    ["webkit without handlers", { webkit: {} }, false],
    ["another handler only", { webkit: { messageHandlers: {} } }, false],
    [
      "a handler without postMessage",
      { webkit: { messageHandlers: { feltwise: {} as BridgeHandler } } },
      false,
    ],
    ["the app", { webkit: { messageHandlers: { feltwise: handler } } }, true],
  ] as [string, BridgeHost | null, boolean][])("%s", (_, host, found) => {
    expect(bridgeOf(host) !== null).toBe(found);
  });
});

describe("commands", () => {
  it("posts the command and its arguments", async () => {
    const handler = fakeHandler("/hh");
    expect(await pickFolder(handler, "Pick")).toBe("/hh");
    expect(handler.posted).toEqual([
      { command: "pick_folder", args: { title: "Pick", directory: true, multiple: false } },
    ]);
  });

  it("rejects without a bridge", async () => {
    await expect(invoke(null, "show_overlay")).rejects.toThrow("no desktop bridge");
  });

  it.each([
    ["true", true, true],
    ["false", false, false],
    ["the JSON text true", "true", true],
    ["the JSON text false", "false", false],
    ["a text", "yes", null],
    ["nothing", undefined, null],
    ["a failure", new Error("refused"), null],
  ] as [string, unknown, boolean | null][])("a flag answered with %s", async (_, reply, want) => {
    expect(await askFlag(fakeHandler(reply), "screen_permission_status")).toBe(want);
  });

  it.each([
    ["a name", "macos", "macos"],
    ["a name's JSON text", '"linux"', "linux"],
    ["blank", "  ", null],
    ["not a text", 3, null],
    ["a failure", new Error("unknown command"), null],
  ] as [string, unknown, string | null][])(
    "the platform answered with %s",
    async (_, reply, want) => {
      expect(await bridgePlatform(fakeHandler(reply))).toBe(want);
    },
  );

  it.each([
    ["a folder", "/Users/me/HH", "/Users/me/HH"],
    ["a folder's JSON text", '"/home/me/HH"', "/home/me/HH"],
    ["a cancel", null, null],
    ["an empty text", "", null],
    ["a failure", new Error("dialog failed"), null],
  ] as [string, unknown, string | null][])(
    "the folder dialog answered with %s",
    async (_, reply, want) => {
      expect(await pickFolder(fakeHandler(reply), "Pick")).toBe(want);
    },
  );

  it("offers nothing without a bridge", async () => {
    expect(await askFlag(null, "screen_permission_status")).toBeNull();
    expect(await bridgePlatform(null)).toBeNull();
    expect(await pickFolder(null, "Pick")).toBeNull();
  });
});

import { describe, expect, it } from "vitest";
import {
  askFlag,
  bridgeOf,
  bridgePlatform,
  hudInteractionOf,
  invoke,
  overlayBridge,
  pickFolder,
  tableBoundsOf,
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

const hostOf = (handler: BridgeHandler): BridgeHost => ({
  webkit: { messageHandlers: { feltwise: handler } },
});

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
    ["the app", hostOf(handler), true],
  ] as [string, BridgeHost | null, boolean][])("%s", (_, host, found) => {
    expect(bridgeOf(host) !== null).toBe(found);
  });
});

describe("invoke", () => {
  it.each([
    ["a record's JSON text", '{"edit":true,"mouse":[3,4]}', { edit: true, mouse: [3, 4] }],
    ["a list's JSON text", "[]", []],
    ["a name's JSON text", '"linux"', "linux"],
    ["the JSON text true", "true", true],
    ["the JSON text null", "null", null],
    ["a text that is no JSON", "macos", "macos"],
    ["an empty text", "", ""],
    ["a value that is no text", { edit: false }, { edit: false }],
    ["nothing", undefined, undefined],
  ] as [string, unknown, unknown][])("answered with %s", async (_, reply, want) => {
    expect(await invoke(fakeHandler(reply), "get_hud_interaction")).toEqual(want);
  });

  it("posts the command as cmd with its arguments, {} when it takes none", async () => {
    const handler = fakeHandler("null");
    await invoke(handler, "set_hud_panel_open", { open: true });
    await invoke(handler, "show_overlay");
    expect(handler.posted).toEqual([
      { cmd: "set_hud_panel_open", args: { open: true } },
      { cmd: "show_overlay", args: {} },
    ]);
  });

  it("rejects when the command fails or there is no bridge", async () => {
    await expect(invoke(fakeHandler(new Error("refused")), "hide_overlay")).rejects.toThrow(
      "refused",
    );
    await expect(invoke(null, "show_overlay")).rejects.toThrow("no desktop bridge");
  });

  it("is typed per command", () => {
    const handler = fakeHandler("null");
    // Each line below must fail to compile (npm run typecheck); at run time they only post.
    // @ts-expect-error a command that takes arguments needs them
    void invoke(handler, "set_overlay_accepts_focus");
    // @ts-expect-error an argument of the wrong type
    void invoke(handler, "set_hud_popover_open", { open: "yes" });
    // @ts-expect-error an argument of another command
    void invoke(handler, "set_overlay_interactive", { accept: true });
    // @ts-expect-error a command that is not the app's
    void invoke(handler, "open_everything");
    const bounds: Promise<{ title: string }[]> = invoke(handler, "get_all_table_bounds");
    void bounds;
    expect(handler.posted).toHaveLength(5);
  });
});

describe("commands", () => {
  it("posts the folder dialog's request", async () => {
    const handler = fakeHandler("/hh");
    expect(await pickFolder(handler, "Pick")).toBe("/hh");
    expect(handler.posted).toEqual([
      { cmd: "pick_folder", args: { title: "Pick", directory: true, multiple: false } },
    ]);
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

describe("overlayBridge", () => {
  // Every method of the overlay bridge, called once, with what it posts.
  const calls: [string, (b: ReturnType<typeof overlayBridge>) => Promise<unknown>, unknown][] = [
    ["getHudInteraction", (b) => b.getHudInteraction(), { cmd: "get_hud_interaction", args: {} }],
    ["getAllTableBounds", (b) => b.getAllTableBounds(), { cmd: "get_all_table_bounds", args: {} }],
    [
      "setHudHotRects",
      (b) => b.setHudHotRects([[1, 2, 3, 4]]),
      { cmd: "set_hud_hot_rects", args: { rects: [[1, 2, 3, 4]] } },
    ],
    [
      "setHudPopoverOpen",
      (b) => b.setHudPopoverOpen(true),
      { cmd: "set_hud_popover_open", args: { open: true } },
    ],
    [
      "setHudPanelOpen",
      (b) => b.setHudPanelOpen(false),
      { cmd: "set_hud_panel_open", args: { open: false } },
    ],
    [
      "setOverlayInteractive",
      (b) => b.setOverlayInteractive(true),
      { cmd: "set_overlay_interactive", args: { interactive: true } },
    ],
    [
      "setOverlayAcceptsFocus",
      (b) => b.setOverlayAcceptsFocus(false),
      { cmd: "set_overlay_accepts_focus", args: { accept: false } },
    ],
  ];

  it.each(calls)("%s posts its command", async (_, call, posted) => {
    const handler = fakeHandler("null");
    await call(overlayBridge(hostOf(handler)));
    expect(handler.posted).toEqual([posted]);
  });

  it.each(calls)("%s does nothing without a bridge", async (_, call) => {
    expect((await call(overlayBridge({}))) ?? null).toBeNull();
    expect((await call(overlayBridge(null))) ?? null).toBeNull();
  });

  it.each(calls)("%s swallows a failed command", async (_, call) => {
    const handler = fakeHandler(new Error("refused"));
    expect((await call(overlayBridge(hostOf(handler)))) ?? null).toBeNull();
    expect(handler.posted).toHaveLength(1);
  });

  it("reads the interaction and the table windows from their JSON texts", async () => {
    const interaction = { edit: true, popover: false, hot: true, mouse: [10, 20] };
    const windows = [{ x: 0, y: 25, width: 953, height: 700, title: "Alpha - $0.05/$0.10" }];
    expect(
      await overlayBridge(hostOf(fakeHandler(JSON.stringify(interaction)))).getHudInteraction(),
    ).toEqual(interaction);
    expect(
      await overlayBridge(hostOf(fakeHandler(JSON.stringify(windows)))).getAllTableBounds(),
    ).toEqual(windows);
  });
});

describe("read-out shapes", () => {
  it.each([
    [
      "a full record",
      { edit: false, popover: true, hot: false, mouse: [5, 6] },
      { edit: false, popover: true, hot: false, mouse: [5, 6] },
    ],
    [
      "no pointer",
      { edit: true, popover: false, hot: false, mouse: null },
      { edit: true, popover: false, hot: false, mouse: null },
    ],
    [
      "a pointer that is not two numbers",
      { edit: true, popover: false, hot: false, mouse: [5] },
      { edit: true, popover: false, hot: false, mouse: null },
    ],
    ["a flag missing", { edit: true, popover: false, mouse: null }, null],
    ["a flag as text", { edit: "true", popover: false, hot: false, mouse: null }, null],
    ["a text", "edit", null],
    ["null", null, null],
  ] as [string, unknown, unknown][])("the interaction: %s", (_, answer, want) => {
    expect(hudInteractionOf(answer)).toEqual(want);
  });

  const table = { x: 10, y: 20, width: 800, height: 600, title: "" };
  it.each([
    ["a list of windows", [table], [table]],
    ["an empty list", [], []],
    [
      "entries that are no window are passed over",
      [table, null, { ...table, width: "800" }, { ...table, title: undefined }],
      [table],
    ],
    ["no list", { tables: [table] }, null],
    ["null", null, null],
  ] as [string, unknown, unknown][])("the table windows: %s", (_, answer, want) => {
    expect(tableBoundsOf(answer)).toEqual(want);
  });
});

// The desktop app's command bridge as the pages see it: a message handler named "feltwise" on
// `window.webkit.messageHandlers`, present only inside the app's window shell. A command is
// posted as {command, args} and the handler's promise carries the command's result, either as
// the value itself or as its JSON text (a text that is no JSON is the value). In a plain
// browser there is no handler, and every command is simply not offered. Pure: the functions take
// the window (or a stand-in) as an argument and keep no state.

export interface BridgeHandler {
  postMessage(message: unknown): unknown;
}

export interface BridgeHost {
  webkit?: { messageHandlers?: { feltwise?: BridgeHandler } };
}

// The app's commands used by the pages, and the shell's folder dialog.
export const kPlatformCommand = "platform";
export const kPermissionStatusCommand = "screen_permission_status";
export const kRequestPermissionCommand = "request_screen_permission";
export const kPickFolderCommand = "pick_folder";
export const kListPokerWindowsCommand = "debug_list_poker_windows";
export const kHudStateCommand = "debug_hud_state";
export const kOverlayInteractiveCommand = "set_overlay_interactive";
export const kMoveToApplicationsCommand = "move_to_applications";

// The bridge's handler on `host`, or null outside the app (no handler, or one without
// postMessage).
export function bridgeOf(host: BridgeHost | null | undefined): BridgeHandler | null {
  const handler = host?.webkit?.messageHandlers?.feltwise;
  return handler && typeof handler.postMessage === "function" ? handler : null;
}

// The result of `command` with `args`; rejects when there is no bridge or the command fails.
export async function invoke(
  bridge: BridgeHandler | null,
  command: string,
  args: Record<string, unknown> = {},
): Promise<unknown> {
  if (!bridge) throw new Error(`${command}: no desktop bridge`);
  const answer = await bridge.postMessage({ command, args });
  if (typeof answer !== "string") return answer;
  try {
    return JSON.parse(answer) as unknown;
  } catch {
    return answer;
  }
}

// The result of a yes/no command: true or false as answered, null when the command fails, is
// missing, or answers anything else.
export async function askFlag(
  bridge: BridgeHandler | null,
  command: string,
): Promise<boolean | null> {
  try {
    const answer = await invoke(bridge, command);
    return typeof answer === "boolean" ? answer : null;
  } catch {
    return null;
  }
}

// The platform name the app reports ("macos", "linux", …), or null outside the app or when it
// does not say; detectPlatform (platformTexts) turns it into a Platform.
export async function bridgePlatform(bridge: BridgeHandler | null): Promise<string | null> {
  if (!bridge) return null;
  try {
    const answer = await invoke(bridge, kPlatformCommand);
    return typeof answer === "string" && answer.trim() ? answer : null;
  } catch {
    return null;
  }
}

// A folder chosen in the shell's folder dialog (titled `title`, folders only, one choice), or
// null when the user cancels or the dialog fails.
export async function pickFolder(
  bridge: BridgeHandler | null,
  title: string,
): Promise<string | null> {
  try {
    const answer = await invoke(bridge, kPickFolderCommand, {
      title,
      directory: true,
      multiple: false,
    });
    return typeof answer === "string" && answer.trim() ? answer : null;
  } catch {
    return null;
  }
}

// ---- The overlay's commands ----

// The pointer and interaction state the desktop app reports to the overlay.
export interface HudInteraction {
  edit: boolean;
  popover: boolean;
  hot: boolean;
  mouse: [number, number] | null;
}

export interface TableBounds {
  x: number;
  y: number;
  width: number;
  height: number;
  title: string;
}

// The overlay's commands, each resolving to null (or undefined) when there is no bridge or the
// command fails.
export interface OverlayBridge {
  getHudInteraction(): Promise<HudInteraction | null>;
  getAllTableBounds(): Promise<TableBounds[] | null>;
  setHudHotRects(rects: [number, number, number, number][]): Promise<void>;
  setHudPopoverOpen(open: boolean): Promise<void>;
  setHudPanelOpen(open: boolean): Promise<void>;
  setOverlayInteractive(interactive: boolean): Promise<void>;
  setOverlayAcceptsFocus(accept: boolean): Promise<void>;
}

// The overlay's commands over the bridge of `host` (the window), posted as {cmd, args}.
export function overlayBridge(host: unknown): OverlayBridge {
  const send = async (cmd: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    const handler = bridgeOf(host as BridgeHost | null);
    if (!handler) return null;
    try {
      const answer = await handler.postMessage({ cmd, args });
      return typeof answer === "string" ? (JSON.parse(answer) as unknown) : answer;
    } catch {
      return null;
    }
  };
  const act = async (cmd: string, args: Record<string, unknown>): Promise<void> => {
    await send(cmd, args);
  };
  return {
    getHudInteraction: async () => (await send("get_hud_interaction")) as HudInteraction | null,
    getAllTableBounds: async () => (await send("get_all_table_bounds")) as TableBounds[] | null,
    setHudHotRects: (rects) => act("set_hud_hot_rects", { rects }),
    setHudPopoverOpen: (open) => act("set_hud_popover_open", { open }),
    setHudPanelOpen: (open) => act("set_hud_panel_open", { open }),
    setOverlayInteractive: (interactive) => act(kOverlayInteractiveCommand, { interactive }),
    setOverlayAcceptsFocus: (accept) => act("set_overlay_accepts_focus", { accept }),
  };
}

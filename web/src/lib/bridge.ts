// The desktop app's command bridge as the pages see it, and the one way pages reach native
// code: a message handler named "feltwise" on `window.webkit.messageHandlers`, present only
// inside the app's window shell. A command is posted as {cmd, args} and the handler's promise
// carries the command's result as its JSON text (a value that is not text is taken as it is,
// and a text that is no JSON is the value); a rejected promise is a failed command. In a plain
// browser there is no handler, and every command is simply not offered.
//
// BridgeCommands lists every command the pages may send with its arguments and result, so
// `invoke` is typed per command. overlayBridge wraps the overlay page's commands in methods
// that never fail. Pure: the functions take the window (or a stand-in) as an argument and keep
// no state.

export interface BridgeHandler {
  postMessage(message: unknown): unknown;
}

export interface BridgeHost {
  webkit?: { messageHandlers?: { feltwise?: BridgeHandler } };
}

// A poker-table window in global screen points, top-left origin, with its title ("" when the
// Screen Recording permission withholds it).
export interface TableBounds {
  x: number;
  y: number;
  width: number;
  height: number;
  title: string;
}

// The overlay's interaction state: edit mode, an open popover, the pointer over a hot
// rectangle, and the pointer's position (null when the app cannot read it).
export interface HudInteraction {
  edit: boolean;
  popover: boolean;
  hot: boolean;
  mouse: [number, number] | null;
}

// A clickable area of the overlay: [x, y, width, height] in global screen points.
export type HotRect = [number, number, number, number];

// The folder dialog's request: its title, folders only, one choice.
export interface FolderDialog {
  title: string;
  directory: boolean;
  multiple: boolean;
}

type NoArgs = Record<never, never>;
interface Command<Args, Result> {
  args: Args;
  result: Result;
}

// Every command the pages send: the app's own (commands without a stated result answer null),
// the shell's platform name and server address, and its folder dialog (null on cancel). The
// diagnostics' results stay unknown: the Settings page shows whatever they hold.
export interface BridgeCommands {
  get_hud_interaction: Command<NoArgs, HudInteraction>;
  get_all_table_bounds: Command<NoArgs, TableBounds[]>;
  set_hud_hot_rects: Command<{ rects: HotRect[] }, null>;
  set_hud_popover_open: Command<{ open: boolean }, null>;
  set_hud_panel_open: Command<{ open: boolean }, null>;
  set_overlay_interactive: Command<{ interactive: boolean }, null>;
  set_overlay_accepts_focus: Command<{ accept: boolean }, null>;
  get_hud_edit_mode: Command<NoArgs, boolean>;
  show_overlay: Command<NoArgs, null>;
  hide_overlay: Command<NoArgs, null>;
  debug_hud_state: Command<NoArgs, unknown>;
  get_table_bounds: Command<NoArgs, TableBounds | null>;
  debug_list_poker_windows: Command<NoArgs, unknown>;
  screen_permission_status: Command<NoArgs, boolean>;
  request_screen_permission: Command<NoArgs, boolean>;
  move_to_applications: Command<NoArgs, boolean>;
  platform: Command<NoArgs, string>;
  server_url: Command<NoArgs, string>;
  // "wayland" when the desktop runs a Wayland session (the app then runs through XWayland),
  // else "x11"; Linux only.
  display_session: Command<NoArgs, string>;
  pick_folder: Command<FolderDialog, string | null>;
}

export type CommandName = keyof BridgeCommands;
export type CommandArgs<C extends CommandName> = BridgeCommands[C]["args"];
export type CommandResult<C extends CommandName> = BridgeCommands[C]["result"];

// The arguments' place in `invoke`: optional for a command without arguments, else required.
type ArgsParam<C extends CommandName> = [keyof CommandArgs<C>] extends [never]
  ? [args?: CommandArgs<C>]
  : [args: CommandArgs<C>];

// The commands that answer yes or no without arguments.
export type FlagCommand = {
  [C in CommandName]: [keyof CommandArgs<C>] extends [never]
    ? CommandResult<C> extends boolean
      ? C
      : never
    : never;
}[CommandName];

// The bridge's handler on `host`, or null outside the app (no handler, or one without
// postMessage).
export function bridgeOf(host: BridgeHost | null | undefined): BridgeHandler | null {
  const handler = host?.webkit?.messageHandlers?.feltwise;
  return handler && typeof handler.postMessage === "function" ? handler : null;
}

// The result of `command` with `args` (none: {}), typed as the app promises it; rejects when
// there is no bridge or the command fails. Callers that cannot trust the shape check it.
export async function invoke<C extends CommandName>(
  bridge: BridgeHandler | null,
  command: C,
  ...[args]: ArgsParam<C>
): Promise<CommandResult<C>> {
  if (!bridge) throw new Error(`${command}: no desktop bridge`);
  const answer = await bridge.postMessage({ cmd: command, args: args ?? {} });
  if (typeof answer !== "string") return answer as CommandResult<C>;
  try {
    return JSON.parse(answer) as CommandResult<C>;
  } catch {
    return answer as CommandResult<C>;
  }
}

// The result of a yes/no command: true or false as answered, null when the command fails, is
// missing, or answers anything else.
export async function askFlag(
  bridge: BridgeHandler | null,
  command: FlagCommand,
): Promise<boolean | null> {
  try {
    const answer: unknown = await invoke(bridge, command);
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
    const answer: unknown = await invoke(bridge, "platform");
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
    const answer: unknown = await invoke(bridge, "pick_folder", {
      title,
      directory: true,
      multiple: false,
    });
    return typeof answer === "string" && answer.trim() ? answer : null;
  } catch {
    return null;
  }
}

// The overlay page's commands as methods. Each resolves to null (the read-outs) or undefined
// (the setters) when there is no bridge, when the command fails, or when a read-out answers
// something of another shape; none rejects.
export interface OverlayBridge {
  getHudInteraction(): Promise<HudInteraction | null>;
  getAllTableBounds(): Promise<TableBounds[] | null>;
  setHudHotRects(rects: HotRect[]): Promise<void>;
  setHudPopoverOpen(open: boolean): Promise<void>;
  setHudPanelOpen(open: boolean): Promise<void>;
  setOverlayInteractive(interactive: boolean): Promise<void>;
  setOverlayAcceptsFocus(accept: boolean): Promise<void>;
}

const isNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

// The interaction record in `answer`, or null when it is none: the flags must be yes/no
// values, and a pointer that is not two numbers counts as unavailable.
export function hudInteractionOf(answer: unknown): HudInteraction | null {
  if (answer === null || typeof answer !== "object") return null;
  const { edit, popover, hot, mouse } = answer as Record<string, unknown>;
  if (typeof edit !== "boolean" || typeof popover !== "boolean" || typeof hot !== "boolean")
    return null;
  const point =
    Array.isArray(mouse) && mouse.length === 2 && mouse.every(isNumber)
      ? ([mouse[0], mouse[1]] as [number, number])
      : null;
  return { edit, popover, hot, mouse: point };
}

// The table windows in `answer`, or null when it is no list; entries that are no window (a
// missing number, or a title that is not text) are passed over.
export function tableBoundsOf(answer: unknown): TableBounds[] | null {
  if (!Array.isArray(answer)) return null;
  const windows: TableBounds[] = [];
  for (const item of answer as unknown[]) {
    if (item === null || typeof item !== "object") continue;
    const { x, y, width, height, title } = item as Record<string, unknown>;
    if (![x, y, width, height].every(isNumber) || typeof title !== "string") continue;
    windows.push({
      x: x as number,
      y: y as number,
      width: width as number,
      height: height as number,
      title,
    });
  }
  return windows;
}

// The overlay page's commands on `host`'s bridge, looked up at each call.
export function overlayBridge(host: BridgeHost | null | undefined): OverlayBridge {
  const read = async <T>(
    ask: (bridge: BridgeHandler) => Promise<unknown>,
    shape: (answer: unknown) => T | null,
  ): Promise<T | null> => {
    const bridge = bridgeOf(host);
    if (!bridge) return null;
    try {
      return shape(await ask(bridge));
    } catch {
      return null;
    }
  };
  const send = async (tell: (bridge: BridgeHandler) => Promise<unknown>): Promise<void> => {
    const bridge = bridgeOf(host);
    if (!bridge) return;
    try {
      await tell(bridge);
    } catch {
      // A failed command changes nothing on the page.
    }
  };
  return {
    getHudInteraction: () => read((b) => invoke(b, "get_hud_interaction"), hudInteractionOf),
    getAllTableBounds: () => read((b) => invoke(b, "get_all_table_bounds"), tableBoundsOf),
    setHudHotRects: (rects) => send((b) => invoke(b, "set_hud_hot_rects", { rects })),
    setHudPopoverOpen: (open) => send((b) => invoke(b, "set_hud_popover_open", { open })),
    setHudPanelOpen: (open) => send((b) => invoke(b, "set_hud_panel_open", { open })),
    setOverlayInteractive: (interactive) =>
      send((b) => invoke(b, "set_overlay_interactive", { interactive })),
    setOverlayAcceptsFocus: (accept) =>
      send((b) => invoke(b, "set_overlay_accepts_focus", { accept })),
  };
}

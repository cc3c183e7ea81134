// A stand-in for the desktop app's command bridge, injected into a page before its own scripts
// (Playwright's addInitScript with this file's path; the browser tests and the overlay
// benchmark share it). It defines window.webkit.messageHandlers.feltwise: postMessage({cmd,
// args}) answers a Promise of the result as a JSON text, as the app does.
//   - get_all_table_bounds answers `bounds` and get_hud_interaction answers `interaction`,
//     both set at any time with window.__fakeBridge.set({bounds, interaction}) (a partial
//     interaction is merged into the last one); they survive a reload of the page (kept in
//     its session storage);
//   - every other command is recorded as {cmd, args, at} (at = performance.now()) in
//     window.__fakeBridge.calls, in order, and answers "null"; the record starts empty on
//     each load; set_overlay_interactive and set_hud_popover_open also set the interaction
//     record's `edit` and `popover`, as the app's flags follow them;
//   - window.__fakeBridge.onCall, when set, is called with each message's cmd after the
//     message is handled (the benchmark times the page's polls with it).
(() => {
  const kKey = "fake-bridge-state";
  let state = { bounds: [], interaction: { edit: false, popover: false, hot: false, mouse: null } };
  try {
    const saved = JSON.parse(sessionStorage.getItem(kKey) ?? "null");
    if (saved && typeof saved === "object") state = saved;
  } catch {
    // a page without session storage starts from the defaults
  }
  const fake = {
    calls: [],
    onCall: null,
    set(change) {
      if (change.bounds !== undefined) state.bounds = change.bounds;
      if (change.interaction !== undefined)
        state.interaction = { ...state.interaction, ...change.interaction };
      try {
        sessionStorage.setItem(kKey, JSON.stringify(state));
      } catch {
        // kept for this load only
      }
    },
    answer(cmd, args) {
      if (cmd === "get_all_table_bounds") return state.bounds;
      if (cmd === "get_hud_interaction") return state.interaction;
      fake.calls.push({ cmd, args, at: performance.now() });
      // The app's flags that get_hud_interaction reads back.
      if (cmd === "set_overlay_interactive")
        fake.set({ interaction: { edit: !!args.interactive } });
      if (cmd === "set_hud_popover_open") fake.set({ interaction: { popover: !!args.open } });
      return null;
    },
  };
  window.__fakeBridge = fake;
  window.webkit = {
    messageHandlers: {
      feltwise: {
        postMessage(message) {
          const cmd = message && typeof message === "object" ? message.cmd : undefined;
          const text = JSON.stringify(fake.answer(String(cmd), message?.args ?? {}));
          if (fake.onCall) fake.onCall(String(cmd));
          return Promise.resolve(text);
        },
      },
    },
  };
})();

"""The desktop app under a real X server (run through with-display.sh) against a real server on
a free port: the main page loads from feltwise://app and reaches the server through its /api
routing, the command bridge answers the page, a bad hot rectangle is refused and the old list
kept, the overlay is mapped over the whole screen with a transparent visual, and a picture of
the screen is saved for a look.

Usage: shell_display_test.py FELTWISE FELTWISE_SERVER WEB_DIR SHOTS_DIR
"""
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "server", "tests", "http"))
from feltwise_http import Checks, Server  # noqa: E402

APP, SERVER, WEB, SHOTS = (os.path.abspath(a) for a in sys.argv[1:5])
t = Checks()

# Runs in the main page once it has loaded: everything the page itself sees.
PAGE_SCRIPT = r"""
const deadline = (ms) => new Promise((resolve) => setTimeout(() => resolve(false), ms));
const drawn = new Promise((resolve) => {
  const done = () => document.querySelector("#app")?.innerText.trim().length > 0;
  if (done()) return resolve(true);
  const watch = new MutationObserver(() => { if (done()) { watch.disconnect(); resolve(true); } });
  watch.observe(document, { subtree: true, childList: true, characterData: true });
});
const bridge = window.webkit.messageHandlers.feltwise;
const call = async (cmd, args = {}) => {
  try { return { ok: JSON.parse(await bridge.postMessage({ cmd, args })) }; }
  catch (e) { return { error: String(e && e.message || e) }; }
};
const out = { url: location.href, server: window.feltwiseServer };
out.drawn = await Promise.race([drawn, deadline(60000)]);
out.text = document.querySelector("#app")?.innerText.slice(0, 300) ?? "";
const answer = await fetch("/api/onboarding");
out.onboarding = { status: answer.status, body: await answer.json() };
try { eval("1"); out.eval_refused = false; } catch (e) { out.eval_refused = true; }
out.platform = await call("platform");
out.server_url = await call("server_url");
out.set_rects = await call("set_hud_hot_rects", { rects: [[10, 20, 30, 40], [50, 60, 70, 80]] });
out.bad_rects = await call("set_hud_hot_rects", { rects: [[1, 2, 3, 4], [1, 2, 3]] });
out.state_text = await bridge.postMessage({ cmd: "debug_hud_state", args: {} });
out.unknown = await call("open_calculator");
out.interactive = await call("set_overlay_interactive", { interactive: true });
// Two frames later the page's latest state is on the screen.
for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
return out;
"""


class App:
    """The app's process; its output lines go to a queue as they come."""

    def __init__(self, env):
        self.lines = queue.Queue()
        self.log = []
        self.proc = subprocess.Popen([APP], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, errors="replace")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait_for(self, prefix, timeout=90):
        """The rest of the first line, seen so far or to come, that begins with
        "[feltwise] " + prefix; None when none comes within `timeout` seconds."""
        tag = "[feltwise] " + prefix
        end = time.monotonic() + timeout
        seen = 0
        while True:
            for line in self.log[seen:]:
                if line.startswith(tag):
                    return line[len(tag):]
            seen = len(self.log)
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                return None
            if line is None:
                return None
            self.log.append(line)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(20)


def windows_of_app():
    """{window id: xwininfo fields} of every top-level window of the app."""
    found = subprocess.run(["xdotool", "search", "--class", "Feltwise"], capture_output=True,
                           text=True).stdout.split()
    windows = {}
    for wid in found:
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        fields = dict(re.findall(r"^\s+([A-Za-z -]+):\s+(.*)$", info, re.M))
        windows[wid] = fields
    return windows


def overlay_window(root_size):
    """The app's viewable window at (0, 0) of the root window's size, or None."""
    for fields in windows_of_app().values():
        size = (fields.get("Width"), fields.get("Height"))
        at = (fields.get("Absolute upper-left X"), fields.get("Absolute upper-left Y"))
        if fields.get("Map State") == "IsViewable" and size == root_size and at == ("0", "0"):
            return fields
    return None


def root_size():
    info = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
    fields = dict(re.findall(r"^\s+([A-Za-z -]+):\s+(.*)$", info, re.M))
    return (fields["Width"], fields["Height"])


def main():
    os.makedirs(SHOTS, exist_ok=True)
    shot = os.path.join(os.path.abspath(SHOTS), "shell-main-and-overlay.png")
    if os.path.exists(shot):
        os.remove(shot)
    home = tempfile.mkdtemp(prefix="feltwise-app-")
    with Server(SERVER) as srv:
        url = f"http://127.0.0.1:{srv.port}"
        env = dict(os.environ, HOME=home, FELTWISE_WEB_DIR=WEB, FELTWISE_SERVER_URL=url,
                   FELTWISE_DEBUG_EVAL=PAGE_SCRIPT, FELTWISE_DEBUG_SHOT=shot,
                   XDG_RUNTIME_DIR=home, NO_AT_BRIDGE="1")
        app = App(env)
        try:
            t.equal(app.wait_for("main page loaded: "), "feltwise://app/index.html",
                    "the main page loads from the app's scheme")
            ready = app.wait_for("Server ready after ")
            t.check(ready is not None, "the app sees the server ready")
            answer = app.wait_for("debug eval: ")
            t.check(answer is not None, "the page's checks ran")
            page = json.loads(answer or "{}")
            print(json.dumps(page, indent=1)[:3000])
            t.equal(page.get("server"), url, "the user script names the server's address")
            t.check(page.get("drawn"), "the main page drew its interface")
            t.equal(page.get("onboarding", {}).get("status"), 200,
                    "the page's /api request reaches the server")
            t.equal(page.get("onboarding", {}).get("body", {}).get("hand_count"), 0,
                    "the server's answer is the page's")
            t.check(page.get("eval_refused"), "the pages' content security policy applies")
            t.equal(page.get("platform"), {"ok": "linux"}, "the bridge answers platform")
            t.equal(page.get("server_url"), {"ok": url}, "the bridge answers the server's address")
            t.equal(page.get("set_rects"), {"ok": None}, "good hot rectangles are taken")
            t.check(page.get("bad_rects", {}).get("error", "").startswith("invalid arguments: "),
                    f"a three-number rectangle is refused: {page.get('bad_rects')}")
            # The answer's text as the bridge gave it, to read its keys in their order.
            state = json.loads(page.get("state_text") or "{}",
                               object_pairs_hook=lambda pairs: dict(pairs))
            t.equal(state.get("hot_rects"), [[10, 20, 30, 40], [50, 60, 70, 80]],
                    "the refused call kept the old rectangles")
            t.equal(list(state), ["edit_mode", "overlay_visible_flag", "overlay_visible_native",
                                  "mouse_hot", "popover_open", "hot_rect_count", "hot_rects",
                                  "mouse", "frontmost", "table_detected"],
                    "the status record's keys in order")
            t.equal(page.get("unknown"), {"error": "unknown command: open_calculator"},
                    "an unknown command is refused")
            t.equal(page.get("interactive"), {"ok": None}, "edit mode is entered")

            saved = app.wait_for("screenshot: ")
            t.equal(saved, shot, "the screen's picture is saved")

            size = root_size()
            t.check(app.wait_for("overlay mapped") is not None, "the overlay window is mapped")
            overlay = overlay_window(size)
            t.check(overlay is not None, f"the overlay is mapped over the whole screen {size}")
            if overlay:
                t.equal(overlay.get("Depth"), "32", "the overlay has a transparent visual")
            main_window = [f for f in windows_of_app().values()
                           if f.get("Map State") == "IsViewable" and f.get("Width") == "1200"]
            t.equal(len(main_window), 1, "the main window is shown at 1200 wide")
        finally:
            app.stop()
            if t.failures:
                print("the app's log:\n" + "\n".join(app.log[-60:]))
    shutil.rmtree(home, ignore_errors=True)
    t.done()


main()

"""The desktop app under a real X server (run through with-display.sh), starting and supervising
the real server itself on a free port. One run: the main page loads from feltwise://app and
reaches the server through its /api routing, the command bridge answers the page, a bad hot
rectangle is refused and the old list kept, the overlay is mapped over the whole screen with a
transparent visual. Another run over a watched folder of generated hands and a stand-in
PokerStars table: the table in front shows the overlay and its boxes, another program in front
hides it. Each of these ends by closing the main window, which ends the server and the app. A
last run names a server that does not exist: the app shows its error dialog. Pictures of the
screen are saved for a look.

Usage: shell_display_test.py FELTWISE FELTWISE_SERVER FELTWISE_CLI FAKE_POKER_CLIENT WEB_DIR
                             SHOTS_DIR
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
from feltwise_http import Checks, Server, free_port  # noqa: E402

APP, SERVER, CLI, FAKE_CLIENT, WEB, SHOTS = (os.path.abspath(a) for a in sys.argv[1:7])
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
    """The app's process, started over a HOME of its own; the lines of its boot log go to a
    queue as they are written."""

    def __init__(self, home, env):
        self.home = home
        self.boot_log = os.path.join(home, "state", "feltwise", "boot.log")
        env = dict(dict(FELTWISE_SERVER_BIN=SERVER), **env)
        env.update(HOME=home, XDG_STATE_HOME=os.path.join(home, "state"), XDG_RUNTIME_DIR=home,
                   FELTWISE_WEB_DIR=WEB, NO_AT_BRIDGE="1")
        self.lines = queue.Queue()
        self.log = []
        self.server_pid = None
        self.proc = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.tail = subprocess.Popen(["tail", "-n", "+1", "-F", self.boot_log],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, errors="replace")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.tail.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait_for(self, prefix, timeout=90, tag="[feltwise] "):
        """The rest of the first line, seen so far or to come, that begins with tag + prefix;
        None when none comes within `timeout` seconds."""
        tag += prefix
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

    def wait_for_server(self):
        """The pid of the server the app started, once the app has seen it answer."""
        running = self.wait_for("Sidecar running (pid ")
        t.check(running is not None, "the app starts the server")
        if running:
            self.server_pid = int(running.rstrip(")"))
        t.check(self.wait_for("Sidecar ready after ") is not None, "the app sees its server ready")
        t.equal(self.wait_for("Sidecar path: "), SERVER, "the server named by the environment runs")

    def close_main_window(self):
        """Closes the main window through the window manager, as the user does: the server and
        then the app end."""
        main = main_windows()
        t.equal(len(main), 1, "the main window is shown at 1200 wide")
        if not main:
            return
        subprocess.run(["xdotool", "windowactivate", "--sync", main[0], "key", "--clearmodifiers",
                        "alt+F4"], check=False)
        try:
            code = self.proc.wait(30)
        except subprocess.TimeoutExpired:
            code = None
        t.equal(code, 0, "the app exits once its main window is closed")
        self.wait_for("no such line", timeout=1)  # the log's last lines
        t.check(any(line.endswith("Killing sidecar on main window close...") for line in self.log),
                "closing the main window kills the server")
        t.check(self.server_pid is not None and
                wait_until(lambda: not alive(self.server_pid), 10),
                f"no server is left running (pid {self.server_pid})")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(20)
        if self.server_pid and alive(self.server_pid):
            os.kill(self.server_pid, 9)
        self.tail.terminate()
        self.tail.wait(10)
        if t.failures:
            print("the app's log:\n" + "\n".join(self.log[-80:]))


def alive(pid):
    """Whether process `pid` exists and has not ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def wait_until(condition, timeout):
    """Whether `condition()` came true within `timeout` seconds, asked every 50 ms."""
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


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


def main_windows():
    """The ids of the app's viewable windows 1200 wide: its main window."""
    return [wid for wid, f in windows_of_app().items()
            if f.get("Map State") == "IsViewable" and f.get("Width") == "1200"]


class FakeClient:
    """fake_poker_client over the given windows (geometry, title): "ready" once mapped; each
    command answered "ok"."""

    def __init__(self, *windows):
        args = [part for window in windows for part in window]
        self.proc = subprocess.Popen([FAKE_CLIENT, *args], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.ids = []
        for line in self.proc.stdout:
            if line.startswith("window "):
                self.ids.append(line.split()[2])
            if line.strip() == "ready":
                break

    def command(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline().strip()

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(10)


def generated_table(seed, hands):
    """The hand texts of one generated table and that table's name."""
    out = tempfile.mkdtemp(prefix="feltwise-app-gen-")
    try:
        subprocess.run([CLI, "gen", "--seed", str(seed), "--hands", str(hands), "--tables", "2",
                        "--out", out], check=True, capture_output=True)
        with open(os.path.join(out, sorted(os.listdir(out))[0]), encoding="utf-8-sig") as f:
            text = f.read()
    finally:
        shutil.rmtree(out, ignore_errors=True)
    hands = [h for h in re.split(r"(?=^PokerStars Hand #)", text, flags=re.M)
             if h.startswith("PokerStars Hand #")]
    return hands, re.search(r"^Table '([^']+)'", hands[0], re.M).group(1)


def shell_run(shot):
    """The pages, the bridge and the overlay's window of an app over its own server."""
    home = tempfile.mkdtemp(prefix="feltwise-app-")
    url = f"http://127.0.0.1:{free_port()}"
    app = App(home, dict(os.environ, FELTWISE_SERVER_URL=url, FELTWISE_DEBUG_EVAL=PAGE_SCRIPT,
                         FELTWISE_DEBUG_SHOT=shot))
    try:
        app.wait_for_server()
        t.equal(app.wait_for("main page loaded: "), "feltwise://app/index.html",
                "the main page loads from the app's scheme")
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

        t.equal(app.wait_for("screenshot: "), shot, "the screen's picture is saved")
        size = root_size()
        t.check(app.wait_for("overlay mapped") is not None, "the overlay window is mapped")
        overlay = overlay_window(size)
        t.check(overlay is not None, f"the overlay is mapped over the whole screen {size}")
        if overlay:
            t.equal(overlay.get("Depth"), "32", "the overlay has a transparent visual")
        app.close_main_window()
    finally:
        app.stop()
        shutil.rmtree(home, ignore_errors=True)


# Runs in the main page of the tracking run: waits until the overlay page has drawn its boxes
# (it reports their rectangles) and a table is detected, and answers the overlay's status.
HUD_SCRIPT = r"""
const bridge = window.webkit.messageHandlers.feltwise;
const end = Date.now() + 90000;
let state = {};
while (Date.now() < end) {
  state = JSON.parse(await bridge.postMessage({ cmd: "debug_hud_state", args: {} }));
  if (state.table_detected && state.hot_rect_count > 0) break;
  await new Promise((resolve) => setTimeout(resolve, 100));
}
return state;
"""


def tracking_run(shot):
    """A watched folder's live table drawn over the stand-in PokerStars table while it is in
    front, and hidden when another program is."""
    home = tempfile.mkdtemp(prefix="feltwise-app-")
    folder = tempfile.mkdtemp(prefix="feltwise-app-hh-")
    hands, table = generated_table(9, 30)
    client = FakeClient(("900x640+40+60", f"{table} - No Limit Hold'em $0.01/$0.02 - Logged In"),
                        ("320x200+1240+760@Gedit", "notes.txt"))
    port = free_port()
    # WebKit's switch for drawing through the toolkit: on Xvfb its accelerated drawing never
    # reaches the X server's picture of the screen, so the saved picture would lack the boxes.
    app = App(home, dict(os.environ, FELTWISE_SERVER_URL=f"http://127.0.0.1:{port}",
                         FELTWISE_DEBUG_EVAL=HUD_SCRIPT, FELTWISE_DEBUG_SHOT=shot,
                         WEBKIT_DISABLE_COMPOSITING_MODE="1"))
    try:
        app.wait_for_server()
        server = Server(SERVER, home=home, port=port)  # requests only: the app's server
        answer = server.post("/api/sync/folder", json_body={"value": folder})
        t.equal(answer.status, 200, f"the folder is watched: {answer.text()[:200]}")
        with open(os.path.join(folder, "HH live table.txt"), "w", encoding="utf-8") as f:
            f.write("\ufeff" + "".join(hands))

        t.equal(client.command("activate 0"), "ok", "the table is brought to the front")
        t.check(app.wait_for("PokerStars frontmost + table detected — showing HUD", 10)
                is not None, "the table in front shows the HUD")
        size = root_size()
        t.check(wait_until(lambda: overlay_window(size) is not None, 5),
                "the overlay window is viewable over the screen")

        state = json.loads(app.wait_for("debug eval: ") or "{}")
        print("overlay status:", json.dumps(state))
        t.check(state.get("hot_rect_count", 0) > 0,
                f"the overlay page draws the live table's boxes: {state}")
        t.equal(state.get("frontmost"), "PokerStars.exe", "PokerStars is in front meanwhile")
        t.equal(app.wait_for("screenshot: "), shot, "the picture of the table and its HUD is saved")

        t.equal(client.command("activate 1"), "ok", "another program is brought to the front")
        t.check(app.wait_for("Hiding HUD (no table or not frontmost)", 10) is not None,
                "another program in front hides the HUD")
        t.check(wait_until(lambda: overlay_window(size) is None, 5),
                "the overlay window is no longer viewable")
        app.close_main_window()
    finally:
        app.stop()
        client.stop()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def give_up_run():
    """A server that cannot be started: three attempts, then the app's error dialog."""
    home = tempfile.mkdtemp(prefix="feltwise-app-")
    missing = os.path.join(home, "no-such-server")
    app = App(home, dict(os.environ, FELTWISE_SERVER_URL=f"http://127.0.0.1:{free_port()}",
                         FELTWISE_SERVER_BIN=missing))
    try:
        t.check(app.wait_for("sidecar spawn attempt 3/3 failed: ", 30) is not None,
                "the app tries three times to start a missing server")
        t.equal(app.wait_for("Sidecar path: "), missing, "the missing server is the one named")
        dialog = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                 "^Feltwise$"], capture_output=True, text=True, timeout=20)
        shown = [windows_of_app().get(wid, {}) for wid in dialog.stdout.split()]
        t.check(any(f.get("Map State") == "IsViewable" and f.get("Width") != "1200"
                    for f in shown), f"an error dialog titled Feltwise is shown: {shown}")
        t.check(app.proc.poll() is None, "the app keeps running without a server")
    finally:
        app.stop()
        shutil.rmtree(home, ignore_errors=True)


def main():
    os.makedirs(SHOTS, exist_ok=True)
    shots = [os.path.join(SHOTS, name) for name in ("shell-main-and-overlay.png",
                                                   "shell-table-hud.png")]
    for shot in shots:
        if os.path.exists(shot):
            os.remove(shot)
    shell_run(shots[0])
    tracking_run(shots[1])
    give_up_run()
    t.done()


main()

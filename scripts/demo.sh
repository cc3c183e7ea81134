#!/usr/bin/env bash
# A first look at Feltwise without PokerStars: generated hands, a server of their own, and one
# table that keeps playing.
#
# usage: scripts/demo.sh BUILD_DIR [PORT]
#
# Generates about 50,000 hands at four tables (hero "Hero") into BUILD_DIR/demo/hands once,
# starts feltwise-server on PORT (default 8765) with its data folder in BUILD_DIR/demo/home
# (never your own ~/.feltwise), onboarded and watching that folder, and opens the browser on it.
# The generator dates each file when its last hand was over, in the past, so none of them is
# live. While it runs, `feltwise-cli gen --live` appends a hand to one more table every 5
# seconds, so the live HUD has that table to show. Ctrl-C stops both.
set -euo pipefail

build=$(cd "${1:?usage: scripts/demo.sh BUILD_DIR [PORT]}" && pwd)
port=${2:-8765}
demo="$build/demo"
hands="$demo/hands"
cli="$build/bin/feltwise-cli"
server="$build/bin/feltwise-server"
url="http://localhost:$port"

if [ ! -d "$hands" ] || [ -z "$(ls -A "$hands" 2>/dev/null)" ]; then
  echo "demo: generating about 50,000 hands into $hands"
  "$cli" gen --seed 2026 --hands 50000 --tables 4 --out "$hands" >/dev/null
fi
mkdir -p "$demo/home"

pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT TERM

HOME="$demo/home" "$server" --no-browser --port "$port" &
pids+=($!)

# Waits for the server, then onboards the demo user once (later runs find him onboarded).
python3 - "$port" "$hands" <<'EOF'
import json, sys, time, urllib.request
port, folder = sys.argv[1], sys.argv[2]
base = f"http://127.0.0.1:{port}"
def call(method, path, body=None):
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(base + path, data=data, method=method,
                                 headers={"Content-Type": "application/json"} if data else {})
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.loads(r.read())
deadline = time.monotonic() + 60
while True:
    try:
        state = call("GET", "/api/onboarding")
        break
    except OSError:
        if time.monotonic() > deadline:
            sys.exit(f"demo: the server did not answer on port {port}")
        time.sleep(0.2)
if not state["onboarded"]:
    call("POST", "/api/onboarding",
         {"hero_name": "Hero", "skill_level": "intermediate", "hh_folder": folder})
    print(f"demo: onboarded as Hero, watching {folder}")
EOF

"$cli" gen --live --seed "$RANDOM" --every 5 --out "$hands/live" >/dev/null &
pids+=($!)

echo "demo: Feltwise is at $url (Ctrl-C stops it)"
if command -v xdg-open >/dev/null && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  xdg-open "$url" >/dev/null 2>&1 || true
fi
wait "${pids[0]}"

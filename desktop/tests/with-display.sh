#!/usr/bin/env bash
# with-display.sh COMMAND [ARG]...: runs COMMAND on a display of its own, as xdotool's
# t/ephemeral-x.sh: Xvfb (1920x1080, 24 bits) on a display number it picks itself, with openbox
# managing the windows; exits with COMMAND's status and stops both servers.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: with-display.sh COMMAND [ARG]..." >&2
  exit 2
fi
dir=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# Waits up to 20 s for a condition (a command), checking every 50 ms.
wait_for() {
  local deadline=$((SECONDS + 20))
  until "$@" >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
      echo "with-display.sh: timed out waiting for: $*" >&2
      return 1
    fi
    sleep 0.05
  done
}

# Xvfb writes the display number it found free to the descriptor once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
wait_for test -s "$dir/display" || { cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
wait_for xdpyinfo

# openbox runs its --startup command once it manages windows (naming its check window on the
# root comes earlier, while a window mapped then may still go unmanaged).
openbox --sm-disable --startup "touch $dir/wm-ready" >"$dir/openbox.log" 2>&1 &
wm_pid=$!
wait_for test -e "$dir/wm-ready" || { cat "$dir/openbox.log" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
if [ $status -ne 0 ] && [ -s "$dir/openbox.log" ]; then
  echo "with-display.sh: openbox said:" >&2
  cat "$dir/openbox.log" >&2
fi
exit $status

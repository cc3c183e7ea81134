#!/bin/bash
# with-display.sh COMMAND [ARG...]: runs COMMAND under a virtual X server of its own (Xvfb on
# a free display, 1600×1000 at 24 bits) with the openbox window manager and, when installed,
# the xcompmgr compositing manager (so see-through windows show what lies beneath), then stops
# them and exits with COMMAND's status. As xdotool's t/ephemeral-x.sh. Xvfb names its display once it
# accepts clients, and openbox says it has started, each through a pipe: no fixed waits.
set -u
tmp=$(mktemp -d)
xvfb_pid= wm_pid= cm_pid=
cleanup() {
  [ -n "$cm_pid" ] && kill "$cm_pid" 2>/dev/null && wait "$cm_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

mkfifo "$tmp/display" "$tmp/wm"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$tmp/display" \
  >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r number <"$tmp/display"
if [ -z "${number:-}" ]; then
  echo "with-display: Xvfb did not start" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"

openbox --sm-disable --startup "sh -c 'echo started >$tmp/wm'" >"$tmp/wm.log" 2>&1 &
wm_pid=$!
read -r started <"$tmp/wm"
if [ "${started:-}" != started ]; then
  echo "with-display: openbox did not start" >&2
  cat "$tmp/wm.log" >&2
  exit 1
fi

if command -v xcompmgr >/dev/null; then
  xcompmgr >"$tmp/cm.log" 2>&1 &
  cm_pid=$!
fi

"$@"

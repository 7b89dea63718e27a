#!/usr/bin/env bash
# The clock installed and removed for real: installs the build into a temporary prefix with a temporary home,
# starts the installed clock under Xvfb, and runs the installed uninstaller on its install log through the
# wizard's pages by keys. The clock must close on its close request, its autostart entry, settings key and
# installed files must go, the clock's data folder must be offered and removed by Delete All, and a second
# run on the same log must finish without error.
#
#   uninstall_e2e.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zt-e2e-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null; then
    mkdir -p "$build/test-output" && import -window root "$build/test-output/uninstall-e2e-failed.png" || true
    for w in $(xdotool search --name . 2>/dev/null); do echo "window: $(xdotool getwindowname "$w")" >&2; done
  fi
  if [ -n "${drovan:-}" ]; then
    if ended "$drovan"; then wait "$drovan" && echo "drovan ended: 0" >&2 || echo "drovan ended: $?" >&2; else echo "drovan runs" >&2; fi
  fi
  for f in install clock drovan drovan2; do
    [ -s "$work/$f.log" ] && { echo "--- $f.log" >&2; tail -20 "$work/$f.log" >&2; }
  done
  exit 1
}
# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}
gone() { [ ! -e "$1" ] && [ ! -L "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1; }
has_window() { [ -n "$(window "$1")" ]; }
# press NAME KEYS...: sends the keys to the visible window whose name matches.
press() {
  local name=$1 w
  shift
  wait_for 60 has_window "$name" || fail "no window named $name"
  w=$(window "$name")
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  sleep 0.5
  for key in "$@"; do
    # A key that closes its window ends xdotool before it lets the key go; the server would then repeat it
    # into the next window that takes the focus.
    xdotool key --window "$w" "$key" 2>/dev/null || true
    xdotool keyup "$key" 2>/dev/null || true
    sleep 0.4
  done
}

# start_x: a fresh X server (with openbox when installed) for the programs that follow.
xserver=()
start_x() {
  for p in "${xserver[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xserver=($!)
  pids+=($!)
  wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=:$(head -1 "$work/display")
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    xserver+=($!)
    pids+=($!)
  fi
}

export HOME=$work/home XDG_RUNTIME_DIR=$work/run
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME QT_QPA_PLATFORM
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The unit tests look for leaks; here the programs are ended as a user ends them.
export ASAN_OPTIONS=detect_leaks=0

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install"
log=$prefix/share/zentick/zentick.xui
[ -s "$log" ] || fail "no install log at $log"
grep -qxF "Exec=\"$prefix/bin/drovan\" \"/file:$log\"" "$prefix/share/applications/zentick-uninstall.desktop" ||
  fail "the uninstall menu entry does not run drovan on the log"
# Everything installed but the uninstaller and its log goes with the uninstall.
mapfile -t installed < <(find "$prefix" -type f ! -path "$prefix/bin/drovan" ! -path "$log")
((${#installed[@]} >= 5)) || fail "too few installed files: ${installed[*]}"

start_x
data=$HOME/.config/Velmora/Zentick
autostart=$HOME/.config/autostart/Velmora-Zentick.desktop
registry=$HOME/.config/velmora/registry/HKEY_CURRENT_USER.txt
"$prefix/bin/zentick" >"$work/clock.log" 2>&1 &
clock=$!
pids+=($clock)
wait_for 90 test -f "$autostart" || fail "the clock wrote no autostart entry"
wait_for 90 has_window '^Velmora Zentick$' || fail "the clock shows no window"
[ -d "$data" ] || fail "the clock made no data folder"
grep -q '"Zentick"' "$registry" || fail "the clock wrote no settings key"

# First run: Next on the welcome page; the clock is asked to close and the log is undone.
"$prefix/bin/drovan" "/file:$log" >"$work/drovan.log" 2>&1 &
drovan=$!
pids+=($drovan)
press '^Uninstall$' Return
wait_for 60 ended "$clock" || fail "the clock did not close on the close request"
wait_for 60 gone "$prefix/lib/zentick" || fail "the installed folder is still there"
for f in "${installed[@]}"; do gone "$f" || fail "$f is still installed"; done
gone "$autostart" || fail "the autostart entry is still there"
! grep -q '"Zentick"' "$registry" || fail "the settings key is still there"
[ -d "$data" ] || fail "the data folder went before it was offered"
# The finish page: Delete All asks once (clicked at its place on the page: which button has the focus after
# the page change is the window manager's business); Delete, before the default Cancel, confirms.
sleep 2
if command -v import >/dev/null; then
  mkdir -p "$build/test-output/uninstaller"
  import -window root "$build/test-output/uninstaller/e2e-finish-page.png" || true
fi
w=$(window '^Uninstall$')
xdotool mousemove --window "$w" 129 285 click 1
press '^Confirm Delete' shift+Tab space
wait_for 30 gone "$data" || fail "Delete All left the data folder"
press '^Uninstall$' Escape
wait_for 60 ended "$drovan" || fail "the wizard did not close"
wait "$drovan" || fail "drovan ended with $?"
! grep -q "could not be undone" "$work/drovan.log" || fail "items failed"

# Second run on the same log: everything is gone already, and that is no error.
"$prefix/bin/drovan" "/file:$log" >"$work/drovan2.log" 2>&1 &
drovan=$!
pids+=($drovan)
press '^Uninstall$' Return
sleep 3
press '^Uninstall$' Escape
wait_for 60 ended "$drovan" || fail "the second wizard did not close"
wait "$drovan" || fail "the second drovan ended with $?"
! grep -q "could not be undone" "$work/drovan2.log" || fail "the second run reported failures"
echo "PASS"

# Drives a Windows build's Oxbrin5150.exe under Wine on the build tree's private Xvfb the
# way a person does: start it on a data folder, find its window, read its emulated screen
# from screenshots, type and point with xdotool, close it with WM_CLOSE. Sourced by scripts.
#
#   ws_make_data BUILD_DIR          a fresh data folder in ws_data, removed on exit with the
#                                   program's log (the program is ended first if still running)
#   ws_start BUILD_DIR DATA_DIR     start the program with --preview-data DATA_DIR
#   ws_find_window SECONDS          wait for the window; sets DISPLAY and ws_x ws_y ws_w ws_h
#   ws_wait_screen MODE SECONDS     wait until window_screen.py MODE holds on a screenshot
#   ws_viewport                     prints the emulated screen's "LEFT TOP WIDTH HEIGHT"
#   ws_type TEXT                    types TEXT and presses Enter
#   ws_close [KEYS]                 closes the program (WM_CLOSE, or the keys pressed on the
#                                   window); fails unless it exits 0 and logs its stop
# ws_shot names the screenshot file (set it before ws_wait_screen); ws_pid is the program's
# Wine process. Each function prints what went wrong and returns 1.

ws_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ws_wine_run="$ws_here/../../cmake/wine-run.sh"
ws_pid=
ws_shot=

ws_make_data() {  # BUILD_DIR
  ws_data=$(mktemp -d "$1/preview-data.XXXXXX")
  trap 'ws_kill; rm -rf "$ws_data" "$ws_data.log"' EXIT
}

ws_start() {  # BUILD_DIR DATA_DIR
  ws_build=$(cd "$1" && pwd)
  ws_data=$2
  ws_state="$ws_build/wine"
  ws_log="$ws_data.log"
  "$ws_wine_run" "$ws_state" "$ws_build/Oxbrin5150.exe" --preview-data "Z:$ws_data" >"$ws_log" 2>&1 &
  ws_pid=$!
}

# The Windows process itself: Wine runs it as a Linux process of that name.
ws_program_pid() {
  local candidate
  for candidate in $(pgrep -f "Oxbrin5150.exe --preview-data Z:$ws_data"); do
    [ "$(cat "/proc/$candidate/comm" 2>/dev/null)" = "Oxbrin5150.exe" ] && echo "$candidate" && return 0
  done
  return 1
}

ws_find_window() {  # SECONDS: this program's window, never another instance's
  local deadline=$((SECONDS + $1)) window= geometry pid
  while [ $SECONDS -lt $deadline ]; do
    pid=$(ws_program_pid)
    if [ -n "$pid" ] && [ -s "$ws_state/display" ]; then
      export DISPLAY=":$(tr -d '[:space:]' <"$ws_state/display")"
      window=$(xdotool search --onlyvisible --pid "$pid" --name '^Oxbrin Free' 2>/dev/null | head -n 1)
      [ -n "$window" ] && break
    fi
    kill -0 "$ws_pid" 2>/dev/null || { echo "the program ended early"; cat "$ws_log"; return 1; }
    sleep 0.5
  done
  [ -n "$window" ] || { echo "no window within $1 s"; return 1; }
  geometry=$(xdotool getwindowgeometry --shell "$window")
  ws_x=$(sed -n 's/^X=//p' <<<"$geometry")
  ws_y=$(sed -n 's/^Y=//p' <<<"$geometry")
  ws_w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  ws_h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
}

ws_screen() {  # MODE: one screenshot, checked
  import -display "$DISPLAY" -window root "$ws_shot" 2>/dev/null &&
    python3 "$ws_here/window_screen.py" "$ws_shot" "$ws_x" "$ws_y" "$ws_w" "$ws_h" "$1"
}

ws_wait_screen() {  # MODE SECONDS
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    ws_screen "$1" && return 0
    kill -0 "$ws_pid" 2>/dev/null || { echo "the program ended while waiting for '$1'"; return 1; }
    sleep 0.5
  done
  echo "the screen did not reach '$1' within $2 s"
  return 1
}

ws_viewport() {
  ws_screen viewport
}

ws_type() {  # TEXT
  xdotool type --delay 100 "$1"
  xdotool key Return
}

ws_close() {  # [KEYS]
  local code=
  if [ $# -gt 0 ]; then
    xdotool key "$1"
  else
    # WM_CLOSE to every instance: the tests that start the program run one at a time.
    "$ws_wine_run" "$ws_state" taskkill /im Oxbrin5150.exe >/dev/null 2>&1
  fi
  for _ in $(seq 1 120); do
    if ! kill -0 "$ws_pid" 2>/dev/null; then
      wait "$ws_pid"
      code=$?
      break
    fi
    sleep 0.5
  done
  ws_pid=
  if [ "$code" != "0" ]; then
    echo "the program did not close cleanly (exit ${code:-none})"
    cat "$ws_log"
    return 1
  fi
  if ! grep -q '"event":"stop"' "$ws_data/session.log"; then
    echo "session.log has no stop line"
    return 1
  fi
}

# Ends a program still running (for an EXIT trap).
ws_kill() {
  local pid
  [ -n "$ws_pid" ] || return 0
  pid=$(ws_program_pid) && kill "$pid" 2>/dev/null
  kill "$ws_pid" 2>/dev/null
  ws_pid=
}

#!/usr/bin/env bash
# Starts a Windows build's Oxbrin5150.exe under Wine on the build tree's private Xvfb
# with --preview-data on a fresh data folder, waits until the DOS prompt is the last
# text on its emulated screen, saves a screenshot of the display, checks that the window
# is lit and shows text, and closes the program the way a user does (WM_CLOSE).
# Usage: window-preview.sh BUILD_DIR SHOT.png [TIMEOUT_SECONDS [MEASURE_SECONDS]]
# With MEASURE_SECONDS it also lets the program run that long at the prompt and prints
# its processor time over that wall time (percent of one core). With OXB_PREVIEW_TYPE set
# it types that command line at the prompt (xdotool) and waits for at least
# OXB_PREVIEW_ROWS text rows (default 5) before the screenshot.
# Exit 0 when all went well; 1 otherwise (the screenshot is still saved when possible).
set -u
build=$(cd "$1" && pwd)
shot=$2
timeout=${3:-240}
measure=${4:-0}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../cmake/wine-run.sh"
state="$build/wine"
mkdir -p "$(dirname "$shot")"
data=$(mktemp -d "$build/preview-data.XXXXXX")
log="$data.log"
cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$data"
}
trap cleanup EXIT

"$wine_run" "$state" "$build/Oxbrin5150.exe" --preview-data "Z:$data" >"$log" 2>&1 &
program_pid=$!

deadline=$((SECONDS + timeout))
window=
geometry=
while [ $SECONDS -lt $deadline ]; do
  if [ -s "$state/display" ]; then
    export DISPLAY=":$(tr -d '[:space:]' <"$state/display")"
    window=$(xdotool search --name '^Oxbrin Free' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
  fi
  kill -0 "$program_pid" 2>/dev/null || { echo "window-preview: the program ended early"; cat "$log"; exit 1; }
  sleep 0.5
done
[ -n "$window" ] || { echo "window-preview: no window within ${timeout} s"; exit 1; }
geometry=$(xdotool getwindowgeometry --shell "$window")
x=$(sed -n 's/^X=//p' <<<"$geometry"); y=$(sed -n 's/^Y=//p' <<<"$geometry")
w=$(sed -n 's/^WIDTH=//p' <<<"$geometry"); h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")

prompt=0
while [ $SECONDS -lt $deadline ]; do
  import -display "$DISPLAY" -window root "$shot" 2>/dev/null &&
    python3 "$here/window_screen.py" "$shot" "$x" "$y" "$w" "$h" prompt && { prompt=1; break; }
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 1
done
status=0
if [ $prompt -eq 1 ] && [ -n "${OXB_PREVIEW_TYPE:-}" ]; then
  echo "window-preview: DOS prompt on the screen after ${SECONDS} s; typing '$OXB_PREVIEW_TYPE'"
  xdotool type --delay 100 "$OXB_PREVIEW_TYPE"
  xdotool key Return
  prompt=0
  while [ $SECONDS -lt $deadline ]; do
    import -display "$DISPLAY" -window root "$shot" 2>/dev/null &&
      python3 "$here/window_screen.py" "$shot" "$x" "$y" "$w" "$h" "rows:${OXB_PREVIEW_ROWS:-5}" && { prompt=1; break; }
    sleep 1
  done
  [ $prompt -eq 1 ] || echo "window-preview: the typed command showed no answer"
fi
if [ $prompt -eq 1 ]; then
  echo "window-preview: the screen is ready after ${SECONDS} s"
  python3 "$here/window_screen.py" "$shot" "$x" "$y" "$w" "$h" check || status=1
  if [ "$measure" -gt 0 ]; then
    # The Windows process itself (Wine runs it as a Linux process of that name).
    pid=
    for candidate in $(pgrep -f "Oxbrin5150.exe --preview-data Z:$data"); do
      [ "$(cat "/proc/$candidate/comm" 2>/dev/null)" = "Oxbrin5150.exe" ] && pid=$candidate
    done
    ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
    hz=$(getconf CLK_TCK)
    before=$(ticks); start=$(date +%s.%N)
    sleep "$measure"
    after=$(ticks); end=$(date +%s.%N)
    awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v hz="$hz" 'BEGIN {
      cpu = (a - b) / hz; wall = e - s
      printf "window-preview: %.2f s processor time in %.2f s at the prompt: %.1f%% of one core\n", cpu, wall, 100 * cpu / wall }'
  fi
else
  echo "window-preview: no DOS prompt within ${timeout} s"
  status=1
fi

"$wine_run" "$state" taskkill /im Oxbrin5150.exe >/dev/null 2>&1
code=
for _ in $(seq 1 120); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid"
    code=$?
    break
  fi
  sleep 0.5
done
program_pid=
if [ "$code" != "0" ]; then
  echo "window-preview: the program did not close cleanly (exit ${code:-none})"
  cat "$log"
  status=1
elif ! grep -q '"event":"stop"' "$data/session.log"; then
  echo "window-preview: session.log has no stop line"
  status=1
fi
echo "window-preview: screenshot $shot"
exit $status

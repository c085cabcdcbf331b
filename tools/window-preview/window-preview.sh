#!/usr/bin/env bash
# Starts a Windows build's Oxbrin5150.exe under Wine on the build tree's private Xvfb
# with --preview-data on a fresh data folder, waits until the DOS prompt is the last
# text on its emulated screen, saves a screenshot of the display, checks that the window
# is lit and shows text, and closes the program the way a user does (WM_CLOSE).
# Usage: window-preview.sh BUILD_DIR SHOT.png [TIMEOUT_SECONDS [MEASURE_SECONDS]]
# With MEASURE_SECONDS it also lets the program run that long at the prompt and prints
# its processor time over that wall time (percent of one core).
# Exit 0 when all went well; 1 otherwise (the screenshot is still saved when possible).
set -u
build=$(cd "$1" && pwd)
timeout=${3:-240}
measure=${4:-0}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_session.sh"
ws_shot=$2
mkdir -p "$(dirname "$ws_shot")"
ws_make_data "$build"
data=$ws_data

fail() {
  echo "window-preview: $*"
  echo "window-preview: screenshot $ws_shot"
  exit 1
}

ws_start "$build" "$data"
ws_find_window "$timeout" || fail "no window"
ws_wait_screen prompt "$timeout" || fail "no DOS prompt within ${timeout} s"
echo "window-preview: the screen is ready after ${SECONDS} s"
status=0
ws_screen check || status=1
if [ "$measure" -gt 0 ]; then
  pid=$(ws_program_pid)
  ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  hz=$(getconf CLK_TCK)
  before=$(ticks); start=$(date +%s.%N)
  sleep "$measure"
  after=$(ticks); end=$(date +%s.%N)
  awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v hz="$hz" 'BEGIN {
    cpu = (a - b) / hz; wall = e - s
    printf "window-preview: %.2f s processor time in %.2f s at the prompt: %.1f%% of one core\n", cpu, wall, 100 * cpu / wall }'
fi
ws_close || status=1
echo "window-preview: screenshot $ws_shot"
exit $status

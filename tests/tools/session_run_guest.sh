#!/usr/bin/env bash
# session-run on the guest kit: boots C: to its prompt, writes a file from DOS that is
# on the hard-disk image after the session stopped, and 10 s of running give 600 frames.
# Under Wine also both audio roads: the null device opens, no device leaves it closed.
# Usage: session_run_guest.sh SESSION_RUN KIT_DIR [EMULATOR...]
set -u
session_run=$1
kit=$2
shift 2
. "$(dirname "$0")/../support/guest_kit.sh"
require_guest_kit "$kit"
# A Windows console program ends its lines with CR LF.
run_tool() {  # OUTPUT ARGS...
  local output=$1
  shift
  "$@" >"$output.raw" 2>&1
  local code=$?
  tr -d '\r' <"$output.raw" >"$output"
  return $code
}
win_path() { if [ $# -gt 0 ] && [ -n "${emulator:-}" ]; then echo "Z:$1"; else echo "$1"; fi; }
emulator="$*"
kit_arg=$(win_path "$(cd "$kit" && pwd)")
data_arg=$(win_path "$work/data")

run_tool "$work/first.txt" "$@" "$session_run" "$kit_arg" "$data_arg" --wait 'C:\>' --type 'echo hi>T.TXT{Enter}' \
  --type 'type T.TXT{Enter}' --wait hi
code=$?
cat "$work/first.txt"
[ "$code" -eq 0 ] || { echo "FAIL: session-run exited $code"; exit 1; }
if [ "$(MTOOLS_SKIP_CHECK=1 mtype -i "$work/data/HardDisk.img@@32256" ::T.TXT)" != $'hi\r' ]; then
  echo "FAIL: T.TXT is not on C:"
  exit 1
fi

run_tool "$work/second.txt" "$@" "$session_run" "$kit_arg" "$data_arg" --wait 'C:\>' --run 10
code=$?
grep -v '^ *$' "$work/second.txt"
[ "$code" -eq 0 ] || { echo "FAIL: session-run exited $code"; exit 1; }
frames=$(sed -n 's/^run: \([0-9]*\) frames.*/\1/p' "$work/second.txt")
if [ -z "$frames" ] || [ "$frames" -lt 595 ] || [ "$frames" -gt 605 ]; then
  echo "FAIL: 10 s ran ${frames:-no} frames, not 600 +/- 5"
  exit 1
fi
if [ -n "$emulator" ]; then
  # Wine's null ALSA device plays in real time; without audio drivers no device opens.
  grep -q '^audioOpen: 1$' "$work/second.txt" || { echo "FAIL: no wave device opened"; exit 1; }
  OXB_WINE_NO_AUDIO=1 run_tool "$work/third.txt" "$@" "$session_run" "$kit_arg" "$data_arg" --wait 'C:\>' --run 1
  grep -q '^audioOpen: 0$' "$work/third.txt" && grep -q '^audioBuffers: 0$' "$work/third.txt" &&
    grep -q '^audioDrops: 0$' "$work/third.txt" && grep -q '^fatalError: $' "$work/third.txt" ||
    { cat "$work/third.txt"; echo "FAIL: the machine did not run silently without a device"; exit 1; }
fi
echo "PASS"

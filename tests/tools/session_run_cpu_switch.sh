#!/usr/bin/env bash
# session-run on the guest kit through every processor: 8088 -> 80386 -> 80286 -> 80486
# -> 8088 on the same C:. A file written from DOS on the 8088 is read back after each
# change, one written on the 80486 is read on the 8088, and both are on the hard-disk
# image after the session stopped. On the 80386 C: is listed through the media store
# (which takes it from the running engine and gives it back) before DOS writes to it:
# that write too must reach the image.
# Usage: session_run_cpu_switch.sh SESSION_RUN KIT_DIR ENGINE_DIR EMULATOR...
set -u
session_run=$1
kit=$2
engine=$3
shift 3
. "$(dirname "$0")/../support/guest_kit.sh"
require_guest_kit "$kit"

app_folder_with_engine "$kit" "$engine"

read_back=(--wait 'C:\>' --type 'type KEEP.TXT{Enter}' --wait oxbfile)
"$@" "$session_run" "Z:$work/app/assets" "Z:$work/data" \
  --wait 'C:\>' --type 'echo oxbfile>KEEP.TXT{Enter}' --type 'type KEEP.TXT{Enter}' --wait oxbfile \
  --cpu 80386 "${read_back[@]}" --list 'C:\' --type 'echo listed>LISTED.TXT{Enter}' \
  --type 'type LISTED.TXT{Enter}' --wait listed \
  --cpu 80286 "${read_back[@]}" \
  --cpu 80486 "${read_back[@]}" --type 'echo from486>ENG.TXT{Enter}' --type 'type ENG.TXT{Enter}' --wait from486 \
  --cpu 8088 "${read_back[@]}" --type 'type ENG.TXT{Enter}' --wait from486 \
  --type 'type LISTED.TXT{Enter}' --wait listed \
  >"$work/out.raw" 2>&1
code=$?
tr -d '\r' <"$work/out.raw" | grep -v '^ *$'
[ "$code" -eq 0 ] || { echo "FAIL: session-run exited $code"; exit 1; }
grep -q '^list: C:\\ ok [1-9][0-9]* entries' "$work/out.raw" || { echo "FAIL: C: was not listed"; exit 1; }
for model in 80386 80286 80486 8088; do
  grep -q "^cpu: $model after" "$work/out.raw" || { echo "FAIL: no change to $model"; exit 1; }
done
image="$work/data/HardDisk.img@@32256"
[ "$(MTOOLS_SKIP_CHECK=1 mtype -i "$image" ::KEEP.TXT)" = $'oxbfile\r' ] || { echo "FAIL: KEEP.TXT is not on C:"; exit 1; }
[ "$(MTOOLS_SKIP_CHECK=1 mtype -i "$image" ::ENG.TXT)" = $'from486\r' ] || { echo "FAIL: ENG.TXT is not on C:"; exit 1; }
[ "$(MTOOLS_SKIP_CHECK=1 mtype -i "$image" ::LISTED.TXT)" = $'listed\r' ] || { echo "FAIL: LISTED.TXT is not on C:"; exit 1; }
echo "PASS"

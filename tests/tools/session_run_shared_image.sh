#!/usr/bin/env bash
# session-run on the guest kit on the 80386: DOS writes a file to A:, and right after it
# A:'s image is mounted into B: through the media store, before the engine has saved the
# write on its own. B:'s copy must hold the file and be a clean FAT volume.
# Usage: session_run_shared_image.sh SESSION_RUN KIT_DIR ENGINE_DIR EMULATOR...
set -u
session_run=$1
kit=$2
engine=$3
shift 3
. "$(dirname "$0")/../support/guest_kit.sh"
require_guest_kit "$kit"

app_folder_with_engine "$kit" "$engine"

"$@" "$session_run" "Z:$work/app/assets" "Z:$work/data" \
  --wait 'C:\>' --cpu 80386 --wait 'C:\>' \
  --type 'echo shared>A:\SHARED.TXT{Enter}' --type 'echo written{Enter}' --wait written \
  --mount-b "Z:$work/data/DOS.img" \
  >"$work/out.raw" 2>&1
code=$?
tr -d '\r' <"$work/out.raw" | grep -v '^ *$'
[ "$code" -eq 0 ] || { echo "FAIL: session-run exited $code"; exit 1; }
grep -q '^mount-b: ok' "$work/out.raw" || { echo "FAIL: B: was not mounted"; exit 1; }
copies=("$work"/data/Media/floppy-*.img)
[ "${#copies[@]}" -eq 1 ] && [ -f "${copies[0]}" ] || { echo "FAIL: no single copy in Media: ${copies[*]}"; exit 1; }
fsck.fat -n "${copies[0]}" >"$work/fsck.txt" 2>&1 || { cat "$work/fsck.txt"; echo "FAIL: B:'s copy is not clean"; exit 1; }
[ "$(MTOOLS_SKIP_CHECK=1 mtype -i "${copies[0]}" ::SHARED.TXT)" = $'shared\r' ] ||
  { echo "FAIL: SHARED.TXT is not in B:'s copy"; exit 1; }
echo "PASS"

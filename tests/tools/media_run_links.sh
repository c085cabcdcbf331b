#!/usr/bin/env bash
# media-run saving disk images and exporting DOS files to destinations that reach the
# data folder through symbolic links (under Wine: Unix links, which Windows programs
# see as reparse points) or a second name of one of its files: each refused with the
# message for destinations in the data folder, every file of the folder unchanged; a
# link to a folder elsewhere works.
# Usage: media_run_links.sh MEDIA_RUN KIT_DIR [EMULATOR...]
set -u
media_run=$1
kit=$2
shift 2
. "$(dirname "$0")/../support/guest_kit.sh"
require_guest_kit "$kit"
emulator="$*"
kit_arg=$(win_path "$(cd "$kit" && pwd)")
data="$work/data"
save_refused="Choose an export location outside the active machine folder."
export_refused="Choose a new export folder outside the machine directory."

run() {  # OUTPUT SCRIPT
  ${emulator} "$media_run" "$(win_path "$data")" "$kit_arg" "$(win_path "$2")" >"$1.raw" 2>&1
  local code=$?
  tr -d '\r' <"$1.raw" >"$1"
  return $code
}

# A private floppy copy in B: and a backup of C:.
cat >"$work/setup.txt" <<SCRIPT
ok MountFloppy drive=1 path="$(win_path "$(cd "$kit" && pwd)/dos/msdos400.img")"
ok ModifyEntry op=NewFolder name=NEWDIR restarted=1
SCRIPT
run "$work/setup.out" "$work/setup.txt" || { cat "$work/setup.out"; echo "FAIL: the set-up did not run"; exit 1; }
copy=$(ls "$data/Media" | head -n 1)
backup=$(ls "$data/Backups" | head -n 1)
[ -n "$copy" ] && [ -n "$backup" ] || { echo "FAIL: no private copy or backup to aim at"; exit 1; }

ln -s "$data" "$work/machine-folder-link"
ln -s "$data/Media" "$work/media-link"
ln -s "$data/Backups" "$work/backups-link"
ln -s "$data/HardDisk.img" "$work/hard-disk-link.img"
ln "$data/DOS.img" "$work/second-name.img"
mkdir "$work/elsewhere"
ln -s "$work/elsewhere" "$work/elsewhere-link"

cat >"$work/links.txt" <<SCRIPT
fail SaveDiskImage drive=0 path="$(win_path "$work/machine-folder-link/HardDisk.img")" message="$save_refused"
fail SaveDiskImage drive=2 path="$(win_path "$work/machine-folder-link/NEW.IMG")" message="$save_refused"
fail SaveDiskImage drive=2 path="$(win_path "$work/media-link/$copy")" message="$save_refused"
fail SaveDiskImage drive=0 path="$(win_path "$work/backups-link/$backup")" message="$save_refused"
fail SaveDiskImage drive=0 path="$(win_path "$work/machine-folder-link/Backups/$backup")" message="$save_refused"
fail SaveDiskImage drive=0 path="$(win_path "$work/hard-disk-link.img")" message="$save_refused"
fail SaveDiskImage drive=2 path="$(win_path "$work/second-name.img")" message="$save_refused"
fail ExportFiles dos=C:\\AUTOEXEC.BAT path="$(win_path "$work/machine-folder-link/OUT")" message="$export_refused"
fail ExportFiles dos=C:\\AUTOEXEC.BAT path="$(win_path "$work/media-link/OUT")" message="$export_refused"
ok SaveDiskImage drive=2 path="$(win_path "$work/elsewhere-link/saved.img")"
ok ExportFiles dos=C:\\AUTOEXEC.BAT path="$(win_path "$work/elsewhere-link/OUT")"
SCRIPT
# Every file of the data folder but the start-up's staging files, which each start adds.
fingerprint() {
  (cd "$data" && find . -path ./ImportStaging -prune -o -type f ! -name machine.lock -print0 | sort -z |
    xargs -0 sha256sum)
}
before=$(fingerprint)
second=$(sha256sum <"$work/second-name.img")
run "$work/links.out" "$work/links.txt"
code=$?
cat "$work/links.out"
[ "$code" = 0 ] || { echo "FAIL: a destination did not answer as expected"; exit 1; }
[ "$(fingerprint)" = "$before" ] || { diff <(echo "$before") <(fingerprint); echo "FAIL: a file of the data folder changed"; exit 1; }
[ "$(sha256sum <"$work/second-name.img")" = "$second" ] || { echo "FAIL: the second name changed"; exit 1; }
cmp -s "$work/elsewhere/saved.img" "$data/HardDisk.img" || { echo "FAIL: the image saved elsewhere differs"; exit 1; }
echo "PASS"

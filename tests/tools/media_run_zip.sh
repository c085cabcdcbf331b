#!/usr/bin/env bash
# media-run with the ZIP import program: an archive imported into the kit's C: shows
# its files through mtools and leaves a clean file system; hostile archives (encrypted,
# names that collide after case folding) and steps naming no drive fail and leave C:
# byte-identical.
# Usage: media_run_zip.sh MEDIA_RUN ZIPIMPORT KIT_DIR [EMULATOR...]
set -u
media_run=$1
zipimport=$2
kit=$3
shift 3
. "$(dirname "$0")/../support/guest_kit.sh"
require_guest_kit "$kit"
emulator="$*"

# The program lies beside the assets folder.
mkdir -p "$work/app"
cp -r "$kit" "$work/app/assets"
cp "$zipimport" "$work/app/"
mkdir -p "$work/src/GAME" "$work/evil"
printf 'play\r\n' >"$work/src/GAME/PLAY.TXT"
printf 'read me\r\n' >"$work/src/README.TXT"
(cd "$work/src" && zip -qr "$work/good.zip" GAME README.TXT)
(cd "$work/src" && zip -qr -P secret "$work/locked.zip" README.TXT)
printf 'a' >"$work/evil/a.txt"
printf 'b' >"$work/evil/A.TXT"
(cd "$work/evil" && zip -q "$work/twins.zip" a.txt A.TXT)

cat >"$work/script.txt" <<SCRIPT
ok ImportZip path="$(win_path "$work/good.zip")" dest=C:\\ restarted=1 message="Imported 2 file(s)"
SCRIPT
cat >"$work/hostile.txt" <<SCRIPT
fail ImportZip path="$(win_path "$work/locked.zip")" dest=C:\\ restarted=0
fail ImportZip path="$(win_path "$work/twins.zip")" dest=C:\\ restarted=0
fail PreviewZip path="$(win_path "$work/twins.zip")"
fail ListFolder drive=4 message="Invalid drive."
fail FlushDrives drive=-1 message="Invalid drive."
SCRIPT

run() {  # SCRIPT
  "$@" >"$work/out.raw" 2>&1
  local code=$?
  tr -d '\r' <"$work/out.raw"
  return $code
}
data="$work/data"
run ${emulator} "$media_run" "$(win_path "$data")" "$(win_path "$work/app/assets")" "$(win_path "$work/script.txt")" ||
  { echo "FAIL: the import did not answer as expected"; exit 1; }

start=$(od -An -t u4 -j 454 -N 4 "$data/HardDisk.img" | tr -d ' ')
image="$data/HardDisk.img@@$((start * 512))"
listing=$(MTOOLS_SKIP_CHECK=1 mdir -b -/ -i "$image" ::/)
echo "$listing"
# The archive's contents arrive in one folder named after its extraction folder.
play=$(echo "$listing" | grep -i '^::/[^/]*/GAME/PLAY\.TXT$') || { echo "FAIL: GAME/PLAY.TXT is not on C:"; exit 1; }
folder=${play%/GAME/PLAY.TXT}
echo "$listing" | grep -qix "$folder/README.TXT" || { echo "FAIL: README.TXT is not beside GAME"; exit 1; }
[ "$(MTOOLS_SKIP_CHECK=1 mtype -i "$image" "$play")" = $'play\r' ] || { echo "FAIL: PLAY.TXT differs"; exit 1; }
dd if="$data/HardDisk.img" of="$work/volume.img" bs=512 skip="$start" status=none
fsck.fat -n "$work/volume.img" || { echo "FAIL: fsck.fat found faults"; exit 1; }
ls "$data/Backups" | grep -q '^C-before-change-' || { echo "FAIL: no backup"; exit 1; }

before=$(sha256sum <"$data/HardDisk.img")
run ${emulator} "$media_run" "$(win_path "$data")" "$(win_path "$work/app/assets")" "$(win_path "$work/hostile.txt")" ||
  { echo "FAIL: hostile archives did not fail as expected"; exit 1; }
[ "$(sha256sum <"$data/HardDisk.img")" = "$before" ] || { echo "FAIL: a hostile archive changed C:"; exit 1; }
echo "PASS"

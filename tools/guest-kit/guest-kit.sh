#!/usr/bin/env bash
# Builds an assets folder like the product's from the shared FreeDOS images, our firmware
# and the texts in files/. Which file comes from which floppy (the Svarog86 floppy is
# guest/svarog86-720k.img, the boot floppy guest/freedos-boot-1440k.img):
#   firmware/glabios.rom, firmware/vxtx.bin   our assembled firmware
#   dos/msdos400.img                          the boot floppy itself
#   dos/system20.img                          a 20 MB FAT16 hard disk made bootable by the
#                                             Svarog86 floppy's SYS C: in our emulated PC (its
#                                             KERNEL.SYS), with the boot floppy's COMMAND.COM
#                                             and our AUTOEXEC.BAT and CONFIG.SYS
#   mouse/CTMOUSE.EXE                         the Svarog86 floppy's; CTMOUSE.TXT, COPYING.TXT ours
#   bundled/UTILS/EDITOR/EDIT.EXE, EDIT.HLP, bundled/UTILS/TREE.COM   the Svarog86 floppy's
#   bundled/PACKAGES.TXT, RETIRED.TXT, MOVED.TXT, THIRD_PARTY_NOTICES.txt   ours
# The folder is built beside OUT and moved into place only when complete.
set -euo pipefail

usage() {
  echo "usage: guest-kit.sh --testdata DIR --firmware DIR --pcrun EXE --disk-tool EXE --mbr FILE --out DIR" >&2
  exit 2
}

testdata= firmware= pcrun= disk_tool= mbr= out=
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --testdata) testdata=$2 ;;
    --firmware) firmware=$2 ;;
    --pcrun) pcrun=$2 ;;
    --disk-tool) disk_tool=$2 ;;
    --mbr) mbr=$2 ;;
    --out) out=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$testdata" ] && [ -n "$firmware" ] && [ -n "$pcrun" ] && [ -n "$disk_tool" ] && [ -n "$mbr" ] && [ -n "$out" ] || usage

here=$(cd "$(dirname "$0")" && pwd)
svarog="$testdata/guest/svarog86-720k.img"
boot_floppy="$testdata/guest/freedos-boot-1440k.img"
for f in "$svarog" "$boot_floppy" "$firmware/glabios.rom" "$firmware/vxtx.bin" "$mbr"; do
  [ -f "$f" ] || { echo "guest-kit: missing $f" >&2; exit 1; }
done

export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
cylinders=40               # 40 x 16 heads x 63 sectors: 20,643,840 bytes
partition_offset=$((63 * 512))   # the partition starts at cylinder 0, head 1

kit="$out.tmp"
work="$out.work"
rm -rf "$kit" "$work"
mkdir -p "$kit"/{firmware,dos,mouse,bundled/UTILS/EDITOR} "$work"

# DOS text: CR LF line ends.
dos_text() {  # SOURCE DEST
  sed 's/\r*$/\r/' "$1" >"$2"
}

from_svarog() {  # DEST_DIR FILE...
  local dest=$1
  shift
  for name in "$@"; do
    mcopy -n -i "$svarog" "::$name" "$dest/$name"
  done
}

cp "$firmware/glabios.rom" "$firmware/vxtx.bin" "$kit/firmware/"
cp "$boot_floppy" "$kit/dos/msdos400.img"
chmod u+w "$kit/dos/msdos400.img"

# C:: a blank FAT16 disk with our MBR code; the Svarog86 floppy puts its system on it, and
# the shell is then replaced (below).
cp "$svarog" "$work/a.img"
chmod u+w "$work/a.img"
"$disk_tool" "$work/c.img" "$cylinders" "$mbr"
"$pcrun" --rom-dir "$firmware" --a "$work/a.img" --c "$work/c.img" --boot a --timeout 120 \
  --wait-text 'A:\>' --type 'SYS C:{Enter}' --wait-text 'System transferred' --run 3 >"$work/sys.txt" || {
  cat "$work/sys.txt" >&2
  echo "guest-kit: SYS C: did not finish" >&2
  exit 1
}
# The Svarog86 floppy's shell crashes on DOS's critical-error question (an empty or
# write-protected floppy); the boot floppy's asks Abort, Retry, Fail as it should.
mcopy -n -i "$boot_floppy" ::COMMAND.COM "$work/COMMAND.COM"
dos_text "$here/files/AUTOEXEC.BAT" "$work/AUTOEXEC.BAT"
dos_text "$here/files/CONFIG.SYS" "$work/CONFIG.SYS"
mcopy -o -i "$work/c.img@@$partition_offset" "$work/COMMAND.COM" "$work/AUTOEXEC.BAT" "$work/CONFIG.SYS" ::/
mv "$work/c.img" "$kit/dos/system20.img"

from_svarog "$kit/mouse" CTMOUSE.EXE
dos_text "$here/files/CTMOUSE.TXT" "$kit/mouse/CTMOUSE.TXT"
dos_text "$here/files/COPYING.TXT" "$kit/mouse/COPYING.TXT"

# Supplied programs: one entry per package under its category, a folder or (outside
# GAMES) a single file. Manifest lines end with LF; digests are lower-case SHA-256.
from_svarog "$kit/bundled/UTILS/EDITOR" EDIT.EXE EDIT.HLP
from_svarog "$kit/bundled/UTILS" TREE.COM
digest() { sha256sum "$1" | cut -d' ' -f1; }
{
  echo "# Supplied DOS programs, one package a line: CATEGORY/NAME (GAMES, DEV, NET or UTILS)."
  echo "UTILS/EDITOR"
  echo "UTILS/TREE.COM"
} >"$kit/bundled/PACKAGES.TXT"
{
  echo "# Retired files: SHA-256 of the content, then the DOS path; deleted only while unchanged."
  echo "# EDIT lay directly in C:\\UTILS before it had its own folder C:\\UTILS\\EDITOR."
  echo "$(digest "$kit/bundled/UTILS/EDITOR/EDIT.EXE") C:\\UTILS\\EDIT.EXE"
  echo "$(digest "$kit/bundled/UTILS/EDITOR/EDIT.HLP") C:\\UTILS\\EDIT.HLP"
} >"$kit/bundled/RETIRED.TXT"
{
  echo "# Relocated files: SHA-256 of the old copy, its old DOS path, its new DOS path."
  echo "# Nothing has moved yet."
} >"$kit/bundled/MOVED.TXT"

dos_text "$here/files/THIRD_PARTY_NOTICES.txt" "$kit/THIRD_PARTY_NOTICES.txt"

rm -rf "$out" "$work"
mv "$kit" "$out"

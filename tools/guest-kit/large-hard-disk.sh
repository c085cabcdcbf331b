#!/usr/bin/env bash
# large-hard-disk.sh KIT_C_IMAGE OUT [MIB]: a bootable FAT16 hard disk of about MIB
# (default 512) MiB made from the guest kit's C: (dos/system20.img): 16 heads x 63 sectors
# per track, the kit's MBR code with one active FAT16 partition from sector 63, a file
# system from mkfs.fat with the DOS boot code of the kit's partition boot sector, and the
# kit's files (KERNEL.SYS first). OUT is sparse.
set -euo pipefail

[ $# -ge 2 ] && [ $# -le 3 ] || {
  echo "usage: large-hard-disk.sh KIT_C_IMAGE OUT [MIB]" >&2
  exit 2
}
kit=$1 out=$2 mib=${3:-512}
[ -f "$kit" ] || { echo "large-hard-disk: missing $kit" >&2; exit 1; }
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1

heads=16 sectors=63
cylinders=$((mib * 2048 / (heads * sectors)))
hidden=$sectors
part_sectors=$((cylinders * heads * sectors - hidden))
[ "$cylinders" -ge 2 ] && [ "$part_sectors" -le 4194304 ] || {
  echo "large-hard-disk: $mib MiB does not make a FAT16 disk" >&2
  exit 2
}

kit_part=$(od -An -tu4 -j 454 -N 4 "$kit" | tr -d ' ')

le32() {  # VALUE -> four bytes, little-endian, as printf escapes
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}
# CHS of the last sector, or 1023/15/63 where the cylinder does not fit in ten bits.
last=$((hidden + part_sectors - 1))
end_c=$((last / (heads * sectors))) end_h=$((last / sectors % heads)) end_s=$((last % sectors + 1))
[ "$end_c" -le 1023 ] || end_c=1023 end_h=$((heads - 1)) end_s=$sectors
# Active, starts at C0/H1/S1, type 06h (FAT16 over 32 MB).
entry="\\x80\\x01\\x01\\x00\\x06$(printf '\\x%02x\\x%02x\\x%02x' "$end_h" $((end_s | (end_c >> 8) << 6)) $((end_c & 255)))"
entry+="$(le32 "$hidden")$(le32 "$part_sectors")"

rm -f "$out"
truncate -s $((cylinders * heads * sectors * 512)) "$out"
dd if="$kit" of="$out" bs=446 count=1 conv=notrunc status=none
printf "$entry" | dd of="$out" bs=1 seek=446 conv=notrunc status=none
printf '\x55\xaa' | dd of="$out" bs=1 seek=510 conv=notrunc status=none

mkfs.fat -F 16 -g "$heads/$sectors" -h "$hidden" -D 0x80 -M 0xF8 --offset "$hidden" -n LARGEDISK \
  --invariant "$out" >/dev/null
# The kit's DOS boot code, behind the new BPB.
dd if="$kit" of="$out" bs=1 skip=$((kit_part * 512 + 0x3E)) seek=$((hidden * 512 + 0x3E)) count=$((512 - 0x3E)) \
  conv=notrunc status=none

from="$kit@@$((kit_part * 512))"
to="$out@@$((hidden * 512))"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mcopy -n -i "$from" ::/KERNEL.SYS "$work/"
mcopy -i "$to" "$work/KERNEL.SYS" ::/
mdir -b -i "$from" ::/ | while IFS= read -r path; do
  name=${path#::/}
  [ "$name" != KERNEL.SYS ] || continue
  mcopy -s -n -i "$from" "::/$name" "$work/"
  mcopy -s -i "$to" "$work/$name" ::/
done

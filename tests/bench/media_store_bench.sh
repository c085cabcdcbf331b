#!/usr/bin/env bash
# Media store benchmarks (figures, not pass/fail):
#  1. start-up preparation of a 512 MB C: holding 10,000 files with nothing to change:
#     wall time and peak memory of media-run against the image size;
#  2. import of 1,000 small files into C: through the store, beside mcopy of the same
#     files into a copy of the image.
# Usage: media_store_bench.sh MEDIA_RUN KIT_DIR   (an unsanitized native build)
set -eu
media_run=$1
kit=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

# A partitioned FAT16 disk of 512 MB with the kit's system files and 10,000 small files.
image="$work/data/HardDisk.img"
mkdir -p "$work/data" "$work/many"
truncate -s 536870912 "$image"
echo 'start=63, type=6' | sfdisk -q "$image"
mkfs.fat -F 16 --offset 63 -h 63 "$image" >/dev/null
for d in $(seq 0 99); do
  mkdir "$work/many/D$d"
  for f in $(seq 0 99); do printf 'file %d %d\r\n' "$d" "$f" >"$work/many/D$d/F$f.TXT"; done
done
mcopy -s -i "$image@@32256" "$work/many" ::/MANY
kit_image="$kit/dos/system20.img"
kit_start=$(od -An -t u4 -j 454 -N 4 "$kit_image" | tr -d ' ')
mkdir -p "$work/kitroot"
mcopy -s -i "$kit_image@@$((kit_start * 512))" '::/*' "$work/kitroot/"
mcopy -s -i "$image@@32256" "$work/kitroot/"* ::/
touch "$work/empty.txt"

measure() {  # LABEL COMMAND...: wall seconds and the child's peak resident memory
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
label, command = sys.argv[1], sys.argv[2:]
start = time.monotonic()
subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
elapsed = time.monotonic() - start
peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"{label}: {elapsed:.3f} s, peak {peak_kb / 1024:.1f} MB")
PY
}
size_mb=$(( $(stat -c %s "$image") / 1048576 ))
# The first start settles C: (driver, settings, supplied programs); the second has nothing to do.
"$media_run" "$work/data" "$kit" "$work/empty.txt" >/dev/null
backups=$(ls "$work/data/Backups" | wc -l)
measure "start-up, nothing to change, ${size_mb} MB C:" "$media_run" "$work/data" "$kit" "$work/empty.txt"
[ "$(ls "$work/data/Backups" | wc -l)" = "$backups" ] || echo "note: the second start committed a change"

# 1,000 small files: through the store, and with mcopy into a copy of the image.
mkdir -p "$work/thousand"
for f in $(seq 0 999); do printf 'small %d\r\n' "$f" >"$work/thousand/S$f.TXT"; done
printf 'ok ImportFiles path=%s dest=C:\\ restarted=1\n' "$work/thousand" >"$work/import.txt"
cp "$image" "$work/copy.img"
measure "import of 1,000 files through the store" "$media_run" "$work/data" "$kit" "$work/import.txt"
measure "mcopy of the same files into a copy" mcopy -s -i "$work/copy.img@@32256" "$work/thousand" ::/THOUSAND

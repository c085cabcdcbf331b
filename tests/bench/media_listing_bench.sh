#!/usr/bin/env bash
# Media store figures (not pass/fail) on a 512 MiB FAT16 C: holding 10,000 files:
#  1. opening C: folders: ListFolder request to result, first listing and median/p90 of
#     repeated listings over the root and two folder levels (one folder has 1,000 entries);
#  2. import of 1,000 small files (1-4 KB, four folders) through the store, against
#     mcopy -s of the same tree into a copy of the same image.
# Usage: media_listing_bench.sh BENCH [WINE_BENCH]
#   BENCH       media_listing_bench of an unsanitized native tree
#   WINE_BENCH  optional: the Windows tree's media_listing_bench.exe, run under that tree's
#               Wine (cmake/wine-run.sh) as well, with media_window_listing_bench.exe beside
#               it (request to painted list in the Drives and Media window)
set -euo pipefail
bench=$1
wine_bench=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1

pad=$(printf 'x%.0s' $(seq 1 8192))
fill() {  # FILE BYTES
  printf '%s' "${pad:0:$2}" >"$1"
}

image="$work/c512.img"
truncate -s 536870912 "$image"
echo 'start=63, type=6' | sfdisk -q "$image"
mkfs.fat -F 16 --offset 63 -h 63 -n BENCH "$image" >/dev/null
offset=$((63 * 512))

# 9,000 files in 20 folders of 10 subfolders, and one folder of 1,000 entries.
tree="$work/tree"
for a in $(seq 1 20); do
  for b in $(seq 1 10); do
    dir="$tree/APP$a/SUB$b"
    mkdir -p "$dir"
    for f in $(seq 1 45); do fill "$dir/F$f.DAT" $(((a * 131 + b * 17 + f * 53) % 8000 + 100)); done
  done
done
mkdir -p "$tree/BIG"
for f in $(seq 1 1000); do fill "$tree/BIG/B$f.TXT" $((f % 700 + 100)); done
mcopy -s -i "$image@@$offset" "$tree"/* ::/
echo "C: image: 512 MiB, $(find "$tree" -type f | wc -l) files in $(find "$tree" -mindepth 1 -type d | wc -l) folders"

source="$work/thousand"
for d in 1 2 3 4; do
  mkdir -p "$source/PART$d"
  for f in $(seq 1 250); do fill "$source/PART$d/S$f.TXT" $((1024 + (d * 250 + f) * 37 % 3072)); done
done

echo "== native"
"$bench" list "$work/native" "$image" 20
native_import=$("$bench" import "$work/native" "$image" "$source")
echo "$native_import"
rm -rf "$work/native"

cp "$image" "$work/copy.img"
start=$(date +%s%N)
mmd -i "$work/copy.img@@$offset" ::/GAMES
mcopy -s -i "$work/copy.img@@$offset" "$source" ::/GAMES/
mcopy_ms=$((($(date +%s%N) - start) / 1000000))
rm -f "$work/copy.img"
store_ms=$(sed -n 's/.*: \([0-9.]*\) ms$/\1/p' <<<"$native_import")
echo "mcopy -s of the same 1,000 files into a copy: $mcopy_ms ms"
awk -v s="$store_ms" -v m="$mcopy_ms" 'BEGIN { printf "import ratio store/mcopy: %.2f\n", s / m }'

if [ -n "$wine_bench" ]; then
  echo "== Windows build under Wine"
  wine_run="$here/../../cmake/wine-run.sh"
  windows_tree=$(cd "$(dirname "$wine_bench")/../.." && pwd)
  to_windows() { printf 'Z:%s' "${1//\//\\}"; }
  "$wine_run" "$windows_tree/wine" "$wine_bench" list "$(to_windows "$work/wine")" "$(to_windows "$image")" 20
  "$wine_run" "$windows_tree/wine" "$wine_bench" import "$(to_windows "$work/wine")" "$(to_windows "$image")" \
    "$(to_windows "$source")"
  window_bench="$(dirname "$wine_bench")/media_window_listing_bench.exe"
  if [ -f "$window_bench" ]; then
    "$wine_run" "$windows_tree/wine" "$window_bench" "$(to_windows "$work/window")" "$(to_windows "$image")" 3
  fi
fi

#!/usr/bin/env bash
# ZipImport against unzip, whole processes timed side by side:
#   1. extracting a 50 MB archive of 2,000 files (Debian zip, deflate)
#   2. refusing a bomb: one entry whose 40 KB of deflate data claim 1 KB but unpack to 40 MB,
#      and 20 such entries declared honestly (800 MB, over the 512 MB limit)
# Usage: tests/bench/zip_import_bench.sh BUILD_DIR [RUNS]   (an unsanitized native build)
set -euo pipefail
build="$(cd "$1" && pwd)"
runs="${2:-5}"
program="$build/ZipImport"
[ -x "$program" ] || { echo "no $program: build the ZipImport target first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 2,000 files, 50 MB: half compressible text, half random bytes, in 20 folders.
/usr/bin/python3 - "$work/src" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(5150)
words = [b"alpha", b"disk", b"sector", b"cluster", b"segment", b"offset", b"vector", b"prompt"]
for i in range(2000):
    folder = os.path.join(root, "DIR%02d" % (i % 20))
    os.makedirs(folder, exist_ok=True)
    size = 25 * 1024 + rng.randrange(2 * 1024)
    if i % 2:
        data = rng.randbytes(size)
    else:
        data = b" ".join(rng.choice(words) for _ in range(size // 6))[:size]
    with open(os.path.join(folder, "FILE%04d.DAT" % i), "wb") as f:
        f.write(data)
PY
(cd "$work/src" && zip -q -r "$work/files.zip" .)
echo "archive: $(stat -c %s "$work/files.zip") bytes, $(find "$work/src" -type f | wc -l) files"

# The bombs, built with the reader tests' rules: a lying size and an over-limit total.
/usr/bin/python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
zeros = bytes(40 << 20)
packed = zlib.compress(zeros, 9)[2:-4]
crc = zlib.crc32(zeros)
def archive(path, entries):
    out, central = bytearray(), bytearray()
    for name, size in entries:
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(packed), size, len(name), 0) + name + packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 20, 0, 8, 0, 0, crc, len(packed), size,
                               len(name), 0, 0, 0, 0, 0o100644 << 16, offset) + name
    start = len(out)
    out += central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), start, 0)
    open(path, "wb").write(out)
archive(work + "/lying.zip", [(b"zeros.bin", 1024)])
archive(work + "/total.zip", [(b"zeros%d.bin" % i, len(zeros)) for i in range(20)])
PY

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
timed() {  # LABEL COMMAND...: median wall seconds over the runs (a fresh output each run)
  local label="$1"
  shift
  local times=()
  for run in $(seq 0 "$runs"); do
    rm -rf "$work/out"
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    [ "$run" -gt 0 ] && times+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')")  # run 0 warms the cache
  done
  printf '%-34s median %.3f s over %d runs\n' "$label" "$(printf '%s\n' "${times[@]}" | median)" "$runs"
}

timed "ZipImport extract (50 MB, 2,000)" "$program" extract "$work/files.zip" "$work/out"
timed "unzip -q (50 MB, 2,000)" unzip -q "$work/files.zip" -d "$work/out"
timed "ZipImport inspect (50 MB, 2,000)" "$program" inspect "$work/files.zip" "$work/out"
timed "ZipImport extract, lying bomb" "$program" extract "$work/lying.zip" "$work/out"
timed "ZipImport extract, 800 MB bomb" "$program" extract "$work/total.zip" "$work/out"

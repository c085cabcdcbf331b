#!/usr/bin/env bash
# Two builds of dos_speed_bench side by side on a shared, loaded machine: runs them in
# turn, PAIRS times (old, new, old, new, ...), and prints each run's figures, then for
# each case the medians of million guest instructions per host second and their ratio.
# Usage: dos_speed_compare.sh OLD_BENCH NEW_BENCH FIRMWARE_DIR [PAIRS]
# (FIRMWARE_DIR: a build tree's assets/firmware, with testasm/ two levels up; the
# FreeDOS image comes from $OXB_TESTDATA_DIR as dos_speed_bench says.)
set -eu
old=$1
new=$2
firmware=$3
pairs=${4:-5}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((pair = 1; pair <= pairs; pair++)); do
    for which in old new; do
        bench=$old
        [ "$which" = new ] && bench=$new
        # "<case>: <rate> million guest instructions per host second, ..."
        "$bench" "$firmware" | while IFS= read -r line; do
            echo "$which pair $pair: $line" >&2
            printf '%s\t%s\t%s\n' "$which" "${line%%:*}" "$(echo "${line#*: }" | awk '{print $1}')"
        done >>"$results"
    done
done
awk -F'\t' '
    { rates[$1 "\t" $2] = rates[$1 "\t" $2] " " $3; cases[$2] = 1 }
    function median(list,    n, v, i, j, t) {
        n = split(list, v, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    END {
        for (c in cases) {
            o = median(rates["old\t" c]); n = median(rates["new\t" c])
            printf "%s: old %.1f, new %.1f million instructions/s, new/old %.2f\n", c, o, n, n / o
        }
    }' "$results"

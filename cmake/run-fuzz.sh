#!/usr/bin/env bash
# One bounded libFuzzer run: run-fuzz.sh TARGET WORK_DIR SECONDS [SEED_DIR]
set -eu
target="$1" work="$2" seconds="$3" seeds="${4:-}"
mkdir -p "$work"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work")
[ -n "$seeds" ] && [ -d "$seeds" ] && args+=("$seeds")
exec "$target" "${args[@]}"

#!/usr/bin/env bash
# Processor time of the whole program at real time under Wine: Oxbrin5150.exe boots the
# guest kit's DOS to its prompt, then runs there for 30 s (or SECONDS); prints its
# processor time over wall time. Usage: window_cpu_bench.sh BUILD_DIR [SECONDS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../tools/window-preview/window-preview.sh" "$1" "$1/artifacts/window-bench.png" 240 "${2:-30}"

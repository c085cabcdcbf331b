#!/usr/bin/env bash
# media-run on a data folder whose machine runs in session-run: refused with the
# session's lock message and C: left as it was; once the session has ended the same
# script runs.
# Usage: media_run_lock.sh MEDIA_RUN SESSION_RUN KIT_DIR [EMULATOR...]
set -u
media_run=$1
session_run=$2
kit=$3
shift 3
. "$(dirname "$0")/../support/guest_kit.sh"
require_guest_kit "$kit"
emulator="$*"
kit_arg=$(win_path "$(cd "$kit" && pwd)")
data="$work/data"
locked="This machine is already open in another window, or its data folder is unavailable."

cat >"$work/change.txt" <<'SCRIPT'
ok ModifyEntry op=NewFolder name=LOCKED restarted=1
SCRIPT

# A first session prepares C:, so that the second changes nothing on it.
${emulator} "$session_run" "$kit_arg" "$(win_path "$data")" --run 1 >"$work/first.txt" 2>&1 ||
  { cat "$work/first.txt"; echo "FAIL: the first session did not run"; exit 1; }
before=$(sha256sum <"$data/HardDisk.img")
backups=$(ls "$data/Backups")
starts=$(grep -c '"event":"start"' "$data/session.log")

${emulator} "$session_run" "$kit_arg" "$(win_path "$data")" --run 20 >"$work/session.txt" 2>&1 &
session=$!
# Its start line follows the lock.
for _ in $(seq 1 600); do
  [ "$(grep -c '"event":"start"' "$data/session.log")" -gt "$starts" ] && break
  kill -0 "$session" 2>/dev/null || break
  sleep 0.1
done
[ "$(grep -c '"event":"start"' "$data/session.log")" -gt "$starts" ] ||
  { cat "$work/session.txt"; echo "FAIL: the second session did not start"; exit 1; }

${emulator} "$media_run" "$(win_path "$data")" "$kit_arg" "$(win_path "$work/change.txt")" >"$work/refused.raw" 2>&1
code=$?
running=0
kill -0 "$session" 2>/dev/null && running=1
tr -d '\r' <"$work/refused.raw"
wait "$session"
[ "$running" = 1 ] || { cat "$work/session.txt"; echo "FAIL: the session ended before media-run finished"; exit 1; }
[ "$code" = 1 ] || { echo "FAIL: media-run exited $code under a running session"; exit 1; }
tr -d '\r' <"$work/refused.raw" | grep -qxF "fatal: $locked" || { echo "FAIL: not the lock message"; exit 1; }
[ "$(sha256sum <"$data/HardDisk.img")" = "$before" ] || { echo "FAIL: C: changed under the session"; exit 1; }
[ "$(ls "$data/Backups")" = "$backups" ] || { echo "FAIL: a backup was made under the session"; exit 1; }

${emulator} "$media_run" "$(win_path "$data")" "$kit_arg" "$(win_path "$work/change.txt")" >"$work/after.raw" 2>&1 ||
  { tr -d '\r' <"$work/after.raw"; echo "FAIL: media-run refused after the session ended"; exit 1; }
echo "PASS"

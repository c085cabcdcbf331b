#!/usr/bin/env bash
# The real program on the guest kit under Wine + Xvfb, used the way a person does:
#   - it boots to the DOS prompt; "dir" typed on the X keyboard lists C: on its screen;
#   - Ctrl+C, Alt+X, a lone Alt tap and Esc reach the guest (KPROBE.COM logs the BIOS keys;
#     had the menu bar taken the keyboard, the keys after it would never arrive);
#   - with the DOS mouse driver the start-up installs, pointer motion and both buttons over
#     the emulated screen reach INT 33h (MPROBE.COM);
#   - Alt+F4 closes it cleanly, and the probes' logs are read back from its C: image.
# Screenshots stay in <build>/artifacts/ for people to look at.
# Usage: window_guest.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$build/assets/dos/system20.img" ]; then
  echo "guest kit not in $build/assets (it needs the shared test data)"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
. "$here/../../tools/window-preview/window_session.sh"
mkdir -p "$build/artifacts"
ws_make_data "$build"
data=$ws_data
fail() {
  echo "window_guest: $*"
  echo "window_guest: last screenshot $ws_shot"
  exit 1
}
step() { echo "window_guest: ${SECONDS} s: $*"; }
# Clears the screen and starts a probe on the command line; returns once DOS has taken it
# (the cursor on the next row) and the probe has had time to start.
start_probe() {  # COMMAND_LINE SECONDS_TO_START
  ws_type cls
  ws_wait_screen cleared 30 || fail "CLS did not clear the screen"
  ws_type "$1"
  ws_wait_screen rows:2 30 || fail "the command line '$1' was not taken"
  sleep "$2"
}

# C: is the kit's disk with the two probes in its root.
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
c_drive="$data/HardDisk.img@@$((63 * 512))"
cp "$build/assets/dos/system20.img" "$data/HardDisk.img"
cp "$build/testasm/kprobe.bin" "$data/KPROBE.COM"
cp "$build/MPROBE.COM" "$data/MPROBE.COM"
mcopy -i "$c_drive" "$data/KPROBE.COM" "$data/MPROBE.COM" ::/ || fail "could not put the probes on C:"

ws_start "$build" "$data"
ws_find_window 240 || fail "no window"
ws_shot="$build/artifacts/window.png"
ws_wait_screen prompt 240 || fail "no DOS prompt"
step "DOS prompt"

# A short last line while DOS boots looks like the prompt too, and keys typed before DOS
# reads its first command line are dropped by DOS: CLS is typed again until it clears.
cleared=0
for _ in 1 2 3; do
  ws_type cls
  ws_wait_screen cleared 20 && { cleared=1; break; }
done
[ $cleared -eq 1 ] || fail "CLS did not clear the screen"
ws_type dir
# The listing: the command, the volume lines, the files and the totals, then a prompt.
ws_wait_screen rows:10 60 || fail "dir showed no listing"
ws_wait_screen prompt 30 || fail "no prompt after dir"
ws_screen check || fail "the window is not lit or shows no text"
step "dir listed C:"

ws_shot="$build/artifacts/window-keys.png"
start_probe 'kprobe>k.txt' 1
xdotool key ctrl+c
xdotool key alt+x
xdotool key alt
xdotool key x
xdotool key Escape
ws_wait_screen prompt 30 || fail "KPROBE did not end: a key never reached the guest"
step "keys typed"

ws_shot="$build/artifacts/window-mouse.png"
start_probe 'mprobe>m.txt' 2
read -r left top width height < <(ws_viewport)
xdotool mousemove $((left + width / 2)) $((top + height / 2))
sleep 0.3
for _ in 1 2 3 4 5 6; do
  xdotool mousemove_relative -- 10 -5
  sleep 0.1
done
sleep 0.5
xdotool mousedown 1
sleep 0.5
xdotool mouseup 1
sleep 0.5
xdotool mousedown 3
sleep 0.5
xdotool mouseup 3
sleep 0.5
xdotool key Escape
ws_wait_screen prompt 30 || fail "MPROBE did not end"
step "mouse moved and clicked"

ws_close alt+F4 || fail "Alt+F4 did not close the program cleanly"

mtype -i "$c_drive" ::K.TXT >"$data/k.txt" || fail "no K.TXT on C:"
mtype -i "$c_drive" ::M.TXT >"$data/m.txt" || fail "no M.TXT on C:"
status=0
keys=$(tr -d '\r' <"$data/k.txt" | tr '\n' ' ')
# Ctrl+C, Alt+X, x, Esc in this order and nothing between them.
expected="K=2E03 K=2D00 K=2D78 K=011B KEYS_END "
if [ "$keys" != "$expected" ]; then
  echo "window_guest: the guest saw the keys '$keys', not '$expected'"
  status=1
fi
mouse=$(tr -d '\r' <"$data/m.txt")
echo "$mouse" | grep -q '^MOUSE_READY$' || { echo "window_guest: no mouse driver in the guest"; status=1; }
grep -Eq '^X=\+[1-9][0-9]* Y=-[1-9][0-9]* B=0$' <<<"$mouse" ||
  { echo "window_guest: no right-and-up motion seen"; status=1; }
grep -q ' B=1$' <<<"$mouse" || { echo "window_guest: no left button seen"; status=1; }
grep -q ' B=2$' <<<"$mouse" || { echo "window_guest: no right button seen"; status=1; }
tail -n 1 <<<"$mouse" | grep -q '^MOUSE_PASS$' || status=1
[ $status -eq 0 ] || { echo "--- K.TXT"; cat "$data/k.txt"; echo "--- M.TXT"; cat "$data/m.txt"; }
[ $status -eq 0 ] && step "the guest saw every key, the motion and both buttons"
exit $status

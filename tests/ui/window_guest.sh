#!/usr/bin/env bash
# The real program on the guest kit under Wine + Xvfb: it boots to the DOS prompt, "dir"
# typed on the X keyboard lists C: on its screen, the window is lit and shows the text,
# and it closes cleanly. The screenshot
# stays in <build>/artifacts/window.png for people to look at.
# Usage: window_guest.sh BUILD_DIR
set -u
build=$1
if [ ! -f "$build/assets/dos/system20.img" ]; then
  echo "guest kit not in $build/assets (it needs the shared test data)"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
OXB_PREVIEW_TYPE=dir OXB_PREVIEW_ROWS=6 exec "$(dirname "$0")/../../tools/window-preview/window-preview.sh" "$build" "$build/artifacts/window.png"

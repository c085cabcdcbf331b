#!/usr/bin/env bash
# Runs one Windows program under Wine, on this build tree's own Xvfb display and
# Wine prefix (both made once and reused), and passes the program's exit code on.
# Usage: wine-run.sh STATE_DIR PROGRAM.exe [ARGS...]
#        wine-run.sh STATE_DIR --attach PROGRAM.exe [ARGS...]
#                                          (beside a program already running on this tree:
#                                           no set-up, so it starts at once)
#        wine-run.sh STATE_DIR --stop      (ends this tree's Xvfb and wineserver)
set -u
state="$1"
shift
mkdir -p "$state"
state="$(cd "$state" && pwd)"

export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# OXB_WINE_NO_AUDIO=1: the program sees no wave device (the audio drivers are disabled).
if [ "${OXB_WINE_NO_AUDIO:-}" = "1" ]; then
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv,wineoss.drv=d"
fi
user_home="${HOME:-}"
export HOME="$state/home"

if [ "${1:-}" = "--stop" ]; then
  if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -f "$state/wm.pid" ]; then
    kill "$(cat "$state/wm.pid")" 2>/dev/null || true
    rm -f "$state/wm.pid"
  fi
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid" "$state/display"
  fi
  exit 0
fi

if [ "${1:-}" = "--attach" ]; then
  shift
  if [ -n "${OXB_WINE_DISPLAY:-}" ]; then
    export DISPLAY="$OXB_WINE_DISPLAY" HOME="$user_home"
  else
    export DISPLAY=":$(tr -d '[:space:]' <"$state/display")"
  fi
  exec wine "$@"
fi

exec 9>"$state/lock"
flock 9

# The display: one private Xvfb per build tree, found again through its pid file;
# OXB_WINE_DISPLAY names another display to use instead (a person's own).
if [ -n "${OXB_WINE_DISPLAY:-}" ]; then
  export DISPLAY="$OXB_WINE_DISPLAY"
elif ! { [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null && [ -s "$state/display" ]; }; then
  rm -f "$state/display"
  setsid Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$state/display" \
    </dev/null >"$state/xvfb.log" 2>&1 9>&- &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 1 200); do
    [ -s "$state/display" ] && break
    sleep 0.05
  done
  if ! [ -s "$state/display" ]; then
    echo "wine-run: Xvfb did not start (see $state/xvfb.log)" >&2
    exit 125
  fi
fi
[ -n "${OXB_WINE_DISPLAY:-}" ] || export DISPLAY=":$(tr -d '[:space:]' <"$state/display")"

# A window manager on the private display: without one, Wine waits two seconds for every
# top-level window it hides or destroys (its withdrawal is never acknowledged).
if [ -z "${OXB_WINE_DISPLAY:-}" ] &&
  ! { [ -f "$state/wm.pid" ] && kill -0 "$(cat "$state/wm.pid")" 2>/dev/null; }; then
  setsid openbox --sm-disable </dev/null >"$state/wm.log" 2>&1 9>&- &
  echo $! >"$state/wm.pid"
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
fi

# The prefix: made once, Windows 10, the usual UI fonts mapped to Liberation Sans,
# and a HOME whose ALSA default is the null device so a wave device exists.
if ! [ -f "$WINEPREFIX/.oxb-ready" ]; then
  mkdir -p "$HOME"
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
  rm -rf "$WINEPREFIX"
  {
    wineboot -i &&
    wine winecfg -v win10 &&
    for font in "Arial" "Tahoma" "Segoe UI" "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2"; do
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d "Liberation Sans" /f || exit 1
    done &&
    wineserver -w
  } </dev/null >"$state/prefix.log" 2>&1 9>&- || {
    echo "wine-run: could not prepare the Wine prefix (see $state/prefix.log)" >&2
    exit 125
  }
  touch "$WINEPREFIX/.oxb-ready"
fi

# A persistent wineserver started here, detached from our output, so that test
# runners waiting on the program's output do not also wait on the server.
# Wine's service processes start with the first program and outlive it: start them
# here too, detached, so they never hold the test's output open.
setsid wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
setsid wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
flock -u 9
exec 9>&-

# On a person's own display the program plays through their own sound set-up.
[ -n "${OXB_WINE_DISPLAY:-}" ] && export HOME="$user_home"
wine "$@"
exit $?

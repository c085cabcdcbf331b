# Sourced by the test scripts that run on the guest kit.
# require_guest_kit KIT_DIR: without the kit the script skips (exit 77), or fails under CI;
# with it, $work is a fresh folder removed when the script ends.
require_guest_kit() {
  if [ ! -f "$1/dos/system20.img" ]; then
    echo "guest kit not built: $1"
    [ "${CI:-}" = "true" ] && exit 1
    exit 77
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# win_path PATH: the path as the program under test takes it (Wine's Z: form when the
# script's $emulator is set).
win_path() { if [ -n "${emulator:-}" ]; then echo "Z:$1" | tr '/' '\\'; else echo "$1"; fi; }

# app_folder_with_engine KIT_DIR ENGINE_DIR: $work/app laid out as the program finds its
# files (assets/ a copy of the kit, engine/ beside it).
app_folder_with_engine() {
  mkdir -p "$work/app"
  cp -r "$1" "$work/app/assets"
  ln -s "$(cd "$2" && pwd)" "$work/app/engine"
}

#!/usr/bin/env bash
# The Drives and Media window and its flows, end to end: the real program on the guest kit
# under Wine + Xvfb, its panels and file dialogs answered from outside by ui-driver, files
# dropped on it by a real OLE drag, the guest typed to with xdotool, C: read back with mtools.
#   1. One start on the 8088:
#      window    Ctrl+Shift+C opens the window on C: and lists it; a picture of each tab
#      newfold   New Folder makes C:\NEWFOLD; Copy Files to C: imports two files into it
#                through "Current / another DOS folder..."
#      zipdrop   a ZIP dropped on the hard disk is previewed and installed into its own folder
#      floppy    the Mount dialog puts a FreeDOS floppy into B:
#      guest     the guest, restarted by the C: changes, lists NEWFOLD, the ZIP's folder and B:
#                with dir (into files on C:); after the close mtools reads them, and
#                fsck.fat finds C: clean
#   2. writeprotect: a data folder whose C: is read-only shows the write-protect notice once.
#   3. browse386: on the 80386, browsing C: in the window, then a file written by DOS is in
#      HardDisk.img after the close.
# Pictures stay in <build>/artifacts/media/. Each scenario reports PASS or FAIL; the exit code is
# 1 when any failed.
# Usage: media_guest.sh BUILD_DIR TESTDATA_DIR
set -u
build=$(cd "$1" && pwd)
testdata=$2
here=$(cd "$(dirname "$0")" && pwd)
floppy_source="$testdata/guest/freedos-boot-360k.img"
if [ ! -f "$build/assets/dos/system20.img" ] || [ ! -f "$floppy_source" ]; then
  echo "guest kit not in $build/assets or $floppy_source absent (they need the shared test data)"
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
. "$here/../../tools/window-preview/window_session.sh"
driver="$build/tools/ui-driver/ui-driver.exe"
[ -f "$driver" ] || { echo "media_guest: $driver is not built"; exit 1; }
artifacts="$build/artifacts/media"
mkdir -p "$artifacts"
rm -f "$artifacts"/failed-*.png
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1

main_class=Oxbrin5150PrivateDesktop
media_class=OxbrinMediaManager
files_title="Copy files to C: - select EXE, COM, BAT, or any files"
declare -A verdict
order=()

step() { echo "media_guest: ${SECONDS} s: $*"; }
bad() {
  echo "media_guest: $*"
  return 1
}
# The driver's answers, line ends as on Linux.
drv() {
  "$ws_wine_run" "$ws_state" --attach "$driver" "$@" | tr -d '\r'
  return "${PIPESTATUS[0]}"
}
# A Linux path as Windows sees it through Wine's Z: drive.
winpath() {
  local path=${1//\//\\}
  printf 'Z:%s' "$path"
}
# Waits for a panel; its controls stay in $shown ("ID <tab> CLASS <tab> STATE <tab> TEXT").
panel() {  # TITLE [SECONDS]
  shown=$(drv panel "$1" "${2:-30}") || bad "$shown"
}
shows() {  # TEXT: the panel in $shown holds TEXT
  grep -qF -- "$1" <<<"$shown" || bad "expected '$1' in: $shown"
}
# Waits until the Drives and Media window is idle (with a line that begins with LINE); its
# lines stay in $listing: status, location and hint, then one "row" line per list row, each
# part after a tab.
media() {  # SECONDS [LINE]
  listing=$(drv media "$@") || bad "$listing"
}
listed() {  # KIND TEXT: a line of $listing starts with KIND and a tab, then TEXT
  grep -q "^$1	$2" <<<"$listing" || bad "no $1 '$2' in: $listing"
}
# A scenario passes when every part of it run under its name passed. A part that fails while
# the program runs leaves a picture and has its dialogs cancelled, so the next part can go on.
scenario() {  # NAME FUNCTION
  step "$1: $2"
  "$2"
  local status=$?
  [ -n "${verdict[$1]+set}" ] || order+=("$1")
  if [ $status -eq 0 ]; then
    verdict[$1]=${verdict[$1]:-PASS}
    return 0
  fi
  verdict[$1]=FAIL
  if [ -n "$ws_pid" ]; then
    shot "$artifacts/failed-$1.png"
    drv dismiss
  fi
  return 1
}
passed() { [ "${verdict[$1]:-}" = PASS ]; }
shot() {  # FILE: the whole display
  import -display "$DISPLAY" -window root "$1" 2>/dev/null
}
# The Drives and Media window as it is on the screen.
shoot_media() {  # FILE
  local left top width height
  read -r left top width height < <(drv rect "$media_class") &&
    import -display "$DISPLAY" -window root -crop "${width}x${height}+${left}+${top}" +repage "$1" 2>/dev/null
}
# Starts the program on a data folder prepared by the caller and waits for the DOS prompt.
start_program() {  # DATA_DIR
  ws_start "$build" "$1"
  ws_find_window 240 || return 1
  # The screen is read in the client area as Windows has it: a window manager's frame and the
  # menu bar lie outside it.
  read -r ws_x ws_y ws_w ws_h < <(drv rect "$main_class") || return 1
  ws_shot="$artifacts/screen.png"
  ws_wait_screen prompt 240 || return 1
}
# Types a DOS command once DOS takes input: CLS until it clears the screen (keys typed while
# DOS boots are dropped), then the command, then the prompt again.
guest_command() {  # COMMAND
  local cleared=0
  for _ in 1 2 3; do
    ws_type cls
    ws_wait_screen cleared 20 && { cleared=1; break; }
  done
  [ $cleared -eq 1 ] || bad "CLS did not clear the screen" || return 1
  ws_type "$1"
  ws_wait_screen rows:2 30 && ws_wait_screen prompt 60 || bad "'$1' did not finish"
}
c_image() {  # DATA_DIR: the C: partition of its HardDisk.img for mtools
  printf '%s@@%s' "$1/HardDisk.img" $((63 * 512))
}
dos_text() {  # DATA_DIR DOS_PATH: a file of C: as text
  local text
  text=$(mtype -i "$(c_image "$1")" "::$2") || return 1
  tr -d '\r' <<<"$text"
}

# Windows files to import, a ZIP to drop and a floppy to mount, made fresh.
ws_make_data "$build"
data=$ws_data
sources=$(mktemp -d "$build/media-sources.XXXXXX")
data_ro=$(mktemp -d "$build/media-data-ro.XXXXXX")
data_386=$(mktemp -d "$build/media-data-386.XXXXXX")
trap 'ws_kill; rm -rf "$data" "$data.log" "$sources" "$data_ro" "$data_ro.log" "$data_386" "$data_386.log"' EXIT
mkdir -p "$sources/files" "$sources/zip"
printf 'Read me first.\r\n' >"$sources/files/README.TXT"
printf '\xc3' >"$sources/files/HELLO.COM"  # RET
printf 'Falling blocks.\r\n' >"$sources/zip/TETRIS.TXT"
printf '\xc3' >"$sources/zip/TETRIS.COM"
(cd "$sources/zip" && zip -q "$sources/tetris-2.5.zip" TETRIS.TXT TETRIS.COM)
cp "$floppy_source" "$sources/freedos.img"
chmod u+w "$sources/freedos.img"
floppy_files=$(mdir -b -i "$sources/freedos.img" ::/ | tr -d '\r' | sed 's|^::/||' | sort)

# ---- 1. One start on the 8088 --------------------------------------------------------------
cp "$build/assets/dos/system20.img" "$data/HardDisk.img"

window_tabs() {
  xdotool key ctrl+shift+c
  drv window "$media_class" 30 >/dev/null || bad "Ctrl+Shift+C opened no Drives and Media window" || return 1
  media 60 $'hint\tReady' || return 1
  listed location 'C:\\$' && listed row 'AUTOEXEC.BAT	File' && listed row 'OXBMOUSE	Folder' || return 1
  local tabs=(mount-import files disk-tools) index
  for index in 0 1 2; do
    drv tab "$index" && shoot_media "$artifacts/media-${tabs[index]}.png" || bad "no picture of tab $index" || return 1
  done
}

newfold_import() {
  drv command "$media_class" 2024 || return 1
  panel "New DOS folder" && shows "NEWFOLD" || return 1
  drv click "New DOS folder" 1 || return 1
  panel "Change C: contents" && drv click "Change C: contents" 1 || return 1
  media 60 $'row\tNEWFOLD\tFolder' || return 1

  drv command "$media_class" 2009 || return 1
  drv pick "$files_title" 30 "$(winpath "$sources/files/README.TXT")" "$(winpath "$sources/files/HELLO.COM")" ||
    return 1
  panel "Where should the program or files go?" && shows "Current / another DOS folder..." || return 1
  drv click "Where should the program or files go?" 105 || return 1
  panel "DOS destination" && drv type "DOS destination" 101 'C:\NEWFOLD' && drv click "DOS destination" 1 || return 1
  panel "If a name already exists" && drv click "If a name already exists" 101 || return 1
  panel "Import into C:" && drv click "Import into C:" 1 || return 1
  panel "Oxbrin Media" 120 && shows 'DOS location: C:\NEWFOLD' && shows 'HELLO.COM' || return 1
  drv click "Oxbrin Media" 1 || return 1
  media 30 $'location\tC:\\NEWFOLD' && listed row 'README.TXT	File	16' && listed row 'HELLO.COM	File	1' ||
    return 1
}

zip_drop() {
  # The window would cover the hard disk.
  drv close "$media_class" || return 1
  drv drop c "$(winpath "$sources/tetris-2.5.zip")" || return 1
  panel "ZIP contents preview" 60 && shows "TETRIS.COM" && shows "TETRIS.TXT" || return 1
  drv click "ZIP contents preview" 101 || return 1
  panel "Where should the program or files go?" && drv click "Where should the program or files go?" 104 || return 1
  panel "DOS program folder" && shows "TETRIS25" && drv click "DOS program folder" 1 || return 1
  panel "If a name already exists" && drv click "If a name already exists" 101 || return 1
  panel "Import into C:" && drv click "Import into C:" 1 || return 1
  panel "Oxbrin Media" 120 && shows 'DOS location: C:\TETRIS25' || return 1
  drv click "Oxbrin Media" 1
}

floppy_mount() {
  drv command "$main_class" 2005 && drv window "$media_class" 30 >/dev/null || return 1
  media 30 $'status\tB:' || return 1
  drv command "$media_class" 2031 || return 1
  panel "Mount Drive" || return 1
  grep -q '^111	Button	on,checked	' <<<"$shown" || bad "B: is not the chosen drive: $shown" || return 1
  drv click "Mount Drive" 121 && drv pick "Choose disk image" 30 "$(winpath "$sources/freedos.img")" || return 1
  panel "Mount Drive" && shows "Ready. The floppy can be changed without restarting DOS." || return 1
  drv click "Mount Drive" 1 || return 1
  media 60 $'status\tB:  freedos.img' && listed hint 'Media is ready' && listed location '.*floppy-' || return 1
}

# The last C: change restarted DOS: it lists what the flows put on its disks into files on C:.
guest_lists() {
  drv close "$media_class" >/dev/null
  ws_shot="$artifacts/screen.png"
  ws_wait_screen prompt 120 || return 1
  guest_command 'dir newfold>n.txt' && guest_command 'dir tetris25>z.txt' || return 1
  # An empty B: would hold DOS at its "Not ready" question.
  if passed floppy; then guest_command 'dir b:>b.txt'; fi
}

start_program "$data" || { echo "media_guest: the program did not reach the DOS prompt"; exit 1; }
step "DOS prompt on the 8088"
scenario window window_tabs
scenario newfold newfold_import
scenario zipdrop zip_drop
scenario floppy floppy_mount
scenario guest guest_lists
scenario close ws_close

c_drive=$(c_image "$data")
dir_line() {  # LISTING NAME.EXT: DOS's dir shows NAME and EXT apart
  local base=${2%%.*}
  local ext=${2#"$base"}
  grep -q "^$base  *${ext#.}" <<<"$1" || bad "dir did not list $2: $1"
}
newfold_on_c() {
  local files guest
  files=$(mdir -b -i "$c_drive" ::/NEWFOLD 2>&1)
  grep -q '/README.TXT$' <<<"$files" && grep -q '/HELLO.COM$' <<<"$files" ||
    bad "C:\\NEWFOLD holds: $files" || return 1
  [ "$(dos_text "$data" NEWFOLD/README.TXT)" = "Read me first." ] || bad "README.TXT changed on the way" || return 1
  guest=$(dos_text "$data" N.TXT) || bad "the guest's listing of NEWFOLD is not on C:" || return 1
  dir_line "$guest" README.TXT && dir_line "$guest" HELLO.COM
}
zip_on_c() {
  local files guest
  files=$(mdir -b -i "$c_drive" ::/TETRIS25 2>&1)
  grep -q '/TETRIS.COM$' <<<"$files" && grep -q '/TETRIS.TXT$' <<<"$files" ||
    bad "C:\\TETRIS25 holds: $files" || return 1
  guest=$(dos_text "$data" Z.TXT) || bad "the guest's listing of TETRIS25 is not on C:" || return 1
  dir_line "$guest" TETRIS.COM && dir_line "$guest" TETRIS.TXT
}
floppy_in_guest() {
  local guest name
  guest=$(dos_text "$data" B.TXT) || bad "the guest's listing of B: is not on C:" || return 1
  for name in $floppy_files; do
    dir_line "$guest" "$name" || return 1
  done
}
c_clean() {
  local partition="$sources/c-partition.img"
  dd if="$data/HardDisk.img" of="$partition" bs=512 skip=63 status=none &&
    fsck.fat -n "$partition" >"$sources/fsck.txt" 2>&1 || bad "fsck.fat: $(cat "$sources/fsck.txt")"
}
scenario newfold newfold_on_c
scenario zipdrop zip_on_c
scenario floppy floppy_in_guest
scenario fsck c_clean

# ---- 2. A read-only C: ----------------------------------------------------------------------
write_protect_notice() {
  cp "$build/assets/dos/system20.img" "$data_ro/HardDisk.img"
  printf '[ReadOnly]\r\nC=1\r\n' >"$data_ro/media.ini"
  ws_start "$build" "$data_ro"
  ws_find_window 240 || return 1
  panel "Oxbrin Media" 120 && shows "C: is write protected." && drv click "Oxbrin Media" 1 || return 1
  # The notice stays in every status the machine publishes; the window shows it only once.
  drv no-panel "Oxbrin Media" 5 || return 1
  ws_close
}
scenario writeprotect write_protect_notice
ws_kill

# ---- 3. The 80386 ---------------------------------------------------------------------------
browse_on_80386() {
  cp "$build/assets/dos/system20.img" "$data_386/HardDisk.img"
  printf '[Machine]\r\nCPU=80386\r\n' >"$data_386/machine.ini"
  start_program "$data_386" || return 1
  xdotool key ctrl+shift+c
  drv window "$media_class" 30 >/dev/null && media 60 $'row\tOXBMOUSE\tFolder' || return 1
  local x y
  read -r x y < <(drv select OXBMOUSE) || return 1
  xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
  media 30 $'location\tC:\\OXBMOUSE' && listed row 'CTMOUSE.EXE	File' || return 1
  drv command "$media_class" 2028 && media 30 $'row\tAUTOEXEC.BAT' && listed location 'C:\\$' || return 1
  drv close "$media_class" || return 1
  guest_command 'echo written by DOS>file386.txt' || return 1
  ws_close || return 1
  [ "$(dos_text "$data_386" FILE386.TXT)" = "written by DOS" ] || bad "FILE386.TXT is not on C: after the close"
}
scenario browse386 browse_on_80386

status=0
for name in "${order[@]}"; do
  echo "media_guest: ${verdict[$name]} $name"
  [ "${verdict[$name]}" = PASS ] || status=1
done
step "done"
exit $status

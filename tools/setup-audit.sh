#!/usr/bin/env bash
# Checks that every command the scripts and tests call comes from a Debian package
# that tools/setup-debian.sh installs, or from one of their dependencies; a command
# that a machine merely happens to have would hide a missing install step.
# Keep COMMANDS current as scripts and tests start new programs.
set -euo pipefail
cd "$(dirname "$0")"
COMMANDS=(
  cmake ctest ninja g++ gcc clang clang++ clang-format x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix
  x86_64-w64-mingw32-windres wine wineboot wineserver Xvfb xauth xdotool import convert identify nasm
  mcopy mdir mtype mmd mdel mformat minfo mattrib mkfs.fat fsck.fat sfdisk zip unzip
  sha256sum dd truncate rsvg-convert node python3 pgrep getconf awk
)
mapfile -t wanted < <(grep -v '^\s*\(#\|$\)' debian-packages.txt)

# The set-up packages and everything they depend on, without recommends or suggests.
declare -A provided=()
while read -r name; do
  provided["$name"]=1
done < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances --no-pre-depends "${wanted[@]}" 2>/dev/null |
  sed -n 's/^\([^ <][^ ]*\)$/\1/p; s/^ *\(Pre\)\?Depends: \([^<][^ ]*\)$/\2/p' | sed 's/:any$//' | sort -u)
# Essential packages are on every Debian machine.
while read -r name; do
  provided["$name"]=1
done < <(dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" {print $1}')

# Where each command lives in Debian's own folders, with the targets of its links
# (alternatives), and which package owns each of those paths: one dpkg query for all.
declare -A candidates=()
all_paths=()
for command in "${COMMANDS[@]}"; do
  for dir in /usr/bin /usr/sbin /bin /sbin; do
    path="$dir/$command"
    [ -e "$path" ] || continue
    real=$(readlink -f "$path")
    list="$path ${path#/usr} $real /usr${real#/usr}"
    candidates["$command"]+="$list "
    all_paths+=($list)
  done
done
declare -A owner_of=()
while IFS= read -r line; do
  case "$line" in diversion*) continue ;; esac
  pkgs="${line%%: *}"
  owner_of["${line#*: }"]="${pkgs%%,*}"
done < <(dpkg -S "${all_paths[@]}" 2>/dev/null | sed 's/:[a-z0-9]*: /: /')

owner() {
  local path
  for path in ${candidates["$1"]:-}; do
    if [ -n "${owner_of[$path]:-}" ]; then
      echo "${owner_of[$path]}"
      return 0
    fi
  done
  return 1
}

failed=0
for command in "${COMMANDS[@]}"; do
  if ! pkg=$(owner "$command"); then
    echo "setup-audit: '$command' is not installed from any Debian package (add its package to tools/debian-packages.txt)" >&2
    failed=1
  elif [ -z "${provided[$pkg]:-}" ]; then
    echo "setup-audit: '$command' comes from package '$pkg', which tools/debian-packages.txt does not install" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "setup-audit: ${#COMMANDS[@]} commands, all from the set-up packages"
exit "$failed"

#!/usr/bin/env bash
# Takes the README's screenshots under a virtual display: the login dialog and the main
# window with its home page. Usage: tools/screenshots.sh [BUILD_DIR] [OUT_DIR]
# Needs xvfb, xauth, xdotool and imagemagick. Works on a copy of the application folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
OUT="${2:-$ROOT/docs/screenshots}"
WORK=$(mktemp -d /tmp/mxshots.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
cp -r "$BUILD/app" "$WORK/app"
rm -f "$WORK/app/SysSet.ini"
mkdir -p "$OUT"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -e
  "$0/app/mxstock" & pid=$!
  sleep 3
  import -window root "$1/login.png"
  xdotool key Return          # admin, empty password
  sleep 3
  import -window root "$1/main.png"
  kill $pid
' "$WORK" "$OUT"
echo "screenshots in $OUT"

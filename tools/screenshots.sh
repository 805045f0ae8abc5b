#!/usr/bin/env bash
# Takes the user manual's pictures: fills a fresh demonstration account set with a fixed
# anchor day and seed, then opens every module's window offscreen and grabs it to PNG
# (tools/screenshots/mxscreenshots.cpp). The clock of the run is set to the anchor day, so
# the default periods of the windows, the bill codes and the overview's months are the
# same on every run. Usage: tools/screenshots.sh [BUILD_DIR] [OUT_DIR]
# (defaults: build/, resources/help/images/). Works on a copy of the application folder.
set -euo pipefail
MX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${1:-$MX_ROOT/build}")"
OUT="$(realpath -m "${2:-$MX_ROOT/resources/help/images}")"
ANCHOR="${MX_SHOTS_ANCHOR:-2026-06-26}"
SEED="${MX_SHOTS_SEED:-20240601}"
. "$MX_ROOT/tools/deps.sh"
# shellcheck disable=SC2086
mx_install_missing $MX_BUILD_PACKAGES $MX_SHOTS_PACKAGES
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
# A build folder of ./run or ./test will do; only what the pictures need is brought up to date.
[ -f "$BUILD/build.ninja" ] || mx_build "$BUILD" Release -DMX_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target mxstock mxstock-cli mxresources mxdatabases mxgoodstemplatefile mxscreenshots >/dev/null

# A fixed folder: the file dialogs show its path.
WORK=/tmp/mxstock-shots
exec 9>"$WORK.lock"
flock -n 9 || { echo "screenshots.sh is already running" >&2; exit 1; }
rm -rf "$WORK"
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT
cp -r "$BUILD/app" "$WORK/app"
# As delivered: no settings, layouts, backups or account sets of earlier use.
rm -rf "$WORK/app/SysSet.ini" "$WORK/app/GridDB"/* "$WORK/app/Backup"/* "$WORK/app/data" "$WORK/app"/*.pgpass
"$BUILD/tools/mxschema" deliver "$WORK/app/data" >/dev/null
START=$(date +%s)
# The clock starts at the anchor day's evening and runs on from there.
CLOCK="$ANCHOR 17:30:00"
export FAKETIME_DONT_FAKE_MONOTONIC=1 # Qt's timers keep the real pace
MXSTOCK_PASSWORD='' faketime "$CLOCK" "$WORK/app/mxstock-cli" --app-dir "$WORK/app" demo-data --anchor "$ANCHOR" --seed "$SEED" >/dev/null
# The pictures replace the old ones only when every window was taken.
QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 faketime "$CLOCK" "$BUILD/tools/mxscreenshots" --app-dir "$WORK/app" \
  --out "$WORK/images" 2> >(grep -v -e "^This plugin does not support" -e "XDG_RUNTIME_DIR not set" >&2)
optipng -quiet -o2 -strip all "$WORK/images"/*.png
mkdir -p "$OUT"
rm -f "$OUT"/*.png
mv "$WORK/images"/*.png "$OUT"/
echo "$(ls "$OUT"/*.png | wc -l) pictures, $(du -sh "$OUT" | cut -f1), in $OUT ($(($(date +%s) - START)) s)"

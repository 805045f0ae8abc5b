#!/usr/bin/env bash
# The floor app's page load in Chromium against a running mxstock-server on the build's own
# application folder (its default account set; the page load reads no bills):
#   bench/run_floor_bench.sh [--build DIR] [--runs N] [--latency MS] [--mbit N]
# --build: the build folder (default build-test); latency and bandwidth emulate the link
# (defaults 5 ms and 20 Mbit/s, a phone on the warehouse's Wi-Fi).
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-test"
PASS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD="$2"; shift ;;
    --runs|--latency|--mbit) PASS+=("$1" "$2"); shift ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
APP="$BUILD/app"
MODULES="$BUILD/web-npm/node_modules"
[ -x "$APP/mxstock-server" ] || { echo "no mxstock-server in $APP" >&2; exit 1; }
[ -f "$APP/web/index.html" ] && [ -d "$MODULES/puppeteer-core" ] || { echo "the phone app is not built (target mxweb)" >&2; exit 1; }
LOG=$(mktemp /tmp/mxfloor-bench.XXXXXX)
. "$ROOT/bench/floorserver.sh"
trap 'kill "$SERVER" 2>/dev/null; wait "$SERVER" 2>/dev/null; rm -f "$LOG"' EXIT
mx_floor_start "$APP/mxstock-server" "$APP" "$LOG" || exit 1
MX_WEB_MODULES="$MODULES" node "$ROOT/bench/floor_pageload.mjs" "https://127.0.0.1:$PORT/" "${PASS[@]}"

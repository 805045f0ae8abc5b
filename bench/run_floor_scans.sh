#!/usr/bin/env bash
# Phones scanning at once against mxstock-server on a demonstration account set in a scratch
# copy of the build's application folder:
#   bench/run_floor_scans.sh [--build DIR] [--clients 20] [--seconds 60]
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-test"
PASS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD="$2"; shift ;;
    --clients|--seconds) PASS+=("$1" "$2"); shift ;;
    -h|--help) sed -n '2,4p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
APP="$BUILD/app"
[ -x "$APP/mxstock-server" ] && [ -x "$BUILD/bench/bench_floor_scans" ] || { echo "build mxstock-server and bench_floor_scans first" >&2; exit 1; }
WORK=$(mktemp -d /tmp/mxfloor-scans.XXXXXX)
mkdir -p "$WORK/data"
cp "$APP"/data/*.MDB "$WORK/data/"
MXSTOCK_PASSWORD= "$APP/mxstock-cli" --app-dir "$WORK" demo-data >/dev/null || { echo "demo-data failed" >&2; exit 1; }
. "$ROOT/bench/floorserver.sh"
trap 'kill "$SERVER" 2>/dev/null; wait "$SERVER" 2>/dev/null; rm -rf "$WORK"' EXIT
mx_floor_start "$APP/mxstock-server" "$WORK" "$WORK/server.log" --account-set 演示账套 || exit 1
MXSTOCK_PASSWORD= "$BUILD/bench/bench_floor_scans" "$PORT" "$WORK/data/floor/cert.pem" "${PASS[@]}"

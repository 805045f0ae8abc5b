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
"$APP/mxstock-server" --app-dir "$WORK" --account-set 演示账套 --port 0 --listen 127.0.0.1 >"$WORK/server.log" 2>&1 &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null; wait "$SERVER" 2>/dev/null; rm -rf "$WORK"' EXIT
PORT=""
for _ in $(seq 120); do
  PORT=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/server.log")
  [ -n "$PORT" ] && break
  kill -0 "$SERVER" 2>/dev/null || break
  sleep 0.5
done
[ -n "$PORT" ] || { echo "mxstock-server did not start:" >&2; cat "$WORK/server.log" >&2; exit 1; }
MXSTOCK_PASSWORD= "$BUILD/bench/bench_floor_scans" "$PORT" "$WORK/data/floor/cert.pem" "${PASS[@]}"

#!/usr/bin/env bash
# Many clients on one account set, both editions: the stand-alone edition on a SQLite file
# in /tmp, the network edition on a private PostgreSQL server started here (as ./test does)
# and stopped again on every path. Exits non-zero when either run finds a fault.
#   bench/run_clients_bench.sh [BUILD_DIR] [mxbench-clients options, e.g. --clients 16 --seconds 60]
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD=${1:-$ROOT/build}
shift || true
. "$ROOT/tools/pgtest.sh"
trap pgstop EXIT
trap 'exit 130' INT TERM
pgstart || exit 1
rc=0
for edition in 326 929; do
  echo "== edition $edition"
  "$BUILD/bench/mxbench-clients" --edition "$edition" "$@" || rc=1
done
exit $rc

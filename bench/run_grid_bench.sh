#!/bin/sh
# The grid benchmark beside the bare engine: generates the account set when missing, then
# runs bench_grid and sqlite3 on the same SELECT under /usr/bin/time -v.
#   bench/run_grid_bench.sh [BUILD_DIR]   (default: build)
set -e
BUILD=${1:-build}
DB=${MX_BENCH_DB:-/tmp/mxbench-100k.MDB}
SQL="SELECT * FROM ZlSpInfo"
[ -f "$DB" ] || "$BUILD/bench/mxbench-gen" --out "$DB" --goods 100000 --classes 200
summary() { grep -E "Elapsed \(wall|Maximum resident" "$1" | sed 's/^[[:space:]]*/  /'; }
echo "== sqlite3: $SQL > /dev/null"
/usr/bin/time -v -o /tmp/mxbench-sqlite.time sqlite3 "$DB" "$SQL" > /dev/null
summary /tmp/mxbench-sqlite.time
echo "== bench_grid"
/usr/bin/time -v -o /tmp/mxbench-grid.time "$BUILD/bench/bench_grid" --db "$DB" --sql "$SQL"
summary /tmp/mxbench-grid.time

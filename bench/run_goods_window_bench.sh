#!/bin/sh
# The goods list window beside the bare engine: generates the account set when missing
# (100,000 goods in 200 classes), runs the window's own SELECT through the sqlite3 tool into
# /dev/null, then bench_goods_window (open, sort by name, export .xlsx, then the goods picker
# prepared in one load) under /usr/bin/time -v.
#   bench/run_goods_window_bench.sh [BUILD_DIR]   (default: build)
set -e
BUILD=${1:-build}
DB=${MX_BENCH_DB:-/tmp/mxbench-100k.MDB}
[ -f "$DB" ] || "$BUILD/bench/mxbench-gen" --out "$DB" --goods 100000 --classes 200
SQL=$("$BUILD/bench/bench_goods_window" --print-sql)
summary() { grep -E "Elapsed \(wall|Maximum resident" "$1" | sed 's/^[[:space:]]*/  /'; }
echo "== sqlite3: $SQL > /dev/null"
/usr/bin/time -v -o /tmp/mxbench-gw-sqlite.time sqlite3 "$DB" "$SQL" > /dev/null
summary /tmp/mxbench-gw-sqlite.time
echo "== bench_goods_window"
/usr/bin/time -v -o /tmp/mxbench-gw.time "$BUILD/bench/bench_goods_window" --db "$DB"
summary /tmp/mxbench-gw.time

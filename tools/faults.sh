#!/usr/bin/env bash
# The reliability command: kills mxstock-cli with SIGKILL at random moments of an operation
# and proves the account set whole afterwards.
#   tools/faults.sh [--trials N] [--edition sqlite|pg|both] [--only OP] [--seed N]
# OP: audit, unaudit, receipt (audit of a receipt settling 1,000 deliveries), rebuild
# (rebuild-stock), import (import-goods of 5,000 rows), backup, restore, cuts (below). Default:
# 200 trials per operation and edition.
# cuts (server edition only): four clients of bench/mxbench-clients save, audit, un-audit and
# delete bills and save and audit receipts and payments through the latency proxy
# (tests/mxlatencyproxy) while it cuts every connection N times at random moments: a third of
# the cuts at a random time, a third while a COMMIT is held before it reaches the server, a
# third after a COMMIT reached it but before its answer came back. The clients reconnect and
# go on; afterwards mxbench-clients checks the account set (each bill's audits and un-audits
# add up to its state, so none is posted twice or lost; stock and cost equal their rebuilds;
# settled amounts and balances equal the audited receipts and payments) and counts any
# outcome a retry would have avoided as a fault. Each trial copies a prepared master account set (PostgreSQL:
# CREATE DATABASE ... TEMPLATE), starts the operation, kills it after a random delay spread
# over its measured duration (a tenth before the program has started up, the rest over the
# operation and a little beyond its end), then checks the
# copy with bench/mxfaults (the set opens and is sound, stock, settled amounts and balances
# equal what the audited bills imply, the operation happened wholly or not at all, a
# backup under its final name verifies, a restored set has its safety copy) and runs the
# operation again, which must succeed. Prints one table; exits non-zero on any violation.
# Columns: mid-way = killed after the program had started up (log-in included) and before
# it ended; done = the copy held the operation's whole effect after the kill; op ms = the
# measured duration of one run; left .tmp = temporary files killed writes left beside their
# target (never under the final name; counted, not a violation).
# Uses the programs of ./test's build (MX_TEST_BUILD_DIR, default build-test/), building
# the two it needs when they are missing; PostgreSQL is the private server of tools/pgtest.sh.
set -uo pipefail
MX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${MX_TEST_BUILD_DIR:-$MX_ROOT/build-test}"
TRIALS=200 EDITION=both ONLY="" SEED=$$
while [ $# -gt 0 ]; do
  case "$1" in
    --trials) TRIALS="$2"; shift 2 ;;
    --edition) EDITION="$2"; shift 2 ;;
    --only) ONLY="$2"; shift 2 ;;
    --seed) SEED="$2"; shift 2 ;;
    *) echo "usage: tools/faults.sh [--trials N] [--edition sqlite|pg|both] [--only OP] [--seed N]" >&2; exit 2 ;;
  esac
done
case "$EDITION" in sqlite) EDITIONS="sqlite" ;; pg) EDITIONS="pg" ;; both) EDITIONS="sqlite pg" ;;
  *) echo "--edition is sqlite, pg or both" >&2; exit 2 ;; esac
OPS="audit unaudit receipt rebuild import backup restore cuts"
if [ -n "$ONLY" ]; then
  case " $OPS " in *" $ONLY "*) OPS="$ONLY" ;; *) echo "--only is one of:$OPS" >&2; exit 2 ;; esac
fi
RANDOM=$SEED
# A shared machine: everything below runs niced, the PostgreSQL server included.
renice -n 10 -p $$ >/dev/null 2>&1 || true

CLI="$BUILD/app/mxstock-cli" FAULTS="$BUILD/bench/mxfaults"
PROXY="$BUILD/tests/mxlatencyproxy" CLIENTS="$BUILD/bench/mxbench-clients"
if [ ! -x "$CLI" ] || [ ! -x "$FAULTS" ] || [ ! -x "$PROXY" ] || [ ! -x "$CLIENTS" ]; then
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    . "$MX_ROOT/tools/deps.sh"
    # shellcheck disable=SC2086
    mx_install_missing $MX_BUILD_PACKAGES $MX_TEST_PACKAGES || exit 1
    mx_build "$BUILD" Release -DMX_BUILD_TESTS=ON -DMX_BUILD_BENCH=ON || exit 1
  else
    cmake --build "$BUILD" --target mxstock-cli mxfaults mxlatencyproxy mxbench-clients || exit 1
  fi
fi

WORK=$(mktemp -d /tmp/mxfaults.XXXXXX) || exit 1
KEEP=0
cleanup() {
  [ -n "${PGTEST_DIR:-}" ] && pgstop
  if [ "$KEEP" = 1 ]; then echo "trial folders of violations kept in $WORK/kept"; find "$WORK" -mindepth 1 -maxdepth 1 ! -name kept -exec rm -rf {} +
  else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
case " $EDITIONS " in *" pg "*)
  . "$MX_ROOT/tools/pgtest.sh"
  pgstart >/dev/null || exit 1
  PSQL="env PGOPTIONS=-cclient_min_messages=warning $PGBIN/psql -X -q -v ON_ERROR_STOP=1 -d postgres" ;;
esac
export MXSTOCK_PASSWORD=""
export QT_QPA_PLATFORM=offscreen

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The trial folder $T (and database $TDB) as a fresh copy of the master.
fresh_trial() {
  rm -rf "$T" && cp -a "$MASTER" "$T" || return 1
  if [ "$ED" = pg ]; then
    $PSQL -c "DROP DATABASE IF EXISTS $TDB WITH (FORCE)" -c "CREATE DATABASE $TDB TEMPLATE $MDB" || return 1
  fi
}
# Starts the operation on the trial in the background; its process id in OP_PID.
start_op() {
  (cd "$T" && exec "$CLI" --app-dir "$T" --account-set "$ACCOUNT" --operator admin "${ARGS[@]}") \
    >"$T/op.out" 2>&1 </dev/null &
  OP_PID=$!
}
check() {  # prints the verdict of mxfaults; status 0 when sound
  "$FAULTS" check "$T" "$OP" ${SERVER_ARGS[@]+"${SERVER_ARGS[@]}"} 2>&1
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

violation() {
  VIOL=$((VIOL + 1)); TOTAL_VIOL=$((TOTAL_VIOL + 1))
  printf '%s %s trial %d (kill after %d ms): %s\n' "$OP" "$ED" "$TRIAL" "$DELAY" "$1" >>"$WORK/violations.log"
  if [ "$(ls "$WORK/kept" 2>/dev/null | wc -l)" -lt 10 ]; then
    mkdir -p "$WORK/kept"; cp -a "$T" "$WORK/kept/$OP-$ED-$TRIAL"; KEEP=1
  fi
}

TOTAL_VIOL=0
START=$(now_ms)
# The table's rows appear as each operation is through.
FORMAT='%-9s %-7s %7s %9s %6s %10s %8s %10s\n'
printf "$FORMAT" operation edition trials "mid-way" done violations "op ms" "left .tmp"
# Connection cuts while several clients work (see the head of this file): one row, its
# trials the cuts; "done" counts the cuts made at a held or answered COMMIT.
run_cuts() {
  local out="$WORK/cuts.out" proxy_pid clients_pid host port i kind wait_ms answer cuts=0 at_commit=0
  coproc PROXYP { exec "$PROXY"; }
  proxy_pid=$PROXYP_PID
  read -r host port <&"${PROXYP[0]}" || { echo "the latency proxy did not start" >&2; return 1; }
  ask() { echo "$1" >&"${PROXYP[1]}"; read -r answer <&"${PROXYP[0]}"; }
  # Long enough that the cuts come at their pace (about two a second) with time to spare.
  local seconds=$((TRIALS * 3 / 4 + 20)) t0
  t0=$(now_ms)
  MXBENCH_CLIENT_PGHOST="$host" MXBENCH_CLIENT_PGPORT="$port" \
    "$CLIENTS" --edition 929 --clients 4 --seconds "$seconds" --seed "$SEED" >"$out" 2>&1 &
  clients_pid=$!
  # The clients log in and load their data before they start; cuts begin then.
  until grep -q '^clients working' "$out" 2>/dev/null; do
    kill -0 "$clients_pid" 2>/dev/null || break
    sleep 0.1
  done
  for ((i = 1; i <= TRIALS; i++)); do
    kill -0 "$clients_pid" 2>/dev/null || break
    kind=$((RANDOM % 3)) wait_ms=$((RANDOM % 400))
    sleep "$(printf '0.%03d' "$wait_ms")"
    if [ "$kind" -gt 0 ]; then
      # At a COMMIT: held before it passes, or passed with its answer dropped.
      if [ "$kind" = 1 ]; then ask "silent-at COMMIT"; else ask "drop-after COMMIT"; fi
      for _ in $(seq 50); do ask held; [ "$answer" -gt 0 ] && break; sleep 0.02; done
      [ "$answer" -gt 0 ] && at_commit=$((at_commit + 1))
      sleep 0.05 # a COMMIT let through reaches the server
    fi
    ask cut; ask release
    # A trap not sprung stays set: cleared so the next cut is of its own kind.
    ask "silent-at __none__"; ask "drop-after __none__"
    cuts=$((cuts + 1))
  done
  wait "$clients_pid"; local rc=$?
  echo quit >&"${PROXYP[1]}" 2>/dev/null; wait "$proxy_pid" 2>/dev/null
  sed 's/^/  /' "$out"
  VIOL=0
  if [ "$rc" != 0 ] || [ "$cuts" -lt "$TRIALS" ]; then
    VIOL=$(sed -n 's/^FAULTS: //p' "$out"); VIOL=${VIOL:-1}
    TOTAL_VIOL=$((TOTAL_VIOL + VIOL))
    printf 'cuts pg: %d of %d cuts made, mxbench-clients exit %d\n' "$cuts" "$TRIALS" "$rc" >>"$WORK/violations.log"
  fi
  printf "$FORMAT" cuts pg "$cuts" "-" "$at_commit" "$VIOL" "$(( $(now_ms) - t0 ))" "-"
}

for ED in $EDITIONS; do
  for OP in $OPS; do
    if [ "$OP" = cuts ]; then
      [ "$ED" = pg ] && run_cuts
      continue
    fi
    MASTER="$WORK/$ED-$OP-master" T="$WORK/$ED-$OP-trial"
    SERVER_ARGS=() ACCOUNT="默认账套"
    if [ "$ED" = pg ]; then
      MDB="mxf_m_$OP" TDB="mxf_t_$OP" ACCOUNT="$TDB" SERVER_ARGS=(--server "$TDB")
      "$FAULTS" prepare "$MASTER" "$OP" --server "$MDB" || exit 1
      # The folder of a trial names the trial's database.
    else
      "$FAULTS" prepare "$MASTER" "$OP" || exit 1
    fi
    IFS=$'\t' read -r -a ARGS <"$MASTER/fixture.txt"
    # The operation's duration and the program's start-up (log-in and a small query),
    # three runs each on fresh copies.
    DUR=$(for i in 1 2 3; do
      fresh_trial || exit 1; t0=$(now_ms); start_op; wait "$OP_PID" || { cat "$T/op.out" >&2; exit 1; }; echo $(( $(now_ms) - t0 ))
    done | median)
    [ -n "$DUR" ] || { echo "the operation $OP ($ED) does not run on its master" >&2; exit 1; }
    UP=$(for i in 1 2 3; do
      t0=$(now_ms); (cd "$T" && "$CLI" --app-dir "$T" --account-set "$ACCOUNT" stock --goods "-" >/dev/null 2>&1); echo $(( $(now_ms) - t0 ))
    done | median)
    VIOL=0 MID=0 DONE=0 LEFT=0 RECENT=$DUR
    for ((TRIAL = 1; TRIAL <= TRIALS; TRIAL++)); do
      fresh_trial || exit 1
      # One kill in ten before the program has started up, the rest spread over the
      # operation itself (from the end of the start-up to the end of the run) and a
      # margin either side. The two times are measured apart and the load changes them,
      # so the window never closes, even when a run came out shorter than a start-up.
      R=$((RANDOM * 32768 + RANDOM))
      if [ $((TRIAL % 10)) = 0 ]; then DELAY=$((R % (UP + 1)))
      else
        END=$((DUR > UP ? DUR : UP)); MARGIN=$(((END - UP) / 10 + 20))
        LO=$((UP > MARGIN ? UP - MARGIN : 0)) HI=$((END + MARGIN))
        DELAY=$((LO + R % (HI - LO + 1)))
      fi
      start_op
      sleep "$(printf '%d.%03d' $((DELAY / 1000)) $((DELAY % 1000)))"
      kill -9 "$OP_PID" 2>/dev/null
      { wait "$OP_PID"; } 2>/dev/null; RC=$?
      # Killed (not ended by itself) after the program had started up: mid-way.
      [ "$RC" = 137 ] && [ "$DELAY" -ge "$UP" ] && MID=$((MID + 1))
      OUT=$(check); CRC=$?
      STATE1=$(sed -n 's/^state\t//p' <<<"$OUT")
      [ "$CRC" = 0 ] || violation "after the kill: $(tr '\n' ' ' <<<"$OUT")"
      [ "$STATE1" = done ] && DONE=$((DONE + 1))
      if [ "$OP" = backup ] && [ -e "$T/${ARGS[1]}" ]; then
        V=$(cd "$T" && "$CLI" --app-dir "$T" --account-set "$ACCOUNT" backup "${ARGS[1]}" --verify 2>&1) ||
          violation "a file under the final backup name does not verify: $V"
      fi
      LEFT=$((LEFT + $(find "$T" -name '*.tmp' | wc -l)))
      # The operation again, to its end: no stale lock, no busy state left behind.
      t0=$(now_ms); start_op; wait "$OP_PID"; RC2=$?
      # The machine's load changes: the window follows the last five whole runs.
      RECENT="$(tail -n 4 <<<"$RECENT")"$'\n'$(( $(now_ms) - t0 ))
      DUR=$(grep . <<<"$RECENT" | median)
      OUT2=$(check); CRC2=$?
      STATE2=$(sed -n 's/^state\t//p' <<<"$OUT2")
      if [ "$CRC2" != 0 ] || [ "$STATE2" != done ] || { [ "$RC2" != 0 ] && [ "$STATE1" != done ]; }; then
        violation "the re-run (exit $RC2: $(tr '\n' ' ' <"$T/op.out")) left: $(tr '\n' ' ' <<<"$OUT2")"
      fi
    done
    printf "$FORMAT" "$OP" "$ED" "$TRIALS" "$MID" "$DONE" "$VIOL" "$DUR" "$LEFT"
    [ "$ED" = pg ] && $PSQL -c "DROP DATABASE IF EXISTS $TDB WITH (FORCE)" -c "DROP DATABASE IF EXISTS $MDB WITH (FORCE)"
    rm -rf "$MASTER" "$T"
  done
done

echo "total $(( ($(now_ms) - START) / 1000 )) s, seed $SEED"
if [ "$TOTAL_VIOL" -gt 0 ]; then
  echo "violations:"; cat "$WORK/violations.log"
  exit 1
fi

# Sourced by ./test: a throwaway PostgreSQL cluster on 127.0.0.1 and a free port.
pgstart() {
  PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  PGTEST_DIR=$(mktemp -d /tmp/mxpgtest.XXXXXX); RUNAS=""
  if [ "$(id -u)" = 0 ]; then chown postgres:postgres "$PGTEST_DIR"; RUNAS="runuser -u postgres --"; fi
  PGPORT=$(/usr/bin/python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
  $RUNAS "$PGBIN/initdb" -D "$PGTEST_DIR/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$PGTEST_DIR/initdb.log" 2>&1 || { cat "$PGTEST_DIR/initdb.log"; return 1; }
  $RUNAS "$PGBIN/pg_ctl" -D "$PGTEST_DIR/data" -l "$PGTEST_DIR/server.log" -w -t 30 \
    -o "-p $PGPORT -k $PGTEST_DIR -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c max_connections=200" start >/dev/null || { cat "$PGTEST_DIR/server.log"; return 1; }
  export PGTEST_DIR PGPORT PGHOST=127.0.0.1 PGUSER=postgres
  echo "PostgreSQL test server on 127.0.0.1:$PGPORT"
}
pgstop() {
  [ -n "${PGTEST_DIR:-}" ] || return 0
  $RUNAS "$PGBIN/pg_ctl" -D "$PGTEST_DIR/data" -m fast -w stop >/dev/null 2>&1
  rm -rf "$PGTEST_DIR"; PGTEST_DIR=""
}

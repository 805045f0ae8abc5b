# Sourced by ./test: a throwaway PostgreSQL cluster that listens only on a Unix socket in
# its own folder (mode 0700, no TCP), so no other local user can reach it while the tests
# run. Clients find it with PGHOST=<that folder> and PGPORT (the socket's number).
# Set `trap pgstop EXIT` before pgstart: a start that fails half-way is cleaned up too.
pgstart() {
  PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  RUNAS=""
  PGTEST_DIR=$(mktemp -d /tmp/mxpgtest.XXXXXX) || return 1
  chmod 0700 "$PGTEST_DIR"
  if [ "$(id -u)" = 0 ]; then chown postgres:postgres "$PGTEST_DIR"; RUNAS="runuser -u postgres --"; fi
  # Only names the socket file; nothing listens on a TCP port.
  PGPORT=$(( 20000 + $$ % 20000 ))
  $RUNAS "$PGBIN/initdb" -D "$PGTEST_DIR/data" -U postgres --auth-local=trust --auth-host=reject -E UTF8 --locale=C.UTF-8 >"$PGTEST_DIR/initdb.log" 2>&1 || { cat "$PGTEST_DIR/initdb.log"; return 1; }
  # Operators of network account sets log in as themselves: their logins (members of the
  # setup's operators role) must show their password even here; everything else is trusted
  # on this private socket.
  { echo "local all +mxstock_ops scram-sha-256"; cat "$PGTEST_DIR/data/pg_hba.conf"; } >"$PGTEST_DIR/pg_hba.new" \
    && $RUNAS cp "$PGTEST_DIR/pg_hba.new" "$PGTEST_DIR/data/pg_hba.conf" || return 1
  $RUNAS "$PGBIN/pg_ctl" -D "$PGTEST_DIR/data" -l "$PGTEST_DIR/server.log" -w -t 30 \
    -o "-p $PGPORT -k $PGTEST_DIR -c listen_addresses= -c unix_socket_permissions=0700 -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c max_connections=200" start >/dev/null || { cat "$PGTEST_DIR/server.log"; return 1; }
  export PGTEST_DIR PGPORT PGHOST="$PGTEST_DIR" PGUSER=postgres
  echo "PostgreSQL test server on socket $PGTEST_DIR/.s.PGSQL.$PGPORT"
}
pgstop() {
  [ -n "${PGTEST_DIR:-}" ] || return 0
  [ -d "$PGTEST_DIR/data" ] && $RUNAS "$PGBIN/pg_ctl" -D "$PGTEST_DIR/data" -m fast -w stop >/dev/null 2>&1
  rm -rf "$PGTEST_DIR"; PGTEST_DIR=""
}

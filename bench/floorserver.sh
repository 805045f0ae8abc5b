# Sourced by the floor benchmarks. mx_floor_start SERVER_PROGRAM APPDIR LOG [OPTIONS...] starts
# the server on the application folder APPDIR (any free port, this computer only), its output
# in LOG, and waits until it listens: SERVER holds its pid and PORT its port. The caller's
# EXIT trap stops it.
SERVER=""
PORT=""
mx_floor_start() {
  local program="$1" app="$2" log="$3"; shift 3
  "$program" --app-dir "$app" "$@" --port 0 --listen 127.0.0.1 >"$log" 2>&1 &
  SERVER=$!
  PORT=""
  for _ in $(seq 120); do
    PORT=$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$log")
    [ -n "$PORT" ] && return 0
    kill -0 "$SERVER" 2>/dev/null || break
    sleep 0.5
  done
  echo "mxstock-server did not start:" >&2
  cat "$log" >&2
  return 1
}

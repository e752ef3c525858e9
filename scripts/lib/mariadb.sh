# A private MariaDB server for the tests: its own data folder and socket, no network, gone
# when the script that started it ends. Sourced by scripts/test.

# start_private_mariadb DIR: starts the server; sets MARIADB_SOCKET.
start_private_mariadb() {
  local dir=$1
  local me
  me=$(id -un)
  rm -rf "$dir"
  mkdir -p "$dir/data"
  MARIADB_SOCKET="$dir/sock"
  mariadb-install-db --no-defaults --datadir="$dir/data" --user="$me" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
    || { cat "$dir/install.log"; return 1; }
  mariadbd --no-defaults --datadir="$dir/data" --socket="$MARIADB_SOCKET" --pid-file="$dir/mariadbd.pid" \
    --skip-networking --user="$me" --log-error="$dir/error.log" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=2 --max-connections=300 &
  MARIADB_PID=$!
  for _ in $(seq 1 100); do
    if mariadb-admin --no-defaults --socket="$MARIADB_SOCKET" -uroot ping >/dev/null 2>&1; then
      return 0
    fi
    if ! kill -0 "$MARIADB_PID" 2>/dev/null; then break; fi
    sleep 0.2
  done
  echo "the private MariaDB did not start:" >&2
  cat "$dir/error.log" >&2
  return 1
}

stop_private_mariadb() {
  if [ -n "${MARIADB_PID:-}" ] && kill -0 "$MARIADB_PID" 2>/dev/null; then
    kill "$MARIADB_PID"
    wait "$MARIADB_PID" 2>/dev/null || true
  fi
}

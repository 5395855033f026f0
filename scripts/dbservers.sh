#!/usr/bin/env bash
# Private Firebird 3 and PostgreSQL 15 servers on loopback for the database tests.
#   dbservers.sh start   initialise and start both on free ports under $KIV_VAR_DIR (default ./var),
#                        create a test database on each with the schema, and print the lines
#                        to eval:  export KIV_TEST_FIREBIRD=... / export KIV_TEST_POSTGRES=...
#                        (and KIV_TEST_POSTGRES_ADMIN=..., the server's superuser)
#   dbservers.sh stop    stop both (and forget their folders)
# Run as root, each server runs as its package's system user (PostgreSQL refuses root).
# Any default instance the packages started is left alone: other ports, sockets and locks.
# Progress goes to stderr; stdout carries only the export lines.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VAR="$(realpath -m "${KIV_VAR_DIR:-./var}")"
STATE="$VAR/dbservers.state"
PGBIN="${KIV_PG_BIN:-/usr/lib/postgresql/15/bin}"
FBSERVER="${KIV_FB_SERVER:-/usr/sbin/firebird}"
FBLIB="/usr/lib/x86_64-linux-gnu/firebird/3.0"

log() { echo "dbservers: $*" >&2; }
die() { log "$*"; exit 1; }

is_root() { [ "$(id -u)" -eq 0 ]; }

# as USER CMD...: runs a command as a service user when we are root, as ourselves otherwise.
as() {
  local user="$1"; shift
  if is_root; then runuser -u "$user" -- "$@"; else "$@"; fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

random_word() { head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16; }

urlquote() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1"; }

wait_port() {
  local port="$1" tries=100
  while [ $tries -gt 0 ]; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
    sleep 0.1; tries=$((tries - 1))
  done
  return 1
}

# A folder the service users can reach: the run folder when its parents let them in, a
# private folder under /tmp otherwise (e.g. a checkout under /root).
pick_base() {
  local base="$VAR/dbservers"
  mkdir -p "$base"
  if is_root; then
    if ! runuser -u postgres -- test -x "$base" 2>/dev/null || ! runuser -u firebird -- test -x "$base" 2>/dev/null; then
      base="$(mktemp -d "${TMPDIR:-/tmp}/kiv-dbservers.XXXXXX")"
      chmod 755 "$base"
    fi
  fi
  echo "$base"
}

start_firebird() {
  local base="$1" port dir pw
  command -v isql-fb >/dev/null || die "isql-fb is missing (package firebird3.0-utils)"
  [ -x "$FBSERVER" ] || die "$FBSERVER is missing (package firebird3.0-server)"
  port="$(free_port)"
  dir="$base/firebird"
  rm -rf "$dir"
  mkdir -p "$dir/root" "$dir/data" "$dir/lock"
  pw="$(random_word)"
  ln -s "$FBLIB/firebird.msg" "$dir/root/firebird.msg"
  [ -f /etc/firebird/3.0/plugins.conf ] && cp /etc/firebird/3.0/plugins.conf "$dir/root/"
  cat > "$dir/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/root/security3.fdb
ServerMode = Super
AuthServer = Srp
UserManager = Srp
UdfAccess = None
CONF
  echo "security.db = $dir/root/security3.fdb" > "$dir/root/databases.conf"

  # The security database and the test database, made embedded before the server runs.
  export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
  echo "CREATE DATABASE '$dir/root/security3.fdb' USER 'SYSDBA';" | isql-fb -q -b >&2
  isql-fb -q -b -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$dir/root/security3.fdb" >&2
  printf "CREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$pw" |
    isql-fb -q -b -user SYSDBA "$dir/root/security3.fdb" >&2
  echo "CREATE DATABASE '$dir/data/kivtest.fdb' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;" | isql-fb -q -b >&2
  isql-fb -q -b -user SYSDBA -i "$ROOT/schema/firebird.sql" "$dir/data/kivtest.fdb" >&2
  # a throw-away test database: commits need not wait for the disk
  gfix -write async -user SYSDBA "$dir/data/kivtest.fdb" >&2
  if is_root; then chown -R firebird:firebird "$dir"; fi

  # setsid and setpriv exec in place, so $! is the server itself.
  local become=()
  if is_root; then become=(setpriv --reuid=firebird --regid=firebird --init-groups); fi
  setsid "${become[@]}" env FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" "$FBSERVER" </dev/null >"$dir/server.log" 2>&1 &
  local pid=$!
  unset FIREBIRD FIREBIRD_LOCK
  wait_port "$port" || { cat "$dir/server.log" >&2; die "Firebird did not start on port $port"; }
  echo "FB_DIR=$dir" >> "$STATE"
  echo "FB_PID=$pid" >> "$STATE"
  log "Firebird on 127.0.0.1:$port ($dir)"
  echo "export KIV_TEST_FIREBIRD='firebird://SYSDBA:$pw@127.0.0.1:$port$(urlquote "$dir/data/kivtest.fdb")'"
}

start_postgres() {
  local base="$1" port dir pw kivpw
  [ -x "$PGBIN/initdb" ] || die "$PGBIN/initdb is missing (package postgresql-15)"
  port="$(free_port)"
  dir="$base/postgresql"
  rm -rf "$dir"
  mkdir -p "$dir"
  pw="$(random_word)"
  kivpw="$(random_word)"
  echo "$pw" > "$dir/pwfile"
  if is_root; then chown -R postgres:postgres "$dir"; fi
  chmod 700 "$dir"
  as postgres "$PGBIN/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pwfile" -A scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; die "initdb failed"; }
  as postgres "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >&2 || { cat "$dir/server.log" >&2; die "PostgreSQL did not start"; }
  echo "PG_DIR=$dir" >> "$STATE"

  local psql=(psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port")
  PGPASSWORD="$pw" "${psql[@]}" -U postgres -d postgres -v kivpw="$kivpw" >&2 <<'SQL'
CREATE ROLE kiv LOGIN CREATEDB PASSWORD :'kivpw';
CREATE DATABASE kivtest OWNER kiv ENCODING 'UTF8';
SQL
  # orafce needs a superuser to install; in template1 too, so databases made later have it.
  for db in template1 kivtest; do
    PGPASSWORD="$pw" "${psql[@]}" -U postgres -d "$db" -c "CREATE EXTENSION IF NOT EXISTS orafce" >&2
  done
  PGPASSWORD="$kivpw" "${psql[@]}" -U kiv -d kivtest -f "$ROOT/schema/postgresql.sql" >&2
  log "PostgreSQL on 127.0.0.1:$port ($dir)"
  echo "export KIV_TEST_POSTGRES='postgresql://kiv:$kivpw@127.0.0.1:$port/kivtest'"
  # the superuser, for the tests that set up a role and a database as docs/databases.md says
  echo "export KIV_TEST_POSTGRES_ADMIN='postgresql://postgres:$pw@127.0.0.1:$port/postgres'"
}

stop_all() {
  [ -f "$STATE" ] || return 0
  local FB_PID="" FB_DIR="" PG_DIR="" BASE=""
  # shellcheck disable=SC1090
  . "$STATE"
  if [ -n "$PG_DIR" ] && [ -d "$PG_DIR/data" ]; then
    as postgres "$PGBIN/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >&2 || true
  fi
  if [ -n "$FB_PID" ] && kill -0 "$FB_PID" 2>/dev/null; then
    kill -TERM "$FB_PID" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$FB_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$FB_PID" 2>/dev/null || true
  fi
  [ -n "$FB_DIR" ] && rm -rf "$FB_DIR"
  [ -n "$PG_DIR" ] && rm -rf "$PG_DIR"
  case "$BASE" in "${TMPDIR:-/tmp}"/kiv-dbservers.*) rm -rf "$BASE" ;; esac
  rm -f "$STATE"
  log "stopped"
}

case "${1:-}" in
  start)
    mkdir -p "$VAR"
    stop_all
    base="$(pick_base)"
    echo "BASE=$base" > "$STATE"
    start_firebird "$base"
    start_postgres "$base"
    ;;
  stop)
    stop_all
    ;;
  *)
    echo "usage: $0 start | stop" >&2
    exit 2
    ;;
esac

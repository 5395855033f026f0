#!/usr/bin/env bash
# Several application servers over one PostgreSQL database, behind a load balancer.
#   cluster.sh start [N]     a demo database on the private PostgreSQL server, or Firebird server
#                            with KIV_CLUSTER_ENGINE=firebird (the ones the tests use:
#                            $KIV_TEST_POSTGRES / $KIV_TEST_FIREBIRD, or started here), N
#                            kiv-appserver processes (default 3) on free loopback ports and
#                            HAProxy in front (round robin, health checks on /health); prints
#                            the lines to eval:  export KIV_CLUSTER=host:port  and the servers'
#   cluster.sh stop          stops what start started
#   cluster.sh kill I        SIGKILL to server I (1..N), as a crash would end it
#   cluster.sh revive I      starts server I again on its port
#   cluster.sh status        one line per server: its number, port, pid or "down"
# KIV_CLUSTER_SEED_ARGS: more options for kiv-seed (e.g. --flights 200).
# State and logs live under $KIV_VAR_DIR/cluster (default ./var/cluster).
# Progress goes to stderr; stdout carries only the export lines.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VAR="$(realpath -m "${KIV_VAR_DIR:-./var}")"
DIR="$VAR/cluster"
STATE="$DIR/state"
BIN="${KIV_BIN_DIR:-${KIV_BUILD:-$ROOT/build}/bin}"
HAPROXY="${KIV_HAPROXY:-/usr/sbin/haproxy}"

log() { echo "cluster: $*" >&2; }
die() { log "$*"; exit 1; }

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# wait_health PORT [TRIES]: until GET /health answers 200, a tenth of a second apart.
wait_health() {
  local port="$1" tries="${2:-100}"
  while [ "$tries" -gt 0 ]; do
    if curl -fs -o /dev/null --max-time 1 "http://127.0.0.1:$port/health"; then return 0; fi
    sleep 0.1; tries=$((tries - 1))
  done
  return 1
}

load_state() {
  [ -f "$STATE" ] || die "no cluster is running (no $STATE)"
  # shellcheck disable=SC1090
  . "$STATE"
}

# start_server I: server I on its port from the state file, its pid recorded.
start_server() {
  local i="$1" port
  port="$(sed -n "s/^SERVER_${i}_PORT=//p" "$STATE")"
  [ -n "$port" ] || die "there is no server $i"
  local db
  db="$(sed -n 's/^DB=//p' "$STATE")"
  setsid "$BIN/kiv-appserver" --db "$db" --listen "127.0.0.1:$port" </dev/null >>"$DIR/server$i.log" 2>&1 &
  local pid=$!
  sed -i "/^SERVER_${i}_PID=/d" "$STATE"
  echo "SERVER_${i}_PID=$pid" >> "$STATE"
  wait_health "$port" || { tail -n 20 "$DIR/server$i.log" >&2; die "server $i did not come up on port $port"; }
  log "server $i on 127.0.0.1:$port (pid $pid)"
}

# url_part PART URL: user, password, or the isql form host/port:path of a firebird:// URL.
url_part() {
  python3 - "$1" "$2" <<'PY'
import sys, urllib.parse
part, u = sys.argv[1], urllib.parse.urlparse(sys.argv[2])
print({"user": u.username or "", "password": urllib.parse.unquote(u.password or ""),
       "isql": "%s/%s:%s" % (u.hostname, u.port, urllib.parse.unquote(u.path))}[part])
PY
}

# fb_isql URL ISQL-ARGS...: isql-fb as the URL's user, the password through the environment.
fb_isql() {
  local url="$1"; shift
  ISC_USER="$(url_part user "$url")" ISC_PASSWORD="$(url_part password "$url")" isql-fb "$@"
}

stop_pid() {
  local pid="$1"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}

start() {
  local count="${1:-3}"
  [ -x "$BIN/kiv-appserver" ] && [ -x "$BIN/kiv-seed" ] || die "build the programs first (./kiv build)"
  [ -x "$HAPROXY" ] || die "$HAPROXY is missing (package haproxy)"
  stop 2>/dev/null || true
  mkdir -p "$DIR"
  : > "$STATE"

  local engine="${KIV_CLUSTER_ENGINE:-postgresql}" owndb=0
  case "$engine" in postgresql|firebird) ;; *) die "KIV_CLUSTER_ENGINE is postgresql or firebird" ;; esac
  if [ -z "${KIV_TEST_POSTGRES:-}" ] || [ -z "${KIV_TEST_FIREBIRD:-}" ]; then
    eval "$(KIV_VAR_DIR="$VAR/cluster-db" bash "$ROOT/scripts/dbservers.sh" start)"
    owndb=1
  fi
  echo "OWN_DBSERVERS=$owndb" >> "$STATE"
  echo "ENGINE=$engine" >> "$STATE"
  # A database of its own beside the tests' one, made fresh.
  local url
  if [ "$engine" = postgresql ]; then
    # from the template, which has the extensions the schema needs
    url="${KIV_TEST_POSTGRES%/*}/kivcluster"
    psql -X -q -v ON_ERROR_STOP=1 "$KIV_TEST_POSTGRES" -c "DROP DATABASE IF EXISTS kivcluster WITH (FORCE)" \
      -c "CREATE DATABASE kivcluster" >&2
    echo "ADMIN_URL=$KIV_TEST_POSTGRES" >> "$STATE"
  else
    # firebird://SYSDBA:pw@host:port/path/kivtest.fdb: a file beside the tests' one
    url="${KIV_TEST_FIREBIRD%/*}/kivcluster.fdb"
    local isql_db
    isql_db="$(url_part isql "$url")"
    echo "DROP DATABASE;" | fb_isql "$url" -q "$isql_db" >/dev/null 2>&1 || true
    echo "CREATE DATABASE '$isql_db' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;" | fb_isql "$url" -q -b >&2
    echo "FB_ISQL=$isql_db" >> "$STATE"
  fi
  echo "DB=$url" >> "$STATE"
  "$BIN/kiv-seed" --db "$url" ${KIV_CLUSTER_SEED_ARGS:-} >&2

  local i
  for i in $(seq "$count"); do
    echo "SERVER_${i}_PORT=$(free_port)" >> "$STATE"
  done
  echo "COUNT=$count" >> "$STATE"
  for i in $(seq "$count"); do start_server "$i"; done

  local port
  port="$(free_port)"
  {
    cat <<CFG
global
    maxconn 4096
    log stderr format short local0 warning

defaults
    mode http
    log global
    timeout connect 2s
    timeout client 120s
    timeout server 120s
    # Only a connection that failed before the request was sent is tried elsewhere: a call
    # that reached a server is never sent twice.
    retries 2
    retry-on conn-failure
    option redispatch

frontend kiv
    bind 127.0.0.1:$port
    default_backend appservers

backend appservers
    balance roundrobin
    option httpchk GET /health
    http-check expect status 200
    timeout check 2s
    default-server check inter 1s fall 3 rise 2
CFG
    for i in $(seq "$count"); do
      echo "    server app$i 127.0.0.1:$(sed -n "s/^SERVER_${i}_PORT=//p" "$STATE")"
    done
  } > "$DIR/haproxy.cfg"
  "$HAPROXY" -c -q -f "$DIR/haproxy.cfg" >&2 || die "the balancer's configuration is refused"
  setsid "$HAPROXY" -f "$DIR/haproxy.cfg" -db </dev/null >"$DIR/haproxy.log" 2>&1 &
  echo "HAPROXY_PID=$!" >> "$STATE"
  echo "BALANCER_PORT=$port" >> "$STATE"
  wait_health "$port" || { cat "$DIR/haproxy.log" >&2; die "the balancer did not come up on port $port"; }
  log "balancer on 127.0.0.1:$port in front of $count servers"
  echo "export KIV_CLUSTER='127.0.0.1:$port'"
  echo "export KIV_CLUSTER_DB='$url'"
  echo "export KIV_CLUSTER_STATE='$STATE'"
}

stop() {
  [ -f "$STATE" ] || return 0
  local HAPROXY_PID="" COUNT=0 OWN_DBSERVERS=0 ADMIN_URL="" FB_ISQL="" DB=""
  load_state
  stop_pid "$HAPROXY_PID"
  local i pid
  for i in $(seq "$COUNT"); do
    pid="$(sed -n "s/^SERVER_${i}_PID=//p" "$STATE")"
    stop_pid "$pid"
  done
  if [ "$OWN_DBSERVERS" = 1 ]; then
    KIV_VAR_DIR="$VAR/cluster-db" bash "$ROOT/scripts/dbservers.sh" stop || true
  elif [ -n "$ADMIN_URL" ]; then
    psql -X -q "$ADMIN_URL" -c "DROP DATABASE IF EXISTS kivcluster WITH (FORCE)" >&2 || true
  elif [ -n "$FB_ISQL" ]; then
    echo "DROP DATABASE;" | fb_isql "$DB" -q "$FB_ISQL" >/dev/null 2>&1 || true
  fi
  rm -f "$STATE"
  log "stopped"
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) stop ;;
  kill)
    [ -n "${2:-}" ] || die "usage: $0 kill I"
    pid="$(sed -n "s/^SERVER_${2}_PID=//p" "$STATE")"
    [ -n "$pid" ] || die "there is no server $2"
    kill -KILL "$pid" 2>/dev/null || true
    log "server $2 killed (pid $pid)"
    ;;
  revive)
    [ -n "${2:-}" ] || die "usage: $0 revive I"
    load_state
    start_server "$2"
    ;;
  status)
    load_state
    for i in $(seq "$COUNT"); do
      pid="$(sed -n "s/^SERVER_${i}_PID=//p" "$STATE")"
      port="$(sed -n "s/^SERVER_${i}_PORT=//p" "$STATE")"
      if kill -0 "$pid" 2>/dev/null; then echo "$i $port $pid"; else echo "$i $port down"; fi
    done
    ;;
  *) echo "usage: $0 start [N] | stop | kill I | revive I | status" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Starts the application server of a build on a database, waits for its /health, then the shell;
# ends both on every way out: the shell quits or crashes, Ctrl-C, TERM to this script.
#   scripts/run.sh BUILD DATABASE PORT [shell options...]      (./kiv run calls it)
# A port that another program holds is reported and nothing is shared: the server refuses to
# bind it, and the shell is not started.
set -euo pipefail
BUILD=$1 DB=$2 PORT=$3
shift 3

# Globals, so that the exit trap still sees them.
SERVER_PID=""
SHELL_PID=""

# stop_pid PID: TERM, then KILL when it has not ended after five seconds.
stop_pid() {
  local pid=$1 i
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

end_run() {
  trap - EXIT INT TERM
  [ -n "$SHELL_PID" ] && stop_pid "$SHELL_PID"
  [ -n "$SERVER_PID" ] && stop_pid "$SERVER_PID"
  return 0
}

# 0 once our own server answers /health; 1 when it ended first or did not answer in 30 s.
wait_for_server() {
  local i
  for i in $(seq 300); do
    kill -0 "$SERVER_PID" 2>/dev/null || return 1
    if curl -fsS --max-time 1 "http://127.0.0.1:$PORT/health" >/dev/null 2>&1; then
      # another program on the port could answer while ours fails to bind: ours must live on
      sleep 0.2
      kill -0 "$SERVER_PID" 2>/dev/null && return 0
      return 1
    fi
    sleep 0.1
  done
  return 1
}

trap end_run EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
"$BUILD/bin/kiv-appserver" --db "$DB" --listen "127.0.0.1:$PORT" &
SERVER_PID=$!
if ! wait_for_server; then
  echo "./kiv run: the application server did not start on 127.0.0.1:$PORT (its message is above; if the" \
       "port is in use by another program, choose another with KIV_PORT=...)." >&2
  exit 1
fi
# In the background, so that a signal to this script is handled at once (bash runs a trap only
# after the foreground command ended); the exit trap then ends the shell and the server.
"$BUILD/bin/kiv-shell" --db "$DB" --server "127.0.0.1:$PORT" --modules "$BUILD/modules" "$@" &
SHELL_PID=$!
rc=0
wait "$SHELL_PID" || rc=$?
SHELL_PID=""
exit $rc

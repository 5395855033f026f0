# Shared by the test scripts of this folder (sourced): a free port, a named check, a wait for
# an application server's /health.
failures=0

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# check DESCRIPTION COMMAND...: PASS or FAIL with what the command printed.
check() {
  local what=$1 out
  shift
  if out=$("$@" 2>&1); then
    echo "PASS $what"
  else
    echo "FAIL $what"
    [ -n "$out" ] && echo "$out"
    failures=$((failures + 1))
  fi
}

# wait_health PORT PID: 0 once /health answers, 1 when the process PID ended first or 10 s passed.
wait_health() {
  local i
  for i in $(seq 100); do
    curl -fsS --max-time 1 "http://127.0.0.1:$1/health" >/dev/null 2>&1 && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

is_png() { [ "$(head -c 4 "$1" 2>/dev/null | tail -c 3)" = PNG ]; }

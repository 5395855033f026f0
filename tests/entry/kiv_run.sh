#!/usr/bin/env bash
# ./kiv run's processes (scripts/run.sh): the server it started ends on every way out (the shell
# quits, the shell crashes, TERM or Ctrl-C to it, which also end the shell), a port already in
# use is reported and no shell starts; ./kiv run without a display says so and starts nothing.
# The server is the build's; the shell is a stand-in that records what it saw and then behaves
# as each case needs.
# Usage: kiv_run.sh <source dir> <build dir>
set -uo pipefail
SRC=$1
BUILD=$(cd "$2" && pwd)
WORK="$(mktemp -d)"
OTHER=""
trap '[ -n "$OTHER" ] && kill "$OTHER" 2>/dev/null; rm -rf "$WORK"' EXIT
. "$(dirname "$0")/testlib.sh"
fail() { echo "FAIL $1"; [ -f "$WORK/run.log" ] && cat "$WORK/run.log"; failures=$((failures + 1)); }
listening() { curl -fsS --max-time 1 "http://127.0.0.1:$1/health" >/dev/null 2>&1; }
gone() { ! kill -0 "$1" 2>/dev/null; }

"$BUILD/bin/kiv-seed" --db "$WORK/kiv.db" --flights 5 --days 1 >/dev/null || { echo "FAIL kiv-seed"; exit 1; }
mkdir -p "$WORK/build/bin"
ln -s "$BUILD/bin/kiv-appserver" "$WORK/build/bin/kiv-appserver"
ln -s "$BUILD/modules" "$WORK/build/modules"
# The stand-in shell: its pid, whether the server answered it, then the behaviour of $KIV_FAKE.
cat > "$WORK/build/bin/kiv-shell" <<'SHELL'
#!/usr/bin/env bash
echo $$ > "$KIV_FAKE_DIR/shell.pid"
server=""; while [ $# -gt 0 ]; do [ "$1" = --server ] && server=$2; shift; done
curl -fsS --max-time 2 "http://$server/health" >/dev/null && echo up > "$KIV_FAKE_DIR/server.seen"
case "$KIV_FAKE" in
  quit) exit 0 ;;
  crash) kill -SEGV $$ ;;
  wait) trap 'exit 0' TERM; while :; do sleep 0.1; done ;;
esac
SHELL
chmod +x "$WORK/build/bin/kiv-shell"
export KIV_FAKE_DIR="$WORK"

# start CASE PORT: runs the script in the background; its pid in RUN.
start() {
  rm -f "$WORK/shell.pid" "$WORK/server.seen"
  # As from a terminal: a script started in the background here would ignore SIGINT for good.
  KIV_FAKE=$1 python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' \
    bash "$SRC/scripts/run.sh" "$WORK/build" "$WORK/kiv.db" "$2" >"$WORK/run.log" 2>&1 &
  RUN=$!
}
wait_for_shell() { local i; for i in $(seq 200); do [ -f "$WORK/shell.pid" ] && [ -f "$WORK/server.seen" ] && return 0; sleep 0.05; done; return 1; }
# case NAME BEHAVIOUR STATUS [SIGNAL]: the run ends with STATUS, the shell saw the server, and
# afterwards neither the shell nor the server is left.
case_() {
  local name=$1 behaviour=$2 status=$3 signal=${4:-} port rc=0
  port=$(free_port)
  start "$behaviour" "$port"
  if ! wait_for_shell; then fail "$name: the shell did not start on a running server"; kill -KILL "$RUN"; return; fi
  [ -n "$signal" ] && kill "-$signal" "$RUN"
  wait "$RUN" || rc=$?
  sleep 0.3
  if [ "$rc" != "$status" ]; then fail "$name: status $rc, expected $status"; return; fi
  if listening "$port"; then fail "$name: the server is still running"; return; fi
  if ! gone "$(cat "$WORK/shell.pid")"; then fail "$name: the shell is still running"; kill "$(cat "$WORK/shell.pid")"; return; fi
  echo "PASS $name"
}
case_ "the shell quits" quit 0
case_ "the shell crashes" crash 139
case_ "TERM to ./kiv" wait 143 TERM
case_ "Ctrl-C" wait 130 INT

# The port held by another program: reported, no shell.
port=$(free_port)
python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1 &
OTHER=$!
for _ in $(seq 50); do listening "$port" || curl -s "http://127.0.0.1:$port/" >/dev/null && break; sleep 0.1; done
start quit "$port"
rc=0; wait "$RUN" || rc=$?
if [ "$rc" != 1 ] || [ -f "$WORK/shell.pid" ] || ! grep -q "did not start on 127.0.0.1:$port" "$WORK/run.log"; then
  fail "port in use: status $rc"
else
  echo "PASS port in use"
fi
kill "$OTHER" 2>/dev/null; OTHER=""

# No display: one sentence, nothing built or started.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM KIV_BUILD="$WORK/nobuild" bash "$SRC/kiv" run 2>&1); rc=$?
if [ "$rc" != 1 ] || [ "$(echo "$out" | wc -l)" != 1 ] || ! echo "$out" | grep -q "needs a display" || [ -e "$WORK/nobuild" ]; then
  echo "FAIL no display: status $rc: $out"; failures=$((failures + 1))
else
  echo "PASS no display"
fi
[ "$failures" = 0 ]

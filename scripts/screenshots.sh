#!/usr/bin/env bash
# Makes the screenshots of docs/screenshots from a fresh demo database and a real server:
# the filled screen, and the lists with selected entries in both. Needs a build (./kiv build).
# The pictures are written to a scratch folder first and replace docs/screenshots only when
# every one was taken: when the server does not come up or a step fails, the script ends with
# status 1 and nothing is overwritten.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${KIV_BUILD:-$ROOT/build}")"
OUT="$(realpath -m "${KIV_SHOTS_DIR:-$ROOT/docs/screenshots}")"
WORK="$(mktemp -d)"
SERVER=""
trap '[ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null; rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen

fail() { echo "screenshots.sh: $*" >&2; exit 1; }

# The pictures show the server's address and the database in the status bar: the product's
# own port when it is free (a port chosen by the system otherwise), and the database by its
# name in the scratch folder, so that the same screen gives the same picture on every machine.
PORT="$(python3 -c '
import socket
s = socket.socket()
try:
    s.bind(("127.0.0.1", 8211))
except OSError:
    s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')"
cd "$WORK"

"$BUILD/bin/kiv-seed" --db kiv.db >/dev/null || fail "kiv-seed failed"
"$BUILD/bin/kiv-appserver" --db kiv.db --listen "127.0.0.1:$PORT" 2>"$WORK/server.log" &
SERVER=$!
up=0
for _ in $(seq 100); do
  kill -0 "$SERVER" 2>/dev/null || break
  if curl -fsS --max-time 1 "http://127.0.0.1:$PORT/health" >/dev/null 2>&1; then up=1; break; fi
  sleep 0.1
done
if [ "$up" != 1 ] || ! kill -0 "$SERVER" 2>/dev/null; then
  cat "$WORK/server.log" >&2
  fail "the application server did not come up on 127.0.0.1:$PORT"
fi
TODAY="$(date +%d/%m/%Y)"

cat > "$WORK/filled.setup" <<STEPS
set depProxData $TODAY
focus medFilial
focus lstDisp
wait 300
STEPS
cat > "$WORK/moves.setup" <<STEPS
set depProxData $TODAY
focus medFilial
focus lstDisp
select lstDisp 0 2 4
click sbtDireita
select lstDisp 1 5
select lstSelec 1
invoke frmGeraPlanVoo lstSelecClick
wait 300
STEPS

# The three modules the screen opens, each on the first row of its panel.
for shot in kiv01500:dbgVooProd:sbtAltPlanVoo kiv02200:dbgVooProd:sbtEmiteDelivery kiv25200:dbgVoo_Atendidos:btfManutDel; do
  IFS=: read -r name grid button <<<"$shot"
  cat > "$WORK/$name.setup" <<STEPS
set depProxData $TODAY
focus medFilial
focus lstDisp
select $grid 0
focus $grid
click $button
wait 300
STEPS
done

mkdir -p "$WORK/shots"
for shot in filled moves kiv01500 kiv02200 kiv25200; do
  "$BUILD/bin/kiv-shell" --screenshot "$WORK/shots/$shot.png" --db kiv.db --server "127.0.0.1:$PORT" \
    --modules "$BUILD/modules" --operator DEMO --password demo --branch 0001 --setup-script "$WORK/$shot.setup" \
    2>"$WORK/$shot.log" || { cat "$WORK/$shot.log" >&2; fail "the $shot screenshot failed"; }
  # A run that could not reach the server still writes a picture, of an empty screen.
  if grep -q "servidor de aplicação" "$WORK/$shot.log"; then
    cat "$WORK/$shot.log" >&2
    fail "the $shot screenshot could not reach the application server"
  fi
done
mkdir -p "$OUT"
cp "$WORK/shots/"*.png "$OUT/"
echo "screenshots.sh: wrote $(ls "$WORK/shots" | tr '\n' ' ')to $OUT"

#!/usr/bin/env bash
# Makes the screenshots of docs/screenshots from a fresh demo database and a real server:
# the filled screen, and the lists with selected entries in both. Needs a build (./kiv build).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KIV_BUILD:-$ROOT/build}"
OUT="$ROOT/docs/screenshots"
WORK="$(mktemp -d)"
PORT="${KIV_SHOT_PORT:-8399}"
trap 'kill $SERVER 2>/dev/null || true; rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen

"$BUILD/bin/kiv-seed" --db "$WORK/kiv.db" >/dev/null
"$BUILD/bin/kiv-appserver" --db "$WORK/kiv.db" --listen "127.0.0.1:$PORT" 2>/dev/null &
SERVER=$!
sleep 1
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

for shot in filled moves; do
  "$BUILD/bin/kiv-shell" --screenshot "$OUT/$shot.png" --db "$WORK/kiv.db" --server "127.0.0.1:$PORT" \
    --modules "$BUILD/modules" --operator DEMO --password demo --branch 0001 --setup-script "$WORK/$shot.setup"
done

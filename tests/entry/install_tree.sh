#!/usr/bin/env bash
# cmake --install into a temporary prefix: the tree holds the programs, the libraries, the
# module with its metadata, the schema, the help pages, the desktop file and the icon; nothing
# installed refers to the build folder; the installed seed, server and shell work from the
# prefix alone (a demo database, /health, a screenshot of the real screen with its help opened).
# Usage: install_tree.sh <cmake> <build dir>
set -uo pipefail
CMAKE=$1
BUILD=$(cd "$2" && pwd)
P="$(mktemp -d)"
SERVER=""
trap '[ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null; rm -rf "$P"' EXIT
. "$(dirname "$0")/testlib.sh"

"$CMAKE" --install "$BUILD" --prefix "$P" >"$P.log" 2>&1 || { cat "$P.log"; echo "FAIL cmake --install"; exit 1; }
rm -f "$P.log"

for f in bin/kiv-shell bin/kiv-appserver bin/kiv-seed lib/libkivcore.so lib/libkivframework.so \
         lib/kiv/modules/kiv21100.json lib/kiv/modules/libkiv21100.so \
         share/kiv/schema/sqlite.sql share/kiv/schema/firebird.sql share/kiv/schema/postgresql.sql \
         share/kiv/help/index.html share/kiv/help/kiv21100.html share/kiv/help/kiv21101.html share/kiv/help/contexts.txt \
         share/applications/kiv-shell.desktop share/icons/hicolor/scalable/apps/kiv-shell.svg; do
  check "installed $f" test -e "$P/$f"
done
check "the desktop file starts kiv-shell with its icon" \
  grep -qx "Exec=kiv-shell" "$P/share/applications/kiv-shell.desktop"
check "the desktop file names the installed icon" grep -qx "Icon=kiv-shell" "$P/share/applications/kiv-shell.desktop"

no_build_paths() {
  local f bad=0
  for f in "$P"/bin/* "$P"/lib/*.so "$P"/lib/kiv/modules/*.so; do
    if readelf -d "$f" | grep -E "RPATH|RUNPATH" | grep -q "$BUILD"; then echo "  $f: $(readelf -d "$f" | grep -E 'RPATH|RUNPATH')"; bad=1; fi
  done
  return $bad
}
check "no installed file looks into the build folder" no_build_paths

PORT="$(free_port)"
export XDG_CONFIG_HOME="$P/config" QT_QPA_PLATFORM=offscreen
unset LD_LIBRARY_PATH
check "installed kiv-seed makes a demo database" "$P/bin/kiv-seed" --db "$P/var/kiv.db" --flights 20 --days 3
"$P/bin/kiv-appserver" --db "$P/var/kiv.db" --listen "127.0.0.1:$PORT" 2>"$P/server.log" &
SERVER=$!
check "installed kiv-appserver answers /health" wait_health "$PORT" "$SERVER"
version_in_health() {
  local version
  version=$("$P/bin/kiv-appserver" --version | cut -d' ' -f2)
  curl -fsSi --max-time 2 "http://127.0.0.1:$PORT/health" | tr -d '\r' | grep -qix "X-Kiv-Version: $version"
}
check "/health names the version kiv-appserver --version shows" version_in_health

cat > "$P/shot.setup" <<STEPS
set depProxData $(date +%d/%m/%Y)
focus medFilial
focus lstDisp
key lstDisp F1
STEPS
# LD_DEBUG names every library the loader runs: none may come from the build folder.
LD_DEBUG=libs "$P/bin/kiv-shell" --screenshot "$P/shot.png" --db "$P/var/kiv.db" --server "127.0.0.1:$PORT" \
  --operator DEMO --password demo --branch 0001 --setup-script "$P/shot.setup" >"$P/shell.out" 2>"$P/shell.log"
rc=$?
check "installed kiv-shell takes the screenshot (status $rc)" test "$rc" = 0
check "the screenshot is a PNG" is_png "$P/shot.png"
check "the installed shell loads nothing from the build folder" bash -c "! grep 'calling init:' '$P/shell.log' | grep -q '$BUILD'"
check "the installed shell loads the installed module" grep -q "calling init: $P/lib/kiv/modules/libkiv21100.so" "$P/shell.log"
check "the installed shell shows the installed help" grep -q "ajuda: contexto 10121100, página kiv21100.html" "$P/shell.log"
check "the installed shell reached the installed server" bash -c "! grep -q 'servidor de aplicação' '$P/shell.log'"
if [ "$failures" != 0 ]; then
  echo "--- server"; cat "$P/server.log"; echo "--- shell"; grep -v "^ *[0-9]*:" "$P/shell.log"
fi
[ "$failures" = 0 ]

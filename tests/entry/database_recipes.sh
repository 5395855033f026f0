#!/usr/bin/env bash
# The recipes of docs/databases.md, run as they stand there against the private servers of
# scripts/dbservers.sh: a PostgreSQL role and database, a Firebird user and database (each of
# their own, dropped afterwards); then kiv-seed, kiv-appserver (/health and a session) and a
# screenshot run of kiv-shell on the same target as the server.
# Usage: database_recipes.sh <build dir>. Skipped (status 77) without the servers.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
BIN="$BUILD/bin"
. "$(dirname "$0")/testlib.sh"
if [ -z "${KIV_TEST_POSTGRES_ADMIN:-}" ] && [ -z "${KIV_TEST_FIREBIRD:-}" ]; then
  echo "SKIP the database servers are not running (scripts/dbservers.sh start)"; exit 77
fi
WORK="$(mktemp -d)"
chmod 755 "$WORK"
SERVER=""
CLEANUP=()
cleanup() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null
  local c; for c in "${CLEANUP[@]}"; do eval "$c" >/dev/null 2>&1; done
  rm -rf "$WORK"
}
trap cleanup EXIT
url() { python3 -c 'import sys, urllib.parse as u; p = u.urlsplit(sys.argv[1]); print(getattr(p, sys.argv[2]) or "")' "$1" "$2"; }
unquote() { python3 -c 'import sys, urllib.parse as u; print(u.unquote(sys.argv[1]))' "$1"; }
export XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen

# use_target NAME TARGET: seed it, serve it, open a session, take a screenshot on it.
use_target() {
  local name=$1 target=$2 port
  check "$name: kiv-seed fills the new database" "$BIN/kiv-seed" --db "$target" --flights 10 --days 1
  port=$(free_port)
  "$BIN/kiv-appserver" --db "$target" --listen "127.0.0.1:$port" 2>"$WORK/$name-server.log" &
  SERVER=$!
  up() { wait_health "$port" "$SERVER" || { cat "$WORK/$name-server.log"; return 1; }; }
  check "$name: kiv-appserver answers /health" up
  check "$name: a session opens" bash -c "curl -fsS -X POST -H 'Content-Type: application/json' \
    -d '{\"operator\":\"DEMO\",\"password\":\"demo\"}' http://127.0.0.1:$port/session | grep -q token"
  shot() {
    "$BIN/kiv-shell" --screenshot "$WORK/$name.png" --db "$target" --server "127.0.0.1:$port" --operator DEMO \
      --password demo --branch 0001 2>"$WORK/$name-shell.log"
    local rc=$?
    cat "$WORK/$name-shell.log"
    [ "$rc" = 0 ] && ! grep -q "não pôde ser aberto\|servidor de aplicação" "$WORK/$name-shell.log"
  }
  check "$name: the shell opens the same target beside the server" shot
  kill "$SERVER" 2>/dev/null; wait "$SERVER" 2>/dev/null; SERVER=""
}

if [ -n "${KIV_TEST_POSTGRES_ADMIN:-}" ]; then
  PGHOST=$(url "$KIV_TEST_POSTGRES_ADMIN" hostname); PGPORT=$(url "$KIV_TEST_POSTGRES_ADMIN" port)
  ADMINPW=$(unquote "$(url "$KIV_TEST_POSTGRES_ADMIN" password)")
  ROLE="kiv_recipe_$$"; DB="kiv_recipe_$$"; PW="pw-$$-$RANDOM"
  CLEANUP+=("PGPASSWORD='$ADMINPW' psql -X -q -h $PGHOST -p $PGPORT -U postgres -d postgres -c 'DROP DATABASE IF EXISTS $DB' -c 'DROP ROLE IF EXISTS $ROLE'")
  # docs/databases.md, "Recipe: PostgreSQL", with this run's names
  recipe_pg() {
    PGPASSWORD="$ADMINPW" psql -X -v ON_ERROR_STOP=1 -h "$PGHOST" -p "$PGPORT" -U postgres -d postgres <<SQL
CREATE ROLE $ROLE LOGIN PASSWORD '$PW';
CREATE DATABASE $DB OWNER $ROLE ENCODING 'UTF8' TEMPLATE template0;
\\connect $DB
CREATE EXTENSION orafce;
SQL
  }
  check "postgresql: the role and the database are made" recipe_pg
  export PGPASSWORD="$PW"
  use_target postgresql "postgresql://$ROLE@$PGHOST:$PGPORT/$DB"
  unset PGPASSWORD
fi

if [ -n "${KIV_TEST_FIREBIRD:-}" ]; then
  FBHOST=$(url "$KIV_TEST_FIREBIRD" hostname); FBPORT=$(url "$KIV_TEST_FIREBIRD" port)
  SYSDBA_PASSWORD=$(unquote "$(url "$KIV_TEST_FIREBIRD" password)")
  EXISTING=$(unquote "$(url "$KIV_TEST_FIREBIRD" path)")
  FILE="$(dirname "$EXISTING")/recipe_$$.fdb"
  FBUSER="KIVR$$"; FBPW="pw$$"
  CLEANUP+=("echo 'DROP DATABASE;' | isql-fb -q -user $FBUSER -password '$FBPW' '$FBHOST/$FBPORT:$FILE'")
  CLEANUP+=("printf 'DROP USER $FBUSER;\nCOMMIT;\n' | isql-fb -q -user SYSDBA -password '$SYSDBA_PASSWORD' '$FBHOST/$FBPORT:security.db'")
  # docs/databases.md, "Recipe: a Firebird server", with this run's names
  recipe_fb() {
    isql-fb -q -b -user SYSDBA -password "$SYSDBA_PASSWORD" "$FBHOST/$FBPORT:security.db" <<SQL || return 1
CREATE USER $FBUSER PASSWORD '$FBPW';
GRANT CREATE DATABASE TO USER $FBUSER;
COMMIT;
SQL
    echo "CREATE DATABASE '$FBHOST/$FBPORT:$FILE' USER '$FBUSER' PASSWORD '$FBPW'
      PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;" | isql-fb -q -b
  }
  check "firebird: the user and the database are made" recipe_fb
  export ISC_USER="$FBUSER" ISC_PASSWORD="$FBPW"
  use_target firebird "firebird://$FBHOST:$FBPORT$FILE"
  unset ISC_USER ISC_PASSWORD
fi
[ "$failures" = 0 ]

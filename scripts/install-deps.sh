#!/usr/bin/env bash
# Installs every Debian package the build, the product and the tests need.
# Safe to run again: packages already present are skipped by apt.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-ibase
  libgl-dev
  libcpp-httplib-dev libsodium-dev libsqlite3-dev
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  postgresql-15 postgresql-15-orafce
  python3 curl haproxy
  # The tests on a real X server: Xvfb, Qt's xcb platform and XTEST to send key presses
  xvfb xserver-common x11-xkb-utils xkb-data libqt6gui6 libxcb-cursor0 libxkbcommon-x11-0 libxcb-xtest0-dev
  # Qt's own texts in Portuguese (context menus, standard dialogs)
  qt6-translations-l10n
  # The second compiler and its tools: sanitizer and fuzzing runtimes, the symbolizer for
  # readable sanitizer reports, the formatter and the static analyser.
  clang libclang-rt-dev llvm clang-format clang-tidy
  # Reading the delivery notes the tests write (pdftotext)
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# The server packages try to start their system services; ours are started per run instead.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

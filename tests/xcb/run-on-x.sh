#!/bin/sh
# Runs one test program on the private X server that ./kiv test starts (KIV_TEST_DISPLAY),
# with Qt's xcb platform: real key events, focus and activation through a window system.
# Without that server the test is reported as skipped (exit 77).
if [ -z "${KIV_TEST_DISPLAY:-}" ]; then
  echo "no X server for this test: ./kiv test starts one and sets KIV_TEST_DISPLAY"
  exit 77
fi
DISPLAY="$KIV_TEST_DISPLAY"
QT_QPA_PLATFORM=xcb
export DISPLAY QT_QPA_PLATFORM
exec "$@"

#!/usr/bin/env bash
# Renders every form of the client to PNG under build/screenshots, offscreen, against
# the demo ledger of the local stand-in service. Look at them without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEPO_BUILD_DIR:-build}
if [ ! -x "$build/bin/zeposhots" ] || [ ! -x "$build/bin/updatershots" ]; then
  bash scripts/setup.sh
  bash scripts/build.sh
fi
out=$PWD/$build/screenshots
rm -rf "$out"
screens=$(mktemp)
trap 'rm -f "$screens"' EXIT
# A 1600 x 900 screen: the main window shows at its design size of 1274 x 800.
cat > "$screens" <<'JSON'
{"screens": [{"name": "zepo", "x": 0, "y": 0, "width": 1600, "height": 900, "logicalDpi": 96, "dpr": 1}]}
JSON
export ASAN_OPTIONS="detect_leaks=0"
QT_QPA_PLATFORM="offscreen:configfile=$screens" "$build/bin/zeposhots" "$out"
QT_QPA_PLATFORM="offscreen:configfile=$screens" "$build/bin/updatershots" "$out"

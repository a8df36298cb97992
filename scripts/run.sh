#!/usr/bin/env bash
# Sets up, builds, starts the local stand-in service with the demo ledger and opens the client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bin=$PWD/build/bin
demo=$PWD/build/demo
bash scripts/make-certs.sh "$demo"
port=${ZEPO_PORT:-8443}
# A demo update: the client signed with a key pair made for the demo, whose public half the
# updater is told to trust (the maker's own key never leaves the maker).
[ -f "$demo/update.key" ] || (umask 077 && openssl genpkey -algorithm ed25519 -out "$demo/update.key")
updatekey=$("$bin/notejetsign" --public-key "$demo/update.key")
update=()
if [ -x "$bin/zeponotejet" ]; then
  "$bin/notejetsign" "$demo/update.key" "$bin/zeponotejet" "$demo/notejet.fmy"
  update=(--update-file "$demo/notejet.fmy" --update-notes "演示版本：由本地服务提供的新客户端，点击【马上升级新版本】体验在线升级。")
fi
cat > "$bin/product.ini" <<INI
[product]
url=https://127.0.0.1:$port/
cafile=$demo/ca.pem
upurl=https://127.0.0.1:$port/down/notejet.fmy
updatekey=$updatekey
INI

export ASAN_OPTIONS="detect_leaks=0"
"$bin/localservice" --listen "127.0.0.1:$port" --cert "$demo/server.pem" --key "$demo/server.key" \
  --db "$demo/ledger.db" --demo "${update[@]}" &
service=$!
trap 'kill $service 2>/dev/null; wait $service 2>/dev/null' EXIT
sleep 1

if [ -x "$bin/zeponotejet" ]; then
  # The borderless windows place and move themselves, which Wayland does not let a window do.
  [ -n "${WAYLAND_DISPLAY:-}" ] && export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
  "$bin/zeponotejet"
else
  echo "The client is not built yet; the stand-in service runs on https://127.0.0.1:$port/ (Ctrl+C stops it)."
  wait $service
fi

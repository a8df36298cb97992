#!/usr/bin/env bash
# Smoke test in a real X window: starts the stand-in service with the demo ledger
# and the client under Xvfb, types the demo login and waits for the main window.
#   scripts/smoke.sh BIN_DIR
set -euo pipefail
bin=$(cd "${1:?usage: smoke.sh BIN_DIR}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
service=
cleanup() {
  [ -n "$service" ] && kill "$service" 2>/dev/null && wait "$service" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

bash "$source_dir/scripts/make-certs.sh" "$work/certs"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The client reads product.ini and writes hdd_set.ini in its own folder: it runs from a copy,
# with the network module it loads from there for the login.
mkdir -p "$work/program"
cp "$bin/zeponotejet" "$work/program/"
cat > "$work/program/product.ini" <<INI
[product]
url=https://127.0.0.1:$port/
cafile=$work/certs/ca.pem
INI

export ASAN_OPTIONS="detect_leaks=0"
"$bin/localservice" --listen "127.0.0.1:$port" --cert "$work/certs/server.pem" --key "$work/certs/server.key" \
  --db "$work/ledger.db" --demo 2>"$work/service.log" &
service=$!
for _ in $(seq 50); do
  curl -s --cacert "$work/certs/ca.pem" -o /dev/null "https://127.0.0.1:$port/" && break
  sleep 0.1
done

cat > "$work/session.sh" <<'SESSION'
set -u
program=$1
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$2/runtime XDG_CONFIG_HOME=$2/config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# xvfb-run can hand over before the server answers on a busy machine: wait until it does.
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "smoke: the X server never answered"; cat "$2/xvfb.log"; exit 1; }
"$program" 2>"$2/client.log" &
client=$!
trap 'kill $client 2>/dev/null; wait $client 2>/dev/null' EXIT

wait_for() { # title seconds
  for _ in $(seq $(($2 * 10))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 $client 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

login=$(wait_for '^Zepo销售出库单打印软件$' 30) || { echo "smoke: no login dialog"; cat "$2/client.log"; exit 1; }
xdotool windowfocus --sync "$login"
sleep 0.3
xdotool type --delay 30 demo01
xdotool key Return
xdotool type --delay 30 demo123
xdotool key Return
main=$(wait_for '^Zepo销售出库单打印管理软件' 30) || { echo "smoke: no main window after the login"; cat "$2/client.log"; exit 1; }
echo "smoke: main window $main: $(xdotool getwindowname "$main")"

# A second copy asks the first to come forward and ends without a window of its own.
timeout 10 "$program" 2>>"$2/client.log" || { echo "smoke: the second copy did not end by itself"; exit 1; }
windows=$(xdotool search --onlyvisible --name '^Zepo销售出库单打印' | wc -l)
[ "$windows" -eq 1 ] || { echo "smoke: $windows windows after starting a second copy"; exit 1; }
echo "smoke: a second copy ended and left the first one alone"
SESSION

xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1600x900x24" bash "$work/session.sh" "$work/program/zeponotejet" "$work"

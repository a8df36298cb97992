#!/usr/bin/env bash
# The updater's caption as the window manager sees it, in a real X window under Xvfb.
#   tests/updater/caption.sh BIN_DIR
set -euo pipefail
bin=$(cd "${1:?usage: caption.sh BIN_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected='Zepo销售出库单打印软件在线升级'

cat > "$work/session.sh" <<'SESSION'
set -u
program=$1
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$2/runtime ASAN_OPTIONS=detect_leaks=0
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
"$program" 2>"$2/updater.log" &
updater=$!
trap 'kill $updater 2>/dev/null; wait $updater 2>/dev/null' EXIT
for _ in $(seq 300); do
  id=$(xdotool search --onlyvisible --name '^Zepo销售出库单打印软件在线升级' 2>/dev/null | head -n 1)
  [ -n "$id" ] && { xdotool getwindowname "$id"; exit 0; }
  kill -0 $updater 2>/dev/null || break
  sleep 0.1
done
# Standard output is the caption: say what went wrong on standard error, where CTest shows it.
echo "caption: no updater window" >&2
cat "$2/updater.log" >&2
exit 1
SESSION

caption=$(xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1280x800x24" bash "$work/session.sh" "$bin/notejetup" "$work")
if [ "$caption" != "$expected" ]; then
  echo "caption: the window is captioned '$caption', not '$expected'"
  exit 1
fi
echo "caption: '$caption'"

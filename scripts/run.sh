#!/usr/bin/env bash
# Sets up, builds the programs (Release, no tests or benchmarks, into build-run/), starts the
# local stand-in service with the demo ledger and opens the client. The service runs until the
# client has ended, and the updater too when the client started it, so that the demo update
# can be downloaded. CMAKE_BUILD_PARALLEL_LEVEL sets the number of build jobs (default: one per
# processor); ZEPO_PORT the service's port (default 8443).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPO_SANITIZE=OFF -DZEPO_BUILD_TESTS=OFF \
  -DZEPO_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target zeponotejet notejetup notejetsign localservice zeposkin
bin=$PWD/build-run/bin
demo=$PWD/build-run/demo
bash scripts/make-certs.sh "$demo"
port=${ZEPO_PORT:-8443}

# Another program on the port would answer the client in the stand-in's place.
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "run.sh: port $port on 127.0.0.1 is in use by another program; stop it or choose another port," >&2
  echo "        for example: ZEPO_PORT=8444 bash scripts/run.sh" >&2
  exit 1
fi

# A demo update: the client signed with a key pair made for the demo, whose public half the
# updater is told to trust (the maker's own key never leaves the maker).
[ -f "$demo/update.key" ] || (umask 077 && openssl genpkey -algorithm ed25519 -out "$demo/update.key")
updatekey=$("$bin/notejetsign" --public-key "$demo/update.key")
"$bin/notejetsign" "$demo/update.key" "$bin/zeponotejet" "$demo/notejet.fmy"
cat > "$bin/product.ini" <<INI
[product]
url=https://127.0.0.1:$port/
cafile=$demo/ca.pem
upurl=https://127.0.0.1:$port/down/notejet.fmy
updatekey=$updatekey
INI

log=$demo/localservice.log
# The demo update is this very build, so it is announced only to older clients (the version
# is the "ver" that client/session/u_login.cpp sends); "强制升级修复" installs it at any time.
"$bin/localservice" --listen "127.0.0.1:$port" --cert "$demo/server.pem" --key "$demo/server.key" \
  --db "$demo/ledger.db" --demo --update-file "$demo/notejet.fmy" --update-version 17 \
  --update-notes "演示版本：本地服务提供的升级包与您正在使用的客户端是同一版本，点击【马上升级新版本】体验在线升级。" \
  >"$log" 2>&1 &
service=$!
trap 'status=$?; kill $service 2>/dev/null; wait $service 2>/dev/null || true; exit $status' EXIT

# The client opens only once the service listens.
for _ in $(seq 100); do
  grep -q '^listening on' "$log" && break
  if ! kill -0 "$service" 2>/dev/null; then
    echo "run.sh: the stand-in service could not start on 127.0.0.1:$port:" >&2
    sed 's/^/        /' "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^listening on' "$log"; then
  echo "run.sh: the stand-in service did not listen on 127.0.0.1:$port within 10 s (see $log)" >&2
  exit 1
fi

# Whether the updater the client started (it runs on after the client ends) is still running;
# read from /proc with builtins, as it is asked twice a second.
updater_running() {
  local comm name pid
  for comm in /proc/[0-9]*/comm; do
    { read -r name <"$comm"; } 2>/dev/null || continue
    [ "$name" = notejetup ] || continue
    pid=${comm#/proc/}
    pid=${pid%/comm}
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin/notejetup" ] && return 0
  done
  return 1
}

# The borderless windows place and move themselves, which Wayland does not let a window do.
[ -n "${WAYLAND_DISPLAY:-}" ] && export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
"$bin/zeponotejet" || true
while updater_running; do
  sleep 0.5
done

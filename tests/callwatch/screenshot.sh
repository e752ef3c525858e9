#!/usr/bin/env bash
# A member's call on the real window, under Xvfb: starts the line box and callwatch on a demo
# club database beside the executable, rings with a demo member's number, saves the screen; then
# callshots saves the window's other states beside it (OUT-call.png, OUT-pending.png, ...).
#   tests/callwatch/screenshot.sh [BUILD_DIR] [OUT.png] [SCREEN, default 1024x768]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(realpath -m "${2:-$build/screenshots/callwatch-member-call.png}")
screen=${3:-1024x768}
mkdir -p "$(dirname "$out")"

if [ -z "${DISPLAY:-}" ] || [ -z "${CALLWATCH_SHOT_INNER:-}" ]; then
  exe_dir=$build/callwatch
  rm -f "$exe_dir/club.db" "$exe_dir/club.db-wal" "$exe_dir/club.db-shm"
  "$build/tools/clubdb/clubdb" --demo --ini "$exe_dir/connect.ini" "$exe_dir/club.db" >/dev/null
  CALLWATCH_SHOT_INNER=1 exec xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$build" "$out" "$screen"
fi

work=$(mktemp -d)
export LINEBOX_SOCKET=$work/linebox.sock
"$build/linebox/uboxsend" serve >"$work/box.log" 2>&1 &
box=$!
"$build/callwatch/callwatch" >"$work/callwatch.log" 2>&1 &
callwatch=$!
trap 'kill $callwatch $box 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 50); do
  grep -q "a program listens" "$work/box.log" 2>/dev/null && break
  sleep 0.1
done
"$build/linebox/uboxsend" call 13800138001   # 张先生, 金卡, in the demo rows
sleep 1
"$build/tests/callwatch/grabscreen" "$out"
echo "screenshot: $out"
kill $callwatch 2>/dev/null || true
"$build/tests/callwatch/callshots" "${out%.png}"
echo "screenshots: ${out%.png}-*.png"

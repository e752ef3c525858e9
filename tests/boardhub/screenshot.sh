#!/usr/bin/env bash
# boardhub's settings dialog under Xvfb, driven by the keyboard (syssetshots):
#   tests/boardhub/screenshot.sh [BUILD_DIR] [OUT_PREFIX] [SCREEN, default 1024x768]
# saves OUT_PREFIX-keys.png and OUT_PREFIX-range.png. Touches no connect.ini of the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
screen=${3:-1024x768}
prefix=$(realpath -m "${2:-$build/screenshots/boardhub-sysset-$screen}")
mkdir -p "$(dirname "$prefix")"
xvfb-run -a -s "-screen 0 ${screen}x24" "$build/tests/boardhub/syssetshots" "$prefix"
echo "screenshots: $prefix-keys.png $prefix-range.png"

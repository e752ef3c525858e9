#!/usr/bin/env bash
# The windows of smsgate under Xvfb at 1024x768 and 1366x768, saved as PNG files to look at.
#   tests/smsgate/screenshot.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(realpath -m "${2:-$build/screenshots}")
for size in 1024x768 1366x768; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${size}x24" "$build/tests/smsgate/smsgate_screenshots" "$out" "$size"
done

#!/usr/bin/env bash
# Makes docs/vondrel32.png and docs/vondrel16.png, the pictures of the
# README and the AppStream metadata, with the end-to-end suite: each
# edition's main window with its frame after a roll of ten dice, drawn by Qt
# at twice its size (a software centre wants pictures wider than 224
# pixels), on a private virtual X server with a window manager.
#   screenshots.sh [BUILD_DIR]     (default build/dev; build it first)
set -uo pipefail
cd "$(dirname "$0")/.." || exit
build=${1:-build/dev}
status=0
for ed in 32 16; do
  prog=$build/ui/vondrel$ed
  [[ -x $prog ]] || { echo "screenshots.sh: $prog is not built" >&2; status=1; continue; }
  shots=$build/e2e-shots/readme-vondrel$ed
  if /usr/bin/python3 tests/e2e/run_e2e.py --edition "$ed" --exe "$prog" --shots "$shots" \
       --screen 1280x1024 --env QT_SCALE_FACTOR=2 --only test_window_after_ten_dice &&
     cp "$shots/test_window_after_ten_dice/window.png" "docs/vondrel$ed.png"; then
    echo "docs/vondrel$ed.png"
  else
    echo "screenshots.sh: no picture of vondrel$ed" >&2; status=1
  fi
done
exit $status

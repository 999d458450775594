#!/usr/bin/env bash
# Makes docs/vondrel32.png and docs/vondrel16.png from the end-to-end suite's
# start-up step: each edition's main window with its frame, on a private
# virtual X server with a window manager.
#   screenshots.sh [BUILD_DIR]     (default build/dev; build it first)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
status=0
for ed in 32 16; do
  prog=$build/ui/vondrel$ed
  [[ -x $prog ]] || { echo "screenshots.sh: $prog is not built" >&2; status=1; continue; }
  shots=$build/e2e-shots/readme-vondrel$ed
  if /usr/bin/python3 tests/e2e/run_e2e.py --edition "$ed" --exe "$prog" --shots "$shots" --only test_start_window &&
     cp "$shots/test_start_window/window.png" "docs/vondrel$ed.png"; then
    echo "docs/vondrel$ed.png"
  else
    echo "screenshots.sh: no picture of vondrel$ed" >&2; status=1
  fi
done
exit $status

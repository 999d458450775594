#!/usr/bin/env bash
# Takes docs/vondrel32.png and docs/vondrel16.png: each edition's main window
# with its frame, under a private virtual X server with a window manager.
#   screenshots.sh [BUILD_DIR]     (default build/dev; build it first)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
for tool in xdotool import xwininfo; do
  command -v $tool >/dev/null || { echo "screenshots.sh: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done
source scripts/xsession.sh
app=""
trap '[[ -n $app ]] && kill "$app" 2>/dev/null; xsession_stop' EXIT
xsession_start || exit 1

status=0
for ed in 32 16; do
  prog=$build/ui/vondrel$ed
  [[ -x $prog ]] || { echo "screenshots.sh: $prog is not built" >&2; status=1; continue; }
  "$prog" >/dev/null 2>&1 &
  app=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" | head -n1)
  if [[ -z $win ]]; then
    echo "screenshots.sh: vondrel$ed showed no window" >&2; status=1
  else
    sleep 1  # let it finish painting
    # The window manager's frame is the client's parent just below the root.
    frame=$win
    while :; do
      parent=$(xwininfo -children -id "$frame" | awk '/Parent window id:/{print $4}')
      root=$(xwininfo -root | awk '/Window id:/{print $4}')
      [[ -z $parent || $parent == "$root" ]] && break
      frame=$parent
    done
    import -window "$frame" "docs/vondrel$ed.png" && echo "docs/vondrel$ed.png"
  fi
  kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; app=""
done
exit $status

#!/usr/bin/env bash
# Without root: starts both programs of an unpacked package on a virtual X
# server, in a private mount namespace where the package's /usr/share is laid
# over the system's (a read-only overlay, so nothing else in it is hidden);
# each must open its help file from the installed path.
#   unpacked_run.sh ROOT     (ROOT: where the package was unpacked)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xsession.sh"
source "$here/help_check.sh"
root=$1
share=/usr/share

if [[ -e $share/vondrel/help ]]; then
  echo "skip: $share/vondrel/help already exists on this system, so a run would not show which copy was read"
  exit 0
fi
for tool in Xvfb xdotool unshare; do
  command -v $tool >/dev/null || { echo "FAIL: the run needs $tool (bash scripts/deps.sh test)"; exit 1; }
done
ns=(unshare --mount --map-root-user)
if ! "${ns[@]}" mount -t overlay overlay -o "lowerdir=$root$share:$share" "$share" 2>/dev/null; then
  echo "skip: cannot lay an overlay on $share in a private mount namespace on this machine"
  exit 0
fi

xsession_start --no-wm || { echo "FAIL: cannot start Xvfb"; exit 1; }
trap xsession_stop EXIT
log=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-unpacked.XXXXXX")
status=0
for ed in 32 16; do
  help_check "the unpacked vondrel$ed" "$log/vondrel$ed.log" \
    "${ns[@]}" sh -c 'mount -t overlay overlay -o "lowerdir=$1$2:$2" "$2" && exec "$1$3"' \
    sh "$root" "$share" /usr/games/vondrel$ed || status=1
done
rm -rf "$log"
exit $status

#!/usr/bin/env bash
# Installs the package into a fresh Debian 12 root with apt and
# --no-install-recommends, as a user with nothing else would, and starts
# both installed programs there on a virtual X server: each must show its
# window and open its help file from the installed path. Also prints the
# package's installed size and how many packages it pulls in with and
# without recommends. Needs root.
#   fresh_install.sh DEB
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$repo/scripts/debian-root.sh"
source "$repo/scripts/xsession.sh"
source "$here/help_check.sh"

die() { echo "FAIL: $*"; exit 1; }

if ! droot_inside; then
  deb=$(readlink -f "${1:-}")
  [[ -f $deb ]] || die "usage: fresh_install.sh DEB (no such file: ${1:-})"
  [[ $(id -u) -eq 0 ]] || die "fresh_install.sh needs root, to bootstrap a Debian root and mount in it"
  for tool in debootstrap unshare chroot Xvfb xdotool; do
    command -v "$tool" >/dev/null || die "fresh_install.sh needs $tool (bash scripts/deps.sh test)"
  done
  export VONDREL_WORK VONDREL_DEB=$deb
  VONDREL_WORK=$(mktemp -d "${TMPDIR:-/var/tmp}/vondrel-install.XXXXXX") || die "cannot make a work folder"
  droot_enter "$@"
  rc=$?
  rm -rf --one-file-system "$VONDREL_WORK"
  exit $rc
fi

# ---- in a mount and PID namespace of our own --------------------------------
root=$VONDREL_WORK/root
droot_make "$root" || die "cannot bootstrap a Debian root"
droot_mount "$root" || exit 1
cp "$VONDREL_DEB" "$root/tmp/" || die "cannot copy the package into the root"
pkg=/tmp/$(basename "$VONDREL_DEB")
apt_in_root() { droot_run "$root" env DEBIAN_FRONTEND=noninteractive apt-get -q "$@"; }
apt_in_root update >"$VONDREL_WORK/apt.log" 2>&1 || { cat "$VONDREL_WORK/apt.log"; die "apt-get update failed in the root"; }

# What an install would pull in, each way.
with=$(apt_in_root install -s "$pkg" 2>/dev/null | grep -c '^Inst ')
without=$(apt_in_root install -s --no-install-recommends "$pkg" 2>/dev/null | grep -c '^Inst ')
before=$(droot_run "$root" dpkg-query -W -f '${Installed-Size}\n' | awk '{ s += $1 } END { print s }')
if ! apt_in_root install -y --no-install-recommends "$pkg" >"$VONDREL_WORK/install.log" 2>&1; then
  tail -n 30 "$VONDREL_WORK/install.log"
  die "apt-get install --no-install-recommends $pkg failed in the root"
fi
after=$(droot_run "$root" dpkg-query -W -f '${Installed-Size}\n' | awk '{ s += $1 } END { print s }')
own=$(droot_run "$root" dpkg-query -W -f '${Installed-Size}' vondrel)
echo "ok:   installed with apt-get --no-install-recommends into a fresh root"
echo "      vondrel itself: ${own} KiB installed"
echo "      packages pulled in (vondrel included): ${without} without recommends, ${with} with"
echo "      the root grew by $(( (after - before) / 1024 )) MiB"
droot_run "$root" fc-list 2>/dev/null | grep -q "Liberation Sans" ||
  die "the font the windows are laid out for (Liberation Sans) is not installed in the root"

xsession_start --no-wm || die "cannot start Xvfb"
status=0
for ed in 32 16; do
  help_check "the installed vondrel$ed" "$VONDREL_WORK/vondrel$ed.log" \
    droot_run "$root" /usr/games/vondrel$ed || status=1
  droot_kill "$root"
done
xsession_stop
exit $status

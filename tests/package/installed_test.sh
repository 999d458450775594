#!/usr/bin/env bash
# Installs the package into a fresh Debian 12 root and runs its autopkgtest
# there (debian/tests: both installed programs start on a virtual X server,
# open their help files from the installed path and end with 0). The root
# comes from mmdebstrap (minbase, this machine's Debian sources);
# autopkgtest installs the package with its dependencies and no
# recommends, as a user with nothing else would, through its chroot
# backend, in a mount and PID namespace of our own that has the kernel's
# file systems mounted in the root. Also prints the package's installed
# size and how many packages it pulls in with and without recommends.
# Needs root.
#   installed_test.sh DEB SOURCE_DIR     (SOURCE_DIR: where debian/tests is)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$repo/scripts/debian-root.sh"

die() { echo "FAIL: $*"; exit 1; }

if ! droot_inside; then
  deb=$(readlink -f "${1:-}")
  src=$(readlink -f "${2:-}")
  [[ -f $deb && -f $src/debian/tests/control ]] ||
    die "usage: installed_test.sh DEB SOURCE_DIR (no such package or no debian/tests/control: ${1:-} ${2:-})"
  [[ $(id -u) -eq 0 ]] || die "installed_test.sh needs root, to bootstrap a Debian root and mount in it"
  for tool in mmdebstrap autopkgtest unshare chroot; do
    command -v "$tool" >/dev/null || die "installed_test.sh needs $tool (bash scripts/deps.sh test)"
  done
  export VONDREL_WORK VONDREL_DEB=$deb
  VONDREL_WORK=$(mktemp -d "${TMPDIR:-/var/tmp}/vondrel-install.XXXXXX") || die "cannot make a work folder"
  # autopkgtest copies the tests into the root: debian/tests is all it needs.
  mkdir -p "$VONDREL_WORK/src/debian" && cp -r "$src/debian/tests" "$src/debian/changelog" "$VONDREL_WORK/src/debian/" ||
    die "cannot copy $src/debian/tests"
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
with=$(droot_run "$root" apt-get install -s "$pkg" 2>/dev/null | grep -c '^Inst ')
without=$(droot_run "$root" apt-get install -s --no-install-recommends "$pkg" 2>/dev/null | grep -c '^Inst ')
echo "ok:   a fresh Debian 12 root (minbase)"
echo "      vondrel itself: $(dpkg-deb -f "$VONDREL_DEB" Installed-Size) KiB installed"
echo "      packages an install pulls in (vondrel included): ${without} without recommends, ${with} with"
rm -f "$root$pkg"

if autopkgtest --summary-file="$VONDREL_WORK/summary" "$VONDREL_DEB" "$VONDREL_WORK/src/" -- chroot "$root" \
     >"$VONDREL_WORK/autopkgtest.log" 2>&1; then
  status=0
else
  status=$?
  cat "$VONDREL_WORK/autopkgtest.log"
fi
# The test's own lines, and autopkgtest's verdict.
grep -E '^(ok|FAIL): ' "$VONDREL_WORK/autopkgtest.log" | sed 's/^/      /'
sed 's/^/      autopkgtest: /' "$VONDREL_WORK/summary" 2>/dev/null
droot_kill "$root"
[[ $status -eq 0 ]] || die "autopkgtest failed in the root (exit $status, log above)"
echo "ok:   autopkgtest: the installed programs start, open their help and end with 0"

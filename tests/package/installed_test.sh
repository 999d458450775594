#!/usr/bin/env bash
# Installs the package into a fresh Debian root of this machine's release
# and runs its autopkgtest there (debian/tests: both installed programs
# start on a virtual X server, open their help files from the installed
# path and end with 0). The root
# comes from mmdebstrap (minbase, this machine's Debian sources);
# autopkgtest installs the package with its dependencies and no
# recommends, as a user with nothing else would, through its chroot
# backend, in a mount and PID namespace of our own that has the kernel's
# file systems mounted in the root. Also prints the package's installed
# size and how many packages it pulls in with and without recommends.
# Needs root.
#   installed_test.sh --bootstrap ROOT        makes the root only (it needs no
#                                             package, so it can be made while
#                                             the package builds)
#   installed_test.sh DEB SOURCE_DIR [ROOT]   tests in ROOT, or in a root of
#                                             its own; SOURCE_DIR holds debian/tests
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$repo/scripts/debian-root.sh"

die() { echo "FAIL: $*"; exit 1; }

if ! droot_inside; then
  [[ $(id -u) -eq 0 ]] || die "installed_test.sh needs root, to bootstrap a Debian root and mount in it"
  for tool in mmdebstrap autopkgtest unshare chroot; do
    command -v "$tool" >/dev/null || die "installed_test.sh needs $tool (bash scripts/deps.sh test)"
  done
  export VONDREL_WORK VONDREL_ROOT="" VONDREL_DEB="" VONDREL_BOOTSTRAP=0
  VONDREL_WORK=$(mktemp -d "${TMPDIR:-/var/tmp}/vondrel-install.XXXXXX") || die "cannot make a work folder"
  if [[ ${1:-} == --bootstrap ]]; then
    [[ -n ${2:-} && ! -e $2 ]] || die "usage: installed_test.sh --bootstrap ROOT (ROOT must not exist yet)"
    VONDREL_BOOTSTRAP=1 VONDREL_ROOT=$(readlink -f "$2")
  else
    VONDREL_DEB=$(readlink -f "${1:-}")
    src=$(readlink -f "${2:-}")
    [[ -f $VONDREL_DEB && -f $src/debian/tests/control ]] ||
      die "usage: installed_test.sh DEB SOURCE_DIR [ROOT] (no such package or no debian/tests/control: ${1:-} ${2:-})"
    if [[ -n ${3:-} ]]; then
      [[ -d $3/etc/apt ]] || die "$3 is not a Debian root"
      VONDREL_ROOT=$(readlink -f "$3")
    fi
    # autopkgtest copies the tests into the root: debian/tests is all it needs.
    mkdir -p "$VONDREL_WORK/src/debian" && cp -r "$src/debian/tests" "$src/debian/changelog" "$VONDREL_WORK/src/debian/" ||
      die "cannot copy $src/debian/tests"
  fi
  droot_enter "$@"
  rc=$?
  rm -rf --one-file-system "$VONDREL_WORK"
  exit $rc
fi

# ---- in a mount and PID namespace of our own --------------------------------
root=${VONDREL_ROOT:-$VONDREL_WORK/root}
if [[ ! -d $root ]]; then
  t0=$(date +%s)
  droot_make "$root" || die "cannot bootstrap a Debian root"
  echo "ok:   a fresh Debian root of this machine's release (minbase) in $(( $(date +%s) - t0 )) s"
fi
[[ $VONDREL_BOOTSTRAP -eq 1 ]] && exit 0

droot_mount "$root" || exit 1
cp "$VONDREL_DEB" "$root/tmp/" || die "cannot copy the package into the root"
pkg=/tmp/$(basename "$VONDREL_DEB")
with=$(droot_run "$root" apt-get install -s "$pkg" 2>/dev/null | grep -c '^Inst ')
without=$(droot_run "$root" apt-get install -s --no-install-recommends "$pkg" 2>/dev/null | grep -c '^Inst ')
echo "      vondrel itself: $(dpkg-deb -f "$VONDREL_DEB" Installed-Size) KiB installed"
echo "      packages an install pulls in (vondrel included): ${without} without recommends, ${with} with"
# The package alone first: the autopkgtest's own tools (the X server among
# them) come with libraries that would hide one the package forgot.
if ! droot_run "$root" env DEBIAN_FRONTEND=noninteractive apt-get -q install -y --no-install-recommends "$pkg" \
     >"$VONDREL_WORK/install.log" 2>&1; then
  tail -n 30 "$VONDREL_WORK/install.log"
  die "apt-get install --no-install-recommends $pkg failed in the root"
fi
rm -f "$root$pkg"
unresolved=$(droot_run "$root" sh -c 'ldd /usr/games/vondrel32 /usr/games/vondrel16 \
               /usr/lib/*/qt6/plugins/platforms/libqxcb.so' 2>&1 | grep -e 'not found' -e 'No such file')
[[ -z $unresolved ]] || die "with the package alone installed, libraries are missing: $unresolved"
echo "ok:   installed alone, the programs and Qt's X platform find all their libraries"

t0=$(date +%s)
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
echo "ok:   autopkgtest in $(( $(date +%s) - t0 )) s: the installed programs start, open their help and end with 0"

#!/usr/bin/env bash
# Proves the README's two commands on a new Debian 12 or 13 machine:
# bootstraps a minimal Debian root (mmdebstrap, minbase, plus git and
# ca-certificates) from this machine's mirror, clones the current commit
# into it, runs the run command there until a window captioned
# "Vondrel 1.5" is mapped on an X server of this machine, then runs the
# test command there. Prints both times.
#   sudo bash scripts/fresh-check.sh [--suite bookworm|trixie] [--keep]
# --suite names the release (bookworm is Debian 12, trixie Debian 13; also
# taken from VONDREL_SUITE; default: this machine's own). --keep leaves the
# root in place (its path is printed) for a look inside.
# A machine that already has a tool hides a missing install step; this one
# has nothing but what minbase and git bring.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
source "$here/debian-root.sh"
source "$here/xsession.sh"

die() { echo "fresh-check: $*" >&2; exit 1; }

if ! droot_inside; then
  keep=0
  VONDREL_SUITE=${VONDREL_SUITE:-$(debian_release)}
  while [[ $# -gt 0 ]]; do
    case $1 in
      --keep) keep=1 ;;
      --suite) [[ $# -ge 2 ]] || die "--suite needs a release (bookworm or trixie)"; VONDREL_SUITE=$2; shift ;;
      --suite=*) VONDREL_SUITE=${1#--suite=} ;;
      *) die "unknown argument '$1' (expected --suite bookworm|trixie or --keep)" ;;
    esac
    shift
  done
  debian_known_release "$VONDREL_SUITE" ||
    die "cannot check the release '$VONDREL_SUITE': Vondrel supports bookworm (Debian 12) and trixie (Debian 13)"
  export VONDREL_SUITE
  [[ $(id -u) -eq 0 ]] || die "must run as root: it bootstraps a Debian root and mounts file systems in it (sudo bash $0)"
  missing=()
  for tool in mmdebstrap git unshare chroot Xvfb xdotool; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  [[ ${#missing[@]} -eq 0 ]] ||
    die "missing on this machine: ${missing[*]} (apt-get install mmdebstrap git xvfb xdotool)"
  debian_sources >/dev/null || die "cannot tell which Debian mirror to use"
  if [[ -n $(git -C "$repo" status --porcelain) ]]; then
    echo "fresh-check: note: uncommitted changes are not checked; the root gets commit $(git -C "$repo" rev-parse --short HEAD)"
  fi
  export VONDREL_WORK
  VONDREL_WORK=$(mktemp -d "${TMPDIR:-/var/tmp}/vondrel-fresh.XXXXXX") || die "cannot make a work folder"
  export VONDREL_KEEP=$keep VONDREL_COMMIT
  VONDREL_COMMIT=$(git -C "$repo" rev-parse HEAD)
  echo "fresh-check: Debian $VONDREL_SUITE"
  droot_enter
  rc=$?
  # The namespace is gone, and its mounts with it.
  if [[ $keep -eq 1 ]]; then
    echo "fresh-check: the root is kept at $VONDREL_WORK/root"
  else
    rm -rf --one-file-system "$VONDREL_WORK"
  fi
  exit $rc
fi

# ---- in a mount and PID namespace of our own --------------------------------
root=$VONDREL_WORK/root
t0=$(date +%s)
droot_make "$root" git ca-certificates || die "cannot bootstrap the Debian root"
echo "fresh-check: Debian root ready in $(( $(date +%s) - t0 )) s"
droot_mount "$root" || exit 1
git clone -q "$repo" "$root/root/vondrel" && git -C "$root/root/vondrel" checkout -q "$VONDREL_COMMIT" ||
  die "cannot clone $repo into the root"
echo "fresh-check: cloned commit ${VONDREL_COMMIT:0:12}"

# The X server runs out here; clients in the root reach it through its
# abstract socket, which a mount namespace does not hide.
xsession_start --no-wm || die "cannot start Xvfb"
trap 'xsession_stop' EXIT
readme_run=$(grep -m1 -E '^bash scripts/run\.sh' "$repo/README.md") || die "README.md names no run command"
readme_test=$(grep -m1 -E '^bash scripts/test\.sh' "$repo/README.md") || die "README.md names no test command"

echo "fresh-check: running '$readme_run' in the root"
run_log=$VONDREL_WORK/run.log
t0=$(date +%s)
droot_run "$root" bash -c "cd /root/vondrel && $readme_run" >"$run_log" 2>&1 &
run_pid=$!
window=""
while kill -0 "$run_pid" 2>/dev/null; do
  window=$(xdotool search --onlyvisible --name '^Vondrel 1\.5$' 2>/dev/null | head -n 1)
  [[ -n $window ]] && break
  sleep 0.5
done
run_time=$(( $(date +%s) - t0 ))
if [[ -z $window ]]; then
  tail -n 30 "$run_log"
  die "the run command ended without showing a window 'Vondrel 1.5' (after $run_time s; log above)"
fi
echo "fresh-check: window 'Vondrel 1.5' mapped $run_time s after the run command started"
droot_kill "$root"
wait "$run_pid" 2>/dev/null
xsession_stop
trap - EXIT

echo "fresh-check: running '$readme_test' in the root"
t0=$(date +%s)
droot_run "$root" bash -c "cd /root/vondrel && $readme_test" 2>&1 | tee "$VONDREL_WORK/test.log"
test_rc=${PIPESTATUS[0]}
test_time=$(( $(date +%s) - t0 ))

echo
echo "fresh-check: run command: window after $run_time s"
echo "fresh-check: test command: exit $test_rc after $test_time s"
[[ $test_rc -eq 0 ]] || die "the test command failed on the fresh machine"
echo "fresh-check: passed"

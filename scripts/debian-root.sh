# shellcheck shell=bash
# Sourced by the scripts that try things on a new Debian machine: a
# minimal Debian root made with mmdebstrap from this machine's mirror, with
# the kernel's file systems mounted so programs run in it as on a machine of
# their own. Needs root.
#   droot_inside            true in the private namespace of droot_enter
#   droot_enter "$@"        runs the calling script again in a mount and PID
#                           namespace of its own and returns its status:
#                           every mount and process made in there goes away
#                           when it ends, whatever happens
#   droot_make DIR [PKG...] bootstraps DIR (minbase, plus PKG) with this
#                           machine's Debian sources and their package lists,
#                           of the release VONDREL_SUITE names (bookworm or
#                           trixie; default: this machine's)
#   droot_mount DIR         makes DIR a mount point and mounts proc, sys, dev,
#                           dev/pts and dev/shm in it
#   droot_run DIR CMD...    runs CMD in DIR as root with a clean environment
#                           (DISPLAY and TERM are passed on)
#   droot_kill DIR          ends every process running in DIR
source "$(dirname "${BASH_SOURCE[0]}")/debian-sources.sh"

droot_inside() {
  # The namespace's first process has PID 1.
  [[ ${VONDREL_PRIVATE_NS:-} == 1 && $$ -eq 1 ]]
}

droot_enter() {
  VONDREL_PRIVATE_NS=1 unshare --mount --pid --fork --kill-child --mount-proc bash "$0" "$@"
}

droot_make() {
  local dir=$1; shift
  local suite=${VONDREL_SUITE:-$(debian_release)} sources include=()
  if ! debian_known_release "$suite"; then
    echo "cannot make a Debian root of '$suite': Vondrel supports bookworm (Debian 12) and trixie (Debian 13)" >&2
    return 1
  fi
  mapfile -t sources < <(debian_sources "$suite") && [[ ${#sources[@]} -gt 0 ]] || return 1
  [[ $# -gt 0 ]] && include=(--include="$(IFS=,; echo "$*")")
  echo "mmdebstrap: Debian $suite (minbase${*:+ + $*}) from ${sources[0]#deb } and ${#sources[@]} source(s) in all into $dir"
  # The package lists stay, so apt in the root can install at once; no
  # translated descriptions are fetched.
  if ! mmdebstrap --variant=minbase --skip=cleanup/apt/lists --aptopt='Acquire::Languages "none"' \
       "${include[@]}" "$suite" "$dir" "${sources[@]}" \
       >"$dir.mmdebstrap.log" 2>&1; then
    tail -n 20 "$dir.mmdebstrap.log" >&2
    echo "mmdebstrap failed (whole log: $dir.mmdebstrap.log)" >&2
    return 1
  fi
  rm -f "$dir.mmdebstrap.log"
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
}

droot_mount() {
  local dir=$1
  # The root is a mount point of its own, as / is on a machine, so that
  # tools run inside it (unshare among them) can change its propagation.
  mount --bind "$dir" "$dir" &&
    mount -t proc proc "$dir/proc" &&
    mount -t sysfs sysfs "$dir/sys" &&
    mount --bind /dev "$dir/dev" &&
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dir/dev/pts" &&
    mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm" ||
    { echo "cannot mount the kernel's file systems in $dir" >&2; return 1; }
}

droot_run() {
  local dir=$1; shift
  chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" ${DISPLAY:+DISPLAY=$DISPLAY} \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games "$@"
}

droot_kill() {
  local dir p i
  dir=$(readlink -f "$1")
  for i in 1 2 3 4 5 6 7 8 9 10; do
    local left=()
    for p in /proc/[0-9]*; do
      [[ $(readlink "$p/root" 2>/dev/null) == "$dir" ]] && left+=("${p#/proc/}")
    done
    [[ ${#left[@]} -eq 0 ]] && return 0
    # A polite request first, then no more asking.
    if [[ $i -lt 6 ]]; then kill "${left[@]}" 2>/dev/null; else kill -9 "${left[@]}" 2>/dev/null; fi
    sleep 0.5
  done
  echo "processes still running in $dir: ${left[*]}" >&2
  return 1
}

#!/usr/bin/env bash
# Installs the Debian packages Vondrel needs, skipping those already present.
#   deps.sh [build] [test] [bench] [package]     (no group given: build)
# Every group includes "build"; "test" includes "package". apt-get update runs
# once, and only when something is missing.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
# The build's packages are debian/control's Build-Depends, read there by
# apt-get build-dep (with build-essential); the build profile adds what
# the benchmarks of the dev build link (the package is built without them).
# Its tests of the tray's bus interface run on a private bus (dbus-daemon).
build_profile=pkg.vondrel.bench
# scripts/package.sh copies the tree with git for dpkg-buildpackage; the
# package check builds in German, with a locale it makes from the locales
# package's definitions (which bring the C library's messages in German too).
package_pkgs=(git locales)
# Sanitizer and libFuzzer builds, the end-to-end suite under a virtual X
# server (and a GTK desktop theme), with three notification areas (two
# that embed icons, one StatusNotifier host), beside openbox the window
# managers of the desktops people run (Xfce's xfwm4, metacity, KDE's
# kwin_x11, with the frame KDE draws, breeze, and its global shortcuts,
# libkf5globalaccel-bin), on a headless Wayland
# compositor, screenshots, the soak runs (their driver talks to the X
# server through python3-xlib), two monitors on Xorg's dummy video driver
# (set up with xrandr), the screen reader Orca speaking through
# speech-dispatcher and espeak-ng (onto ALSA's null device), the shell
# scripts' and the C++ format's checks, and the package check (its judges, and a fresh Debian
# root to run the package's autopkgtest in).
test_pkgs=(clang libclang-rt-dev xvfb openbox trayer tint2 xfce4-panel xdotool x11-apps x11-utils
           xfwm4 metacity kwin-x11 breeze libkf5globalaccel-bin
           qt6-gtk-platformtheme qt6-wayland sway wtype grim fonts-dejavu-core
           imagemagick at-spi2-core python3 python3-pyatspi dbus dbus-x11
           python3-xlib
           xserver-xorg-video-dummy x11-xserver-utils
           orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
           file shellcheck clang-format
           lintian devscripts appstream desktop-file-utils man-db mmdebstrap autopkgtest)
# The start-up bench runs the programs on a virtual X server with a window
# manager (the X libraries it watches the server through are build
# dependencies, under the profile above).
bench_pkgs=(xvfb openbox)

groups=("$@")
[[ ${#groups[@]} -eq 0 ]] && groups=(build)

wanted=()
for g in "${groups[@]}"; do
  case "$g" in
    build) ;;
    test)  wanted+=("${test_pkgs[@]}" "${bench_pkgs[@]}" "${package_pkgs[@]}") ;;
    bench) wanted+=("${bench_pkgs[@]}") ;;
    package) wanted+=("${package_pkgs[@]}") ;;
    *) echo "deps.sh: unknown group '$g' (expected build, test, bench or package)" >&2; exit 2 ;;
  esac
done

missing=()
declare -A seen=()
for p in "${wanted[@]}"; do
  [[ -n ${seen[$p]:-} ]] && continue
  seen[$p]=1
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done

# Every group builds: debian/control's build dependencies, unless
# dpkg-checkbuilddeps (itself one of them) finds them all.
build_missing=1
if command -v dpkg-checkbuilddeps >/dev/null &&
   dpkg-checkbuilddeps -P "$build_profile" "$repo/debian/control" 2>/dev/null; then
  build_missing=0
fi

if [[ ${#missing[@]} -eq 0 && $build_missing -eq 0 ]]; then
  echo "deps.sh: all packages for '${groups[*]}' are installed"
  exit 0
fi

[[ $build_missing -eq 1 ]] && echo "deps.sh: installing the build dependencies of debian/control (profile $build_profile)"
[[ ${#missing[@]} -gt 0 ]] && echo "deps.sh: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps.sh: cannot install ${missing[*]:-the build dependencies of debian/control}: not root and sudo is not available" \
       "(install them by hand, or run this script as root)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update; then
  echo "deps.sh: apt-get update failed" >&2
  exit 1
fi
if [[ $build_missing -eq 1 ]] &&
   ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
       apt-get build-dep -y --no-install-recommends -P "$build_profile" "$repo/"; then
  echo "deps.sh: apt-get build-dep failed for $repo/debian/control" >&2
  exit 1
fi
if [[ ${#missing[@]} -gt 0 ]] &&
   ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; then
  echo "deps.sh: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi

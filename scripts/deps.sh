#!/usr/bin/env bash
# Installs the Debian packages Vondrel needs, skipping those already present.
#   deps.sh [build] [test] [bench] [package]     (no group given: build)
# Every group includes "build"; "test" includes "package". apt-get update runs
# once, and only when something is missing.
set -euo pipefail

build_pkgs=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
            libgtest-dev libgmock-dev googletest libbenchmark-dev librsvg2-bin libfontconfig-dev
            fonts-liberation fonts-dejavu-core)
# dpkg-buildpackage with the Build-Depends of debian/control.
package_pkgs=(build-essential dpkg-dev debhelper git)
# Sanitizer and libFuzzer builds, the end-to-end suite under a virtual X
# server (and a GTK desktop theme), with three notification areas (two
# that embed icons, one StatusNotifier host) and on a headless Wayland
# compositor, screenshots, the soak runs (their driver types and clicks
# through libXtst), and the package check.
test_pkgs=(clang libclang-rt-14-dev xvfb openbox trayer tint2 xfce4-panel xdotool x11-apps x11-utils
           qt6-gtk-platformtheme qt6-wayland sway wtype grim
           imagemagick at-spi2-core python3 python3-pyatspi dbus dbus-x11
           libx11-6 libxtst6
           file
           lintian devscripts appstream desktop-file-utils man-db debootstrap)
# The start-up bench watches the X server itself.
bench_pkgs=(xvfb openbox libxcb1-dev libxcb-damage0-dev)

groups=("$@")
[[ ${#groups[@]} -eq 0 ]] && groups=(build)

wanted=()
for g in "${groups[@]}"; do
  case "$g" in
    build) wanted+=("${build_pkgs[@]}") ;;
    test)  wanted+=("${build_pkgs[@]}" "${test_pkgs[@]}" "${bench_pkgs[@]}" "${package_pkgs[@]}") ;;
    bench) wanted+=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
    package) wanted+=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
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

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "deps.sh: all packages for '${groups[*]}' are installed"
  exit 0
fi

echo "deps.sh: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps.sh: cannot install ${missing[*]}: not root and sudo is not available" \
       "(install them by hand, or run this script as root)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update; then
  echo "deps.sh: apt-get update failed" >&2
  exit 1
fi
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; then
  echo "deps.sh: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi

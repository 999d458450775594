#!/usr/bin/env bash
# The package check: builds the Debian source and binary packages as the
# README says (scripts/package.sh), judges them the way Debian does (lintian
# on both, hardening-check, appstreamcli, desktop-file-validate, man), checks
# what the binary package holds, then installs it into a fresh Debian root
# of this machine's release (12 or 13) and runs its autopkgtest there (debian/tests: both installed programs
# start, find their help files at the installed path and end with 0).
# Without root (or sudo that needs no password) the package is unpacked and
# run in a private mount namespace instead.
#   check_package.sh [OUT_DIR]     (default: build/package)
# Every problem found is listed; the exit status is 1 if there was any.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${1:-$repo/build/package}
source "$repo/scripts/xsession.sh"

editions=(32 16)
icon_sizes=(16 22 24 32 48 64 128 256)
bin_dir=/usr/games
data_dir=/usr/share
help_dir=$data_dir/vondrel/help

problems=0
fail() { echo "FAIL: $*"; problems=$((problems + 1)); }
pass() { echo "ok:   $*"; }
need_tools() {
  local t missing=()
  for t in "$@"; do command -v "$t" >/dev/null || missing+=("$t"); done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "FAIL: the package check needs ${missing[*]} (bash scripts/deps.sh test)"
  exit 1
}
need_tools dpkg-deb lintian hardening-check appstreamcli desktop-file-validate man file

work=$(mktemp -d "${TMPDIR:-/var/tmp}/vondrel-package-check.XXXXXX")
bootstrap="" installed=""
# A root still being made or used is waited for before its folder goes.
trap 'xsession_stop; wait $bootstrap $installed 2>/dev/null; rm -rf --one-file-system "$work"' EXIT

can_root=1
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  can_root=0
fi
# The fresh root for the install needs no package: it is made while the
# package builds.
if [[ $can_root -eq 1 ]]; then
  "${as_root[@]}" bash "$here/installed_test.sh" --bootstrap "$work/testbed" >"$work/bootstrap.log" 2>&1 &
  bootstrap=$!
fi

# --- build ------------------------------------------------------------------
# In German, as a builder whose language is not English builds it: nothing
# in the build or its tests may hang on English words. The locale is made in
# the work folder from the locales package, so this machine need not have
# it among its own.
bash "$repo/scripts/deps.sh" package >"$work/deps.log" 2>&1 || { cat "$work/deps.log"; echo "FAIL: scripts/deps.sh package"; exit 1; }
build_lang=de_DE.UTF-8
if ! mkdir -p "$work/locale" || ! localedef -i de_DE -f UTF-8 "$work/locale/$build_lang" >"$work/localedef.log" 2>&1; then
  cat "$work/localedef.log"
  echo "FAIL: cannot make the locale $build_lang to build in (localedef, from the locales package's definitions)"
  exit 1
fi
t0=$(date +%s)
if ! env -u LC_ALL -u LANGUAGE LANG=$build_lang LOCPATH="$work/locale" \
     bash "$repo/scripts/package.sh" "$out" >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "FAIL: scripts/package.sh could not build the package (log above)"
  exit 1
fi
deb=$out/vondrel_1.5_amd64.deb
dsc=$out/vondrel_1.5.dsc
changes=$out/vondrel_1.5_amd64.changes
[[ -f $deb && -f $dsc && -f $changes ]] || { echo "FAIL: no $deb, $dsc and $changes after the build: $(ls "$out")"; exit 1; }
pass "built $(basename "$dsc") and $(basename "$deb") with dpkg-buildpackage in $(( $(date +%s) - t0 )) s, in $build_lang"

# --- installed and started, while the judges below look at the files ------------
installed=""
if [[ $can_root -eq 1 ]]; then
  wait "$bootstrap"
  bootstrapped=$?
  bootstrap=""
  if [[ $bootstrapped -eq 0 ]]; then
    "${as_root[@]}" bash "$here/installed_test.sh" "$deb" "$repo" "$work/testbed" >"$work/installed.log" 2>&1 &
    installed=$!
  fi
fi

# --- Debian's judges ----------------------------------------------------------
# The .changes names the source package and the binary ones: lintian judges
# all of them. Errors and warnings fail; informational tags are shown but
# allowed.
if lintian --fail-on error,warning --info "$changes" >"$work/lintian.log" 2>&1; then
  pass "lintian (source and binary packages): no errors or warnings$(grep -c '^[IPX]:' "$work/lintian.log" | sed 's/^0$//; s/^[1-9].*/ (& informational tags)/')"
else
  cat "$work/lintian.log"
  fail "lintian reports errors or warnings"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Section) == games ]] || fail "Section is '$(field Section)', not games"
depends=$(field Depends)
[[ $depends == fonts-liberation,* || $depends == *", fonts-liberation,"* || $depends == *", fonts-liberation" ]] ||
  fail "Depends does not name fonts-liberation itself: '$depends'"
[[ $depends == *libqt6widgets6* ]] || fail "Depends does not name libqt6widgets6: '$depends'"
pass "control: $(field Package) $(field Version), section $(field Section), Depends: $depends"

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed"; exit 1; }

need_file() {  # need_file PATH WHAT
  if [[ -f $root$1 && -s $root$1 ]]; then pass "$2: $1"; else fail "$2 missing or empty: $1"; fi
}
# same_list DESKTOP KEY METAINFO TAG: the desktop entry's list KEY=a;b; and
# the metainfo's <TAG> elements hold the same words.
same_list() {
  local desk meta
  desk=$(sed -n "s/^$2=//p" "$root$1" | tr ';' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
  meta=$(sed -n "s:.*<$4>\(.*\)</$4>.*:\1:p" "$root$3" | sort | tr '\n' ' ')
  if [[ -n $desk && $desk == "$meta" ]]; then
    pass "$2 of the desktop entry and <$4> of the metainfo alike: $desk"
  else
    fail "$2 of $1 ($desk) differ from <$4> of $3 ($meta)"
  fi
}

no_branch_protection=()
[[ $(dpkg --print-architecture) != arm64 && $(hardening-check --help 2>&1) == *--nobranchprotection* ]] &&
  no_branch_protection=(--nobranchprotection)
for ed in "${editions[@]}"; do
  id=org.vondrel.vondrel$ed
  prog=$bin_dir/vondrel$ed
  need_file "$prog" "program"
  # Debian 12's C start files carry no control-flow marks, so the linker
  # can mark no program built there; that one check is left out. Branch
  # protection is an Arm feature, which Debian 13's hardening-check asks of
  # a program for any processor.
  if report=$(hardening-check --nocfprotection "${no_branch_protection[@]}" "$root$prog" 2>&1); then
    pass "hardening-check: $prog has PIE, stack protector, fortify, relro and bind-now"
  else
    echo "$report"
    fail "hardening-check: $prog"
  fi

  desktop=$data_dir/applications/$id.desktop
  need_file "$desktop" "desktop entry"
  if [[ -f $root$desktop ]]; then
    desktop-file-validate "$root$desktop" && pass "desktop-file-validate: $desktop" || fail "$desktop does not validate"
    grep -qx "Exec=$prog" "$root$desktop" || fail "$desktop does not start $prog"
    grep -qx "StartupWMClass=vondrel$ed" "$root$desktop" || fail "$desktop names another window class"
    grep -qx "Icon=vondrel" "$root$desktop" || fail "$desktop does not use the vondrel icon"
  fi

  metainfo=$data_dir/metainfo/$id.metainfo.xml
  need_file "$metainfo" "AppStream metadata"
  if [[ -f $root$metainfo ]]; then
    if appstreamcli validate --no-net --pedantic "$root$metainfo" >"$work/as.log" 2>&1; then
      pass "appstreamcli validate: $metainfo"
    else
      cat "$work/as.log"
      fail "appstreamcli validate: $metainfo"
    fi
    grep -q "<id>$id</id>" "$root$metainfo" && grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root$metainfo" ||
      fail "$metainfo does not name $id and its desktop entry"
  fi

  # A menu and a software centre file the program alike and find it by the
  # same words.
  if [[ -f $root$desktop && -f $root$metainfo ]]; then
    same_list "$desktop" Categories "$metainfo" category
    same_list "$desktop" Keywords "$metainfo" keyword
  fi

  page=$data_dir/man/man6/vondrel$ed.6.gz
  need_file "$page" "manual page"
  if [[ -f $root$page ]]; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] && pass "man --warnings: $page is clean" || fail "man --warnings on $page: $warnings"
  fi

  hlp=$help_dir/ZAV$ed.HLP
  need_file "$hlp" "help file"
  grep -qaF "$hlp" "$root$prog" 2>/dev/null || fail "$prog does not contain the help path $hlp"
  grep -qaF "/obj-" "$root$prog" 2>/dev/null && fail "$prog refers to the build tree"
done

for size in "${icon_sizes[@]}"; do
  icon=$data_dir/icons/hicolor/${size}x${size}/apps/vondrel.png
  need_file "$icon" "icon"
  if [[ -f $root$icon ]]; then
    desc=$(file -b "$root$icon")
    [[ $desc == "PNG image data, $size x $size,"* ]] || fail "$icon is not a ${size}x${size} PNG: $desc"
  fi
done
svg=$data_dir/icons/hicolor/scalable/apps/vondrel.svg
need_file "$svg" "scalable icon"
[[ -f $root$svg ]] && ! grep -q "<svg" "$root$svg" && fail "$svg is not an SVG drawing"

# --- installed and started ------------------------------------------------------
if [[ $can_root -eq 1 ]]; then
  cat "$work/bootstrap.log"
  if [[ -z $installed ]]; then
    fail "could not make a fresh Debian root of this machine's release (above)"
  elif wait "$installed"; then
    installed=""
    cat "$work/installed.log"
    pass "installed into a fresh Debian root of this machine's release, where its autopkgtest passed"
  else
    installed=""
    cat "$work/installed.log"
    fail "the fresh-root install and autopkgtest (above)"
  fi
else
  echo "note: no root and no password-free sudo: the package is unpacked and run instead of installed"
  bash "$here/unpacked_run.sh" "$root" || fail "the unpacked programs (above)"
fi

if [[ $problems -ne 0 ]]; then
  echo "$problems problem(s) in the package"
  exit 1
fi
echo "the package is complete"

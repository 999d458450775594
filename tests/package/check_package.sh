#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks what it holds:
#   check_package.sh BUILD_DIR BIN_DIR DATA_DIR HELP_DIR "EDITIONS" "ICON_SIZES"
# BIN_DIR and DATA_DIR are the absolute install directories (e.g. /usr/bin,
# /usr/share), HELP_DIR the help-file directory compiled into the installed
# programs, EDITIONS the editions built (e.g. "32 16"). Every problem found is
# listed; the exit status is 1 if there was any.
set -uo pipefail

build=$1 bin_dir=$2 data_dir=$3 help_dir=$4 editions=$5 icon_sizes=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-package.XXXXXX")
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

problems=0
fail() { echo "FAIL: $*"; problems=$((problems + 1)); }
pass() { echo "ok:   $*"; }

# --- the package ----------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$work"/out/vondrel_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "FAIL: expected one vondrel_*.deb from cpack, found: $(ls "$work/out")"
  exit 1
fi
deb=${debs[0]}
pass "cpack built $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == vondrel ]] || fail "Package is '$(field Package)', not vondrel"
[[ $(field Section) == games ]] || fail "Section is '$(field Section)', not games"
[[ -n $(field Maintainer) ]] || fail "the package names no maintainer"
[[ -n $(field Description) ]] || fail "the package has no description"
depends=$(field Depends)
[[ $depends == *libqt6widgets6* ]] || fail "Depends does not name libqt6widgets6: '$depends'"
pass "control fields: $(field Package) $(field Version), section $(field Section)"

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed"; exit 1; }

# --- files ----------------------------------------------------------------
need_file() {  # need_file PATH WHAT
  if [[ -f $root$1 && -s $root$1 ]]; then pass "$2: $1"; else fail "$2 missing or empty: $1"; fi
}
for ed in $editions; do
  prog=$bin_dir/vondrel$ed
  need_file "$prog" "program"
  [[ -x $root$prog ]] || fail "$prog is not executable"

  desktop=$data_dir/applications/vondrel$ed.desktop
  need_file "$desktop" "menu entry"
  if [[ -f $root$desktop ]]; then
    grep -qx "Exec=vondrel$ed" "$root$desktop" || fail "$desktop does not start vondrel$ed"
    grep -qx "Icon=vondrel" "$root$desktop" || fail "$desktop does not use the vondrel icon"
    grep -qx "Categories=Game;BoardGame;" "$root$desktop" || fail "$desktop is not in Game;BoardGame;"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$root$desktop" || fail "$desktop does not validate"
    fi
  fi

  # The installed program must carry the installed help path, and the file
  # there must be a help file.
  hlp=$help_dir/ZAV$ed.HLP
  need_file "$hlp" "help file"
  if grep -qaF "$hlp" "$root$prog" 2>/dev/null; then
    pass "$prog looks for its help at $hlp"
  else
    fail "$prog does not contain the help path $hlp"
  fi
  if grep -qaF "$build/help/" "$root$prog" 2>/dev/null; then
    fail "$prog still refers to the build tree's help files ($build/help)"
  fi
  if [[ -f $root$hlp ]]; then
    first=$(head -n1 "$root$hlp")
    [[ $first == "VONDREL HELP 1" ]] || fail "$hlp starts with '$first', not the help-file header"
    cmp -s "$root$hlp" "$build/help/ZAV$ed.HLP" || fail "$hlp differs from the one built in $build/help"
  fi
done

for size in $icon_sizes; do
  icon=$data_dir/icons/hicolor/${size}x${size}/apps/vondrel.png
  need_file "$icon" "icon"
  if [[ -f $root$icon ]] && command -v file >/dev/null; then
    desc=$(file -b "$root$icon")
    [[ $desc == "PNG image data, $size x $size,"* ]] || fail "$icon is not a ${size}x${size} PNG: $desc"
  fi
done
need_file "$data_dir/pixmaps/vondrel.png" "menu icon"

# --- the unpacked program finds its help ------------------------------------
# In a private mount namespace the package's DATA_DIR is laid over the
# system's (a read-only overlay, so nothing else in it is hidden), the
# unpacked program starts under a virtual X server, and F1 must open the help
# viewer on the help file's own title ("Help" alone would mean it could not
# read the file).
run_check() {
  local ed=$1
  if [[ -e $help_dir ]]; then
    echo "skip: $help_dir already exists on this system, so the run would not show which copy was read"
    return
  fi
  for tool in Xvfb xdotool unshare; do
    command -v $tool >/dev/null || { echo "skip: the run check needs $tool"; return; }
  done
  local unshare_cmd=(unshare --mount)
  [[ $(id -u) -ne 0 ]] && unshare_cmd+=(--map-root-user)
  if ! "${unshare_cmd[@]}" mount -t overlay overlay \
        -o "lowerdir=$root$data_dir:$data_dir" "$data_dir" 2>"$work/mount.log"; then
    echo "skip: cannot lay an overlay on $data_dir in a private mount namespace: $(cat "$work/mount.log")"
    return
  fi

  local display=""
  for n in $(seq 90 120); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    display=:$n; break
  done
  [[ -n $display ]] || { fail "no free X display number for the run check"; return; }
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done

  DISPLAY=$display "${unshare_cmd[@]}" sh -c \
    'mount -t overlay overlay -o "lowerdir=$1$2:$2" "$2" && exec "$1$3"' \
    sh "$root" "$data_dir" "$bin_dir/vondrel$ed" >"$work/app.log" 2>&1 &
  app_pid=$!

  local main
  main=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
  if [[ -z $main ]]; then
    # With --map-root-user the program is a child of unshare: search by name.
    main=$(DISPLAY=$display timeout 5 xdotool search --sync --onlyvisible --name '^Vondrel' 2>/dev/null | head -n1)
  fi
  if [[ -z $main ]]; then
    fail "the unpacked vondrel$ed showed no window; its output: $(cat "$work/app.log")"
  else
    DISPLAY=$display xdotool windowfocus --sync "$main" key F1 2>/dev/null
    if DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^Vondrel Help$' >/dev/null 2>&1; then
      pass "the unpacked vondrel$ed opened its help file from $help_dir"
    else
      fail "the unpacked vondrel$ed did not open its help file from $help_dir (windows: $(DISPLAY=$display xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | tr '\n' '|'))"
    fi
  fi
  kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=""
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
}
for ed in $editions; do run_check "$ed"; done

if [[ $problems -ne 0 ]]; then
  echo "$problems problem(s) in the package"
  exit 1
fi
echo "the package is complete"

#!/usr/bin/env bash
# Runs each program of the sanitizer build through a whole session on a
# private X desktop and checks LeakSanitizer's report when it exits:
# start, rolls, the help viewer opened, the About box, minimize and restore
# (32-bit: through the notification area of trayer), then File > Exit.
#   leakcheck.sh [build-dir]        (default build/asan; built when missing)
# Leaks in our own code fail the check; reports from Qt and the libraries
# under it are listed but suppressed through tests/lsan.supp, which says
# why each entry is there. Needs Xvfb, openbox, trayer and xdotool
# (bash scripts/deps.sh test).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-${root}/build/asan}
source scripts/xsession.sh

for tool in Xvfb xdotool xwininfo trayer; do
  command -v "$tool" >/dev/null || { echo "leakcheck.sh: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done
if [[ ! -x ${build}/ui/vondrel32 || ! -x ${build}/ui/vondrel16 ]]; then
  cmake --preset asan -B "${build}" >/dev/null && cmake --build "${build}" -j"$(nproc)" --target vondrel32 vondrel16 \
    >/dev/null || { echo "leakcheck.sh: cannot build the sanitizer programs in ${build}" >&2; exit 1; }
fi

for ed in 32 16; do
  ldd "${build}/ui/vondrel${ed}" | grep -q libasan || {
    echo "leakcheck.sh: ${build}/ui/vondrel${ed} is not a sanitizer build" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vondrel-leaks.XXXXXX)
pid=""
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  xsession_stop
  [[ ${LEAK_KEEP:-0} == 1 ]] || rm -rf "${work}"
}
trap cleanup EXIT
unset WAYLAND_DISPLAY
xsession_start || exit 1

# wait_for DESCRIPTION COMMAND...: retries for up to 20 s.
wait_for() {
  local what=$1; shift
  for _ in $(seq 200); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "leakcheck.sh: timed out waiting for ${what}" >&2
  return 1
}
visible_window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" | head -1 | grep .; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
tray_icon() {  # a docked window of the program inside trayer
  local t
  t=$(xdotool search --onlyvisible --class trayer | head -1)
  # With no id, xwininfo would wait for a click on some window.
  [[ -n $t ]] || return 1
  xwininfo -tree -id "$t" | sed -n 's/^ *\(0x[0-9a-f]*\) .*("vondrel32".*/\1/p' | head -1 | grep .
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }

# session EDITION: one run of the program; its LeakSanitizer report lands in
# ${work}/lsan<EDITION>.*
session() {
  local ed=$1 exe=${build}/ui/vondrel$1 wid
  if [[ $ed == 32 ]]; then
    xsession_tray || return 1
    wait_for "trayer" xdotool search --onlyvisible --class trayer || return 1
  fi
  ASAN_OPTIONS="detect_leaks=1:log_path=${work}/lsan${ed}:abort_on_error=0" \
    LSAN_OPTIONS="suppressions=${root}/tests/lsan.supp:print_suppressions=1:report_objects=0" \
    QT_QPA_PLATFORM=xcb "$exe" >"${work}/out${ed}" 2>&1 &
  pid=$!
  wait_for "the main window" visible_window "^Vondrel 1.5$" || return 1
  wid=$(visible_window "^Vondrel 1.5$")
  xdotool windowactivate --sync "$wid"; sleep 0.5

  # Settings and rolls: the Roll button has the focus.
  for _ in 1 2 3; do key Return; done
  key alt+c r
  echo "  rolled four times"
  # The help viewer, from F1 and from Help > Contents; it stays open.
  key F1
  wait_for "the help viewer" visible_window "Help" || return 1
  xdotool windowactivate --sync "$wid"; sleep 0.3
  key alt+h c
  xdotool windowactivate --sync "$wid"; sleep 0.3
  echo "  help viewer opened (F1, Help > Contents)"
  # The About box, closed with its OK button.
  key alt+h a
  wait_for "the About box" visible_window "^About" || return 1
  key Return
  wait_for "the About box to close" bash -c "! xdotool search --all --onlyvisible --pid $pid --name '^About'" || return 1
  echo "  About box opened and closed"
  xdotool windowactivate --sync "$wid"; sleep 0.3

  # Minimize and restore.
  xdotool windowminimize "$wid"
  if [[ $ed == 32 ]]; then
    wait_for "an icon in the notification area" tray_icon || return 1
    xdotool mousemove --window "$(tray_icon)" 8 8 click 1
  else
    wait_for "the window to iconify" bash -c "! xwininfo -id $wid | grep -q IsViewable" || return 1
    xdotool windowactivate "$wid" 2>/dev/null || xdotool windowmap "$wid"
  fi
  wait_for "the window to come back" viewable "$wid" || return 1
  xdotool windowactivate --sync "$wid"; sleep 0.3
  key Return
  echo "  minimized and restored$([[ $ed == 32 ]] && echo ' through the tray icon'), rolled again"

  # File > Exit: the help engine closes its viewer and lets the program end.
  key alt+f x
  local i
  for i in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "leakcheck.sh: vondrel${ed} did not end after File > Exit" >&2
    return 1
  fi
  wait "$pid"
  local rc=$?
  pid=""
  xsession_tray_stop
  [[ $rc -eq 0 ]] || { echo "leakcheck.sh: vondrel${ed} exited with ${rc}" >&2; cat "${work}/out${ed}" >&2; return 1; }
  echo "  closed with File > Exit, exit code 0"
}

failed=0
for ed in 32 16; do
  echo "==== vondrel${ed}"
  if ! session "$ed"; then
    failed=1
    continue
  fi
  report=$(cat "${work}"/lsan${ed}.* 2>/dev/null)
  direct=$(grep -c '^Direct leak' <<<"$report")
  indirect=$(grep -c '^Indirect leak' <<<"$report")
  suppressed=$(sed -n '/^Suppressions used:/,/^-----/p' <<<"$report" | awk '$1 ~ /^[0-9]+$/ { printf "%s%s x%s", sep, $3, $1; sep = ", " }')
  echo "  definitely lost (direct leaks): ${direct}, indirect: ${indirect}"
  [[ -n $suppressed ]] && echo "  suppressed (tests/lsan.supp): ${suppressed}"
  if [[ $direct -ne 0 || $indirect -ne 0 ]]; then
    failed=1
    echo "$report" | head -80
  fi
done
[[ $failed -eq 0 ]] && echo "leakcheck.sh: no leaks" || echo "leakcheck.sh: FAILED" >&2
exit "$failed"

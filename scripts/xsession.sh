# shellcheck shell=bash
# Sourced by the scripts that show windows: a private virtual X server, with
# a window manager unless told otherwise, so windows get frames and the
# desktop's display is never touched.
#   xsession_start [--no-wm]   sets DISPLAY; xsession_stop ends what it started.
#   xsession_tray              trayer as the notification area, bottom right
#                              (as the end-to-end suite has it); xsession_tray_stop
_xs_xvfb="" _xs_wm="" _xs_xdg="" _xs_fifo="" _xs_tray=""

xsession_start() {
  local wm=1
  [[ ${1:-} == --no-wm ]] && wm=0
  # Qt wants a private runtime directory and warns on every start without one.
  if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-xdg.XXXXXX") || return 1
    export XDG_RUNTIME_DIR
    _xs_xdg=$XDG_RUNTIME_DIR
  fi
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb; bash scripts/deps.sh test)" >&2; return 1; }
  # Xvfb picks a free display itself and writes its number down the pipe.
  _xs_fifo=$(mktemp -u "${TMPDIR:-/tmp}/vondrel-displayfd.XXXXXX")
  mkfifo "$_xs_fifo" || return 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$_xs_fifo" >/dev/null 2>&1 &
  _xs_xvfb=$!
  local number=""
  read -r -t 20 number <"$_xs_fifo"
  rm -f "$_xs_fifo"
  if [[ -z $number ]] || ! kill -0 "$_xs_xvfb" 2>/dev/null; then
    echo "could not start Xvfb" >&2
    xsession_stop
    return 1
  fi
  export DISPLAY=:$number
  if [[ $wm -eq 0 ]]; then
    return 0
  elif command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    _xs_wm=$!
    sleep 0.5
  else
    echo "note: openbox is missing; windows have no frames" >&2
  fi
}

xsession_tray() {
  command -v trayer >/dev/null || { echo "trayer is missing (bash scripts/deps.sh test)" >&2; return 1; }
  trayer --edge bottom --align right --widthtype pixel --width 100 --heighttype pixel --height 28 \
    --transparent false --SetDockType true --SetPartialStrut false >/dev/null 2>&1 &
  _xs_tray=$!
}

xsession_tray_stop() {
  [[ -n $_xs_tray ]] && kill "$_xs_tray" 2>/dev/null && wait "$_xs_tray" 2>/dev/null
  _xs_tray=""
}

xsession_stop() {
  xsession_tray_stop
  [[ -n $_xs_wm ]] && kill "$_xs_wm" 2>/dev/null && wait "$_xs_wm" 2>/dev/null
  [[ -n $_xs_xvfb ]] && kill "$_xs_xvfb" 2>/dev/null && wait "$_xs_xvfb" 2>/dev/null
  [[ -n $_xs_xdg ]] && rm -rf "$_xs_xdg"
  [[ -n $_xs_fifo ]] && rm -f "$_xs_fifo"
  _xs_wm="" _xs_xvfb="" _xs_xdg="" _xs_fifo=""
}

# Sourced by bench.sh and screenshots.sh: a private virtual X server with a
# window manager, so windows get frames and the desktop's display is never
# touched.
#   xsession_start   sets DISPLAY; xsession_stop ends what it started.
_xs_xvfb="" _xs_wm="" _xs_xdg=""

xsession_start() {
  # Qt wants a private runtime directory and warns on every start without one.
  if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-xdg.XXXXXX")
    _xs_xdg=$XDG_RUNTIME_DIR
  fi
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb; bash scripts/deps.sh test)" >&2; return 1; }
  local n
  for n in $(seq 90 150); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    _xs_xvfb=$!
    local i
    for i in $(seq 100); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      kill -0 "$_xs_xvfb" 2>/dev/null || break
      sleep 0.05
    done
    if [[ -e /tmp/.X11-unix/X$n ]] && kill -0 "$_xs_xvfb" 2>/dev/null; then
      export DISPLAY=:$n
      break
    fi
    _xs_xvfb=""
  done
  [[ -n $_xs_xvfb ]] || { echo "could not start Xvfb" >&2; return 1; }
  if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    _xs_wm=$!
    sleep 0.5
  else
    echo "note: openbox is missing; windows have no frames" >&2
  fi
}

xsession_stop() {
  [[ -n $_xs_wm ]] && kill "$_xs_wm" 2>/dev/null && wait "$_xs_wm" 2>/dev/null
  [[ -n $_xs_xvfb ]] && kill "$_xs_xvfb" 2>/dev/null && wait "$_xs_xvfb" 2>/dev/null
  [[ -n $_xs_xdg ]] && rm -rf "$_xs_xdg"
  _xs_wm="" _xs_xvfb="" _xs_xdg=""
}

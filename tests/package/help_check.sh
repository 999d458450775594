# shellcheck shell=bash
# Sourced by the package runs: starts an installed program on $DISPLAY,
# presses F1 in its window and waits for the help viewer to show the help
# file's own title ("Vondrel Help"; the viewer says only "Help" when it could
# not read the file).
#   help_check NAME LOG CMD...    0 when the help opened; kills CMD after
help_check() {
  local name=$1 log=$2; shift 2
  "$@" >"$log" 2>&1 &
  local pid=$! main="" ok=1
  main=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vondrel 1\.5$' 2>/dev/null | head -n 1)
  if [[ -z $main ]]; then
    echo "FAIL: $name showed no window 'Vondrel 1.5'; its output:"
    sed 's/^/  /' "$log"
  else
    xdotool windowfocus --sync "$main" key F1 2>/dev/null
    if timeout 15 xdotool search --sync --onlyvisible --name '^Vondrel Help$' >/dev/null 2>&1; then
      echo "ok:   $name opened its help file"
      ok=0
    else
      echo "FAIL: $name did not open its help file (windows: $(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | tr '\n' '|'); output: $(tr '\n' ' ' <"$log"))"
    fi
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return $ok
}

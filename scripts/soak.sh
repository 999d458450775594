#!/usr/bin/env bash
# Soaks both programs on a private X desktop: each kind of action over and
# over in a fresh copy of the program (rolls, Commands > Hints from the
# keyboard, the help viewer opened with F1 and closed; vondrel32 minimized
# to trayer's notification area and restored by a click on its icon,
# vondrel16 folded to its speed bar and unfolded), and prints how much its
# memory grew per 1,000 actions after a warm-up, and whether that is under
# the goal of 16 KB.
#   soak.sh [--short] [--warmup N] [--actions N] [--kinds "rolls hints ..."]
#           [--programs "32 16"] [build-dir]       (default build/dev)
# Full form: 200 warm-up actions, then 3000 of each kind (about 5 minutes,
# the two programs side by side). --short, the one scripts/test.sh runs:
# 100, then 400 (under a minute). What is driven and measured, and how:
# tests/soak/soak.py. SOAK_KEEP=1 keeps the programs' output.
#
# Either form fails when a kind of action grows the heap mapping or
# Private_Dirty by more than 1,000 KB per 1,000 actions, or cannot be
# driven. That limit is not the goal: it is a margin that noise and Qt's
# own growth stay well under and a leak of ours goes over. Qt 6.4 keeps a
# record of some 90 bytes each time one of the program's windows becomes
# active (QGuiApplicationPrivate::processActivatedEvent), freed only with
# the window; every menu opened from the keyboard, trip to the tray and
# help viewer shown makes one, and a bare Qt window (bench/plainqt) grows
# the same way. Full runs put that at up to 90 KB of heap and 180 KB of
# Private_Dirty per 1,000 actions; short runs, which read whole pages over
# 400 actions, at up to 170 and 450. The icon that was drawn anew on every
# trip to the tray grew both by 2,300 to 2,700 KB per 1,000, as an object
# of ours left behind per action would. Each run has a private desktop of
# its own, made by the end-to-end suite's tests/e2e/desktop.py; needs what
# that needs, trayer and python3-xlib (bash scripts/deps.sh test).
set -uo pipefail
cd "$(dirname "$0")/.." || exit
root=$(pwd)

goal_kb=16
limit_kb=1000

short=0 warmup="" actions="" kinds="" programs="32 16" build=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --short) short=1 ;;
    --warmup) warmup=$2; shift ;;
    --actions) actions=$2; shift ;;
    --kinds) kinds=$2; shift ;;
    --programs) programs=$2; shift ;;
    -h|--help) sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "soak.sh: unknown option $1 (see soak.sh --help)" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
if [[ $short == 1 ]]; then
  warmup=${warmup:-100} actions=${actions:-400}
else
  warmup=${warmup:-200} actions=${actions:-3000}
fi
build=${build:-${root}/build/dev}
python=/usr/bin/python3

for tool in Xvfb openbox trayer "$python"; do
  command -v "$tool" >/dev/null || { echo "soak.sh: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done
"$python" -c 'import Xlib.ext.xtest' 2>/dev/null || {
  echo "soak.sh: python3-xlib is missing (bash scripts/deps.sh test)" >&2; exit 1; }
if [[ ! -x ${build}/ui/vondrel32 || ! -x ${build}/ui/vondrel16 ]]; then
  { cmake --preset dev -B "${build}" >/dev/null && cmake --build "${build}" -j8 --target vondrel32 vondrel16 >/dev/null; } ||
    { echo "soak.sh: cannot build the programs in ${build}" >&2; exit 1; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-soak.XXXXXX")
trap '[[ ${SOAK_KEEP:-0} == 1 ]] && echo "soak.sh: the programs output kept in ${work}" || rm -rf "${work}"' EXIT
row() { printf '  %-10s %-6s %8s %8s %8s %8s %8s  %s\n' "$@"; }
# over KB: the result in r grew the heap or Private_Dirty by more per 1,000 actions.
over() { awk -v h="${r[heap]}" -v d="${r[dirty]}" -v l="$1" 'BEGIN { exit !(h > l || d > l) }'; }

# soak_program EDITION: every kind of action in turn, each in a fresh copy
# of the program on a private desktop; prints the rows of the table.
# Fails when one could not be driven or grew by more than the limit.
soak_program() {
  local ed=$1 exe=${build}/ui/vondrel$1 failed=0 kind out rc result mark their_kinds
  if [[ $ed == 32 ]]; then
    their_kinds=${kinds:-rolls hints tray help}
  else
    their_kinds=${kinds:-rolls hints fold help}
  fi
  for kind in $their_kinds; do
    [[ $ed == 32 && $kind == fold || $ed == 16 && $kind == tray ]] && continue
    out=${work}/${ed}-${kind}
    "$python" tests/soak/soak.py --exe "$exe" --kind "$kind" --warmup "$warmup" --actions "$actions" \
      --log "${out}.log" >"${out}.out" 2>"${out}.err"
    rc=$?
    result=$(grep '^result ' "${out}.out")
    if [[ $rc -ne 0 || -z $result ]]; then
      failed=1
      printf '  %-10s %-6s  could not be driven: %s\n' "vondrel${ed}" "$kind" "$(tail -1 "${out}.err")"
      tail -5 "${out}.log" 2>/dev/null | sed 's/^/      /'
      continue
    fi
    declare -A r=()
    for field in ${result#result }; do r[${field%%=*}]=${field#*=}; done
    mark=MET
    over "$goal_kb" && mark=MISSED
    if over "$limit_kb"; then
      failed=1 mark="MISSED, over ${limit_kb} KB: a leak"
    fi
    row "vondrel${ed}" "$kind" "${r[actions]}" "${r[seconds]}" "${r[heap]}" "${r[dirty]}" "${r[rss]}" "$mark"
    unset r
  done
  return "$failed"
}

echo "soak.sh: ${warmup} warm-up actions, then ${actions} of each kind; memory growth in KB per 1,000 actions"
echo "  (heap: the [heap] mapping; dirty: Private_Dirty; rss: Rss; all of smaps_rollup but heap)"
row program action actions seconds heap dirty rss "goal (${goal_kb} KB)"
# The programs side by side, each run on its own desktop.
pids=()
for ed in $programs; do
  (soak_program "$ed") >"${work}/table${ed}" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
for ed in $programs; do cat "${work}/table${ed}"; done

missed=$(cat "${work}"/table* | grep -c 'MISSED')
echo "soak.sh: ${missed} of the kinds above grew by more than the goal of ${goal_kb} KB per 1,000 actions"
if [[ $failed -eq 0 ]]; then
  echo "soak.sh: none by more than ${limit_kb} KB: no leak"
else
  echo "soak.sh: FAILED: a kind of action grew by more than ${limit_kb} KB per 1,000 actions or could not be driven" >&2
fi
exit "$failed"

#!/usr/bin/env bash
# Runs each program of the sanitizer build through a whole session on a
# private X desktop and checks LeakSanitizer's report when it exits:
# start, rolls, the help viewer opened, the About box, minimize and restore
# (32-bit: through the notification area of trayer), then File > Exit.
#   leakcheck.sh [build-dir]        (default build/asan; built when missing)
# Leaks in our own code fail the check; reports from Qt and the libraries
# under it are listed but suppressed through tests/lsan.supp, which says
# why each entry is there. The session is driven on a private desktop by the
# end-to-end suite's helpers (tests/e2e/leak_session.py), which wait on what
# each step shows; needs what they need (bash scripts/deps.sh test).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
build=${1:-${root}/build/asan}
for tool in Xvfb xdotool xwininfo trayer; do
  command -v "$tool" >/dev/null || { echo "leakcheck.sh: $tool is missing (bash scripts/deps.sh test)" >&2; exit 1; }
done
if [[ ! -x ${build}/ui/vondrel32 || ! -x ${build}/ui/vondrel16 ]]; then
  cmake --preset asan -B "${build}" >/dev/null && cmake --build "${build}" -j"$(nproc)" --target vondrel32 vondrel16 \
    >/dev/null || { echo "leakcheck.sh: cannot build the sanitizer programs in ${build}" >&2; exit 1; }
fi

for ed in 32 16; do
  ldd "${build}/ui/vondrel${ed}" | grep libasan >/dev/null || {  # -q would end ldd early: SIGPIPE under pipefail
    echo "leakcheck.sh: ${build}/ui/vondrel${ed} is not a sanitizer build" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vondrel-leaks.XXXXXX)
trap '[[ ${LEAK_KEEP:-0} == 1 ]] || rm -rf "${work}"' EXIT

# session EDITION: one run of the program on a private desktop, driven by
# tests/e2e/leak_session.py; its LeakSanitizer report lands in ${work}/lsan<EDITION>.*
session() {
  local ed=$1
  ASAN_OPTIONS="detect_leaks=1:log_path=${work}/lsan${ed}:abort_on_error=0" \
    LSAN_OPTIONS="suppressions=${root}/tests/lsan.supp:print_suppressions=1:report_objects=0" \
    /usr/bin/python3 tests/e2e/leak_session.py --edition "$ed" --exe "${build}/ui/vondrel${ed}" --logs "${work}" ||
    { tail -20 "${work}/vondrel${ed}.log" >&2 2>/dev/null; return 1; }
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

#!/usr/bin/env bash
# Builds the dev preset and runs every benchmark: the engine, a click on
# Roll, the help viewer on the largest help files, and the programs'
# start-up against a bare Qt window, the same window with one label (the text
# floor) and the same window as ours in plain Qt (under a private virtual X
# server). Each prints its figures and
# MET/MISSED per goal.
#   bench.sh [--runs N]     (start-up runs per program, default 15)
set -uo pipefail
cd "$(dirname "$0")/.." || exit
runs=15
[[ ${1:-} == --runs && -n ${2:-} ]] && runs=$2

bash scripts/deps.sh bench || exit 1
cmake --preset dev >/dev/null || { echo "bench.sh: configure failed" >&2; exit 1; }
cmake --build --preset dev -j"$(nproc)" || { echo "bench.sh: build failed" >&2; exit 1; }

b=build/dev/bench
out=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-bench.XXXXXX")
source scripts/xsession.sh
trap 'xsession_stop; rm -rf "$out"' EXIT

echo; echo "==== engine"
"$b/bench_engine" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true | tee "$out/engine"
echo; echo "==== roll click"
"$b/bench_roll" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true | tee "$out/roll"

echo; echo "==== help viewer on the largest help files"
"$b/bench_help" | tee "$out/help"

echo; echo "==== start-up"
programs=()
for ed in 32 16; do
  [[ -x build/dev/ui/vondrel$ed ]] && programs+=("build/dev/ui/vondrel$ed")
done
if [[ ! -x $b/bench_startup ]]; then
  echo "bench_startup is not built (needs libxcb-damage0-dev)" | tee "$out/startup"
elif xsession_start; then
  # The tray icon needs a notification area to dock into, as on a desktop.
  command -v trayer >/dev/null && xsession_tray
  "$b/bench_startup" --runs "$runs" "$b/bench_floor" "$b/bench_textfloor" "$b/bench_plainqt" "${programs[@]}" | tee "$out/startup"
else
  echo "no X server for the start-up bench" | tee "$out/startup"
fi

echo
echo "==== Summary ($(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'))"
grep -hE "ratio [0-9]|peak |not built|no X server" "$out/engine" "$out/roll" "$out/help" "$out/startup" | sed 's/^/  /'

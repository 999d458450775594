#!/usr/bin/env bash
# Builds the libFuzzer targets (the 'fuzz' preset, clang) and runs each one
# for a bounded time on a copy of its seed corpus, so the checkout stays
# clean; then replays the seeds and saved crash inputs through CTest.
#   fuzz.sh [seconds per target]           (default 30)
# Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_KEEP=1 keeps the
# work folder. A crash leaves its input in the work folder, is named on
# standard error, and makes the script exit non-zero.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
build=${FUZZ_BUILD_DIR:-${root}/build/fuzz}
jobs=$(nproc)

cmake --preset fuzz -B "${build}" >/dev/null || { echo "fuzz.sh: configure failed" >&2; exit 1; }
cmake --build "${build}" -j"${jobs}" >/dev/null || { echo "fuzz.sh: build failed" >&2; exit 1; }

work=$(mktemp -d /tmp/vondrel-fuzz.XXXXXX)
if [[ ${FUZZ_KEEP:-0} != 1 ]]; then trap 'rm -rf "${work}"' EXIT; fi

targets=(form help)
failed=0
report=()
for t in "${targets[@]}"; do
  exe=${build}/fuzz/fuzz_${t}
  if [[ ! -x ${exe} ]]; then
    report+=("$(printf '%-8s skipped (no %s)' "${t}" "fuzz_${t}")")
    continue
  fi
  mkdir -p "${work}/${t}/corpus" "${work}/${t}/artifacts"
  cp fuzz/corpus/${t}/* "${work}/${t}/corpus/"
  log=${work}/${t}/log
  t0=$(date +%s.%N)
  # -timeout: a single input taking a second is a hang worth a look.
  "${exe}" "${work}/${t}/corpus" -max_total_time="${seconds}" -rss_limit_mb=2048 -timeout=10 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="${work}/${t}/artifacts/" >"${log}" 2>&1
  rc=$?
  t1=$(date +%s.%N)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${log}" | tail -1)
  secs=$(awk -v a="${t0}" -v b="${t1}" 'BEGIN { printf "%.1f", b - a }')
  cov=$(grep -o 'cov: [0-9]*' "${log}" | tail -1)
  if [[ ${rc} -ne 0 ]]; then
    failed=1
    report+=("$(printf '%-8s CRASHED after %s executions in %s s (exit %d)' "${t}" "${execs:-?}" "${secs}" "${rc}")")
    echo "fuzz.sh: fuzz_${t} failed; its output:" >&2
    tail -60 "${log}" >&2
    for a in "${work}/${t}/artifacts/"*; do
      [[ -e $a ]] || continue
      keep=${root}/build/fuzz-crash-${t}-$(basename "$a")
      mkdir -p "$(dirname "${keep}")" && cp "$a" "${keep}"
      echo "fuzz.sh: crash input saved as ${keep}; add it under fuzz/regressions/${t}/ once fixed" >&2
    done
  else
    report+=("$(printf '%-8s %10s executions in %6s s, %s' "${t}" "${execs:-?}" "${secs}" "${cov:-cov: ?}")")
  fi
done

echo "fuzz.sh: ${seconds} s per target"
printf '  %s\n' "${report[@]}"

# Seeds and saved crash inputs, once each, plus the readers' unit tests as
# built by clang.
if ! ctest --test-dir "${build}" -j"${jobs}" --output-on-failure >"${work}/ctest.log" 2>&1; then
  cat "${work}/ctest.log" >&2
  echo "fuzz.sh: replay of the seeds and regressions failed" >&2
  failed=1
else
  grep -E 'tests passed|tests failed' "${work}/ctest.log"
fi
exit "${failed}"

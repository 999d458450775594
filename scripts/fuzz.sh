#!/usr/bin/env bash
# Builds the libFuzzer targets (the 'fuzz' preset, clang) and runs them side
# by side, each for a bounded time on a copy of its seed corpus, so the
# checkout stays clean; then replays the seeds and saved crash inputs
# through CTest.
#   fuzz.sh [seconds per target]           (default 30; the short run CI does)
#   fuzz.sh --long MINUTES [WORKERS]       every target at once for MINUTES,
#       WORKERS processes each (default 3), inputs up to 4 MiB; the inputs
#       that reach new code are merged into fuzz/corpus/<target>/
# Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_KEEP=1 keeps the
# work folder, FUZZ_TARGETS="a b" runs only those targets, FUZZ_JOBS the
# build's jobs (default all processors). A crash leaves its input in the work folder, is named on
# standard error, and makes the script exit non-zero.
set -uo pipefail
cd "$(dirname "$0")/.." || exit
root=$(pwd)
long=0
workers=1
if [[ ${1:-} == --long ]]; then
  long=1
  minutes=${2:?fuzz.sh --long MINUTES [WORKERS]}
  workers=${3:-3}
  seconds=$((minutes * 60))
else
  seconds=${1:-30}
fi
build=${FUZZ_BUILD_DIR:-${root}/build/fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}

cmake --preset fuzz -B "${build}" >/dev/null || { echo "fuzz.sh: configure failed" >&2; exit 1; }
cmake --build "${build}" -j"${jobs}" >/dev/null || { echo "fuzz.sh: build failed" >&2; exit 1; }

work=$(mktemp -d /tmp/vondrel-fuzz.XXXXXX)
if [[ ${FUZZ_KEEP:-0} != 1 ]]; then trap 'rm -rf "${work}"' EXIT; fi

read -ra targets <<<"${FUZZ_TARGETS:-form help helpsource helpviewer statusnotifier}"
failed=0
report=()
# One target's run: its work folder, its log, its exit status in a file.
run_target() {
  local t=$1 exe=$2
  local dir=${work}/${t}
  if [[ ${long} == 1 ]]; then
    # In forks, so a slow input or a crash in one worker does not stop the rest.
    "${exe}" "${dir}/corpus" -fork="${workers}" -ignore_crashes=0 -max_total_time="${seconds}" \
        -rss_limit_mb=2048 -timeout=10 -max_len=4194304 -print_final_stats=1 \
        -artifact_prefix="${dir}/artifacts/" >"${dir}/log" 2>&1
  else
    # -timeout: a single input taking ten seconds is a hang worth a look.
    "${exe}" "${dir}/corpus" -max_total_time="${seconds}" -rss_limit_mb=2048 -timeout=10 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="${dir}/artifacts/" >"${dir}/log" 2>&1
  fi
  echo $? >"${dir}/rc"
}

pids=()
for t in "${targets[@]}"; do
  exe=${build}/fuzz/fuzz_${t}
  [[ -x ${exe} ]] || continue
  mkdir -p "${work}/${t}/corpus" "${work}/${t}/artifacts"
  cp fuzz/corpus/${t}/* "${work}/${t}/corpus/"
  # The targets run side by side, each on a processor of its own.
  run_target "${t}" "${exe}" &
  pids+=($!)
done

[[ ${#pids[@]} -gt 0 ]] && wait "${pids[@]}"

for t in "${targets[@]}"; do
  exe=${build}/fuzz/fuzz_${t}
  if [[ ! -x ${exe} ]]; then
    report+=("$(printf '%-10s skipped (no %s)' "${t}" "fuzz_${t}")")
    continue
  fi
  log=${work}/${t}/log
  rc=$(cat "${work}/${t}/rc")
  # The last count libFuzzer printed: its final statistics, or in forks the last status line.
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${log}" | tail -1)
  [[ -n ${execs} ]] || execs=$(grep -oE '^#[0-9]+' "${log}" | tail -1 | tr -d '#')
  cov=$(grep -o 'cov: [0-9]*' "${log}" | tail -1)
  if [[ ${rc} -ne 0 ]]; then
    failed=1
    report+=("$(printf '%-10s CRASHED after %s executions (exit %d)' "${t}" "${execs:-?}" "${rc}")")
    echo "fuzz.sh: fuzz_${t} failed; its output:" >&2
    tail -60 "${log}" >&2
    for a in "${work}/${t}/artifacts/"*; do
      [[ -e $a ]] || continue
      keep=${root}/build/fuzz-crash-${t}-$(basename "$a")
      mkdir -p "$(dirname "${keep}")" && cp "$a" "${keep}"
      echo "fuzz.sh: crash input saved as ${keep}; add it under fuzz/regressions/${t}/ once fixed" >&2
    done
    continue
  fi
  report+=("$(printf '%-10s %10s executions in %s s, %s' "${t}" "${execs:-?}" "${seconds}" "${cov:-cov: ?}")")
  if [[ ${long} == 1 ]]; then
    # What the run found that reaches code the corpus does not: added to it,
    # the seeds kept as they are.
    before=$(ls fuzz/corpus/${t} | wc -l)
    if "${exe}" -merge=1 -rss_limit_mb=2048 -timeout=10 -max_len=4194304 fuzz/corpus/${t} "${work}/${t}/corpus" \
        >"${work}/${t}/merge.log" 2>&1; then
      report+=("$(printf '%-10s corpus %s -> %s inputs (fuzz/corpus/%s)' "" "${before}" "$(ls fuzz/corpus/${t} | wc -l)" "${t}")")
    else
      report+=("$(printf '%-10s merge failed; see %s' "" "${work}/${t}/merge.log")")
    fi
  fi
done

echo "fuzz.sh: ${seconds} s per target$([[ ${long} == 1 ]] && echo ", ${workers} workers each")"
printf '  %s\n' "${report[@]}"

# Seeds and saved crash inputs, once each, plus the readers' unit tests as
# built by clang (built again first: a merge may have grown the corpus).
cmake --build "${build}" -j"${jobs}" >/dev/null || { echo "fuzz.sh: build failed" >&2; exit 1; }
if ! ctest --test-dir "${build}" -j"${jobs}" --output-on-failure >"${work}/ctest.log" 2>&1; then
  cat "${work}/ctest.log" >&2
  echo "fuzz.sh: replay of the seeds and regressions failed" >&2
  failed=1
else
  grep -E 'tests passed|tests failed' "${work}/ctest.log"
fi
exit "${failed}"

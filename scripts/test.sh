#!/usr/bin/env bash
# Builds and tests everything: the dev build with all its tests (end-to-end
# ones included; they start their own X server) and a short soak of both
# programs, the same build with clang, the sanitizer build with its tests, the fuzz run when
# scripts/fuzz.sh is there, the Debian package check, shellcheck on the
# shell scripts and the C++ format. Stops at the
# first failing step. Needs no display; works as root or through sudo for
# the package installs.
set -uo pipefail
cd "$(dirname "$0")/.." || exit
root=$(pwd)
jobs=$(nproc)
start=$(date +%s)
summary=()

step() {  # step "title" command...
  local title=$1; shift
  local t0
  t0=$(date +%s)
  echo
  echo "==== ${title}"
  if "$@"; then
    summary+=("passed  ${title} ($(( $(date +%s) - t0 )) s)")
  else
    local rc=$?
    fail "${title}" "${rc}"
  fi
}

fail() {  # fail "title" rc: the summary, once the steps still running beside have ended
  summary+=("FAILED  $1 (exit $2)")
  echo
  echo "test.sh: FAILED at step '$1' (exit $2)" >&2
  join_beside
  print_summary
  exit 1
}

# Steps that need nothing of the steps after them run beside those, with
# their output kept and shown when they are joined.
beside_pids=() beside_titles=() beside_logs=() beside_starts=()
beside() {  # beside "title" command...
  beside_titles+=("$1"); shift
  beside_logs+=("$(mktemp)")
  beside_starts+=("$(date +%s)")
  "$@" >"${beside_logs[-1]}" 2>&1 &
  beside_pids+=($!)
  echo
  echo "==== ${beside_titles[-1]}: started beside the next steps"
}

join_beside() {  # waits for the steps started beside and shows their output; a failure fails the run
  local i rc failed=() pids=("${beside_pids[@]}")
  beside_pids=()
  for i in "${!pids[@]}"; do
    wait "${pids[i]}"
    rc=$?
    echo
    echo "==== ${beside_titles[i]} (beside the steps above)"
    cat "${beside_logs[i]}"
    rm -f "${beside_logs[i]}"
    if [[ ${rc} -eq 0 ]]; then
      summary+=("passed  ${beside_titles[i]} ($(( $(date +%s) - beside_starts[i] )) s, beside others)")
    else
      failed=("${beside_titles[i]}" "${rc}")
    fi
  done
  [[ ${#failed[@]} -eq 0 ]] || fail "${failed[@]}"
}

print_summary() {
  echo
  echo "==== Summary ($(( $(date +%s) - start )) s)"
  printf '  %s\n' "${summary[@]}"
}

# The tests need no display of their own; a stray one would let GUI tests
# talk to the user's desktop.
unset DISPLAY WAYLAND_DISPLAY

step "packages" bash scripts/deps.sh test

step "dev: configure" cmake --preset dev
step "dev: build" cmake --build --preset dev -j"${jobs}"
step "dev: tests" ctest --preset dev -j"${jobs}"
# Every translation unit through clang as well, its warnings errors: it
# finds what GCC lets pass (a hidden overload, among others).
step "clang: configure" cmake --preset clang
step "clang: build" cmake --build --preset clang -j"${jobs}"

# Leaks are checked. Qt's one-time allocations report none in our tests
# today; should some Qt version report them, they belong in tests/lsan.supp,
# each with the reason, not in a switched-off leak check.
asan_env=(ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
          UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
if [[ -f tests/lsan.supp ]]; then
  asan_env+=("LSAN_OPTIONS=suppressions=${root}/tests/lsan.supp:print_suppressions=0")
fi
step "asan: configure" cmake --preset asan
step "asan: build" cmake --build --preset asan -j"${jobs}"

# Each kind of action some hundreds of times in each program on a private
# desktop, and the memory each left behind (it measures memory, not time).
beside "dev: soak" bash scripts/soak.sh --short "${root}/build/dev"
# Builds the .deb as the README says in a copy of its own, judges it as
# Debian does, and installs it into a fresh Debian root.
beside "package check" bash tests/package/check_package.sh "${root}/build/package"

step "asan: tests" env "${asan_env[@]}" ctest --preset asan -j"${jobs}"
# Whole sessions of both programs on a private desktop, leaks checked at exit.
step "asan: leak check" bash scripts/leakcheck.sh "${root}/build/asan"

if [[ -x scripts/fuzz.sh ]]; then
  step "fuzz" scripts/fuzz.sh
else
  summary+=("skipped fuzz (no executable scripts/fuzz.sh)")
fi

join_beside

# The shell scripts at shellcheck's warning level and the C++ in the
# committed format (.clang-format); last, so that a finding there never
# keeps the tests above from running.
step "shellcheck" shellcheck -S warning scripts/*.sh tests/*/*.sh debian/tests/start-and-help .ci/run
mapfile -t cxx_files < <(find bench engine fuzz help platform tests tools tray ui -name '*.cpp' -o -name '*.h' | sort)
# The tree is formatted by clang-format 14 (Debian 12's); later versions
# lay out some constructs otherwise, so the check runs with that one and
# says so elsewhere.
format_major=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [[ $format_major == 14 ]]; then
  step "format" clang-format --dry-run --Werror "${cxx_files[@]}"
else
  echo
  echo "==== format: not checked: clang-format ${format_major:-unknown} lays out code otherwise than clang-format 14, which the tree is formatted with (Debian 12 checks it)"
  summary+=("skipped format (clang-format ${format_major:-unknown}, not 14)")
fi

print_summary
echo "test.sh: all steps passed"

#!/usr/bin/env bash
# Builds and tests everything: the dev build with all its tests (end-to-end
# ones included; they start their own X server) and a short soak of both
# programs, the sanitizer build with its tests, the fuzz run when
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
    summary+=("FAILED  ${title} (exit ${rc})")
    echo
    echo "test.sh: FAILED at step '${title}' (exit ${rc})" >&2
    print_summary
    exit 1
  fi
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
# Each kind of action some hundreds of times in each program on a private
# desktop, and the memory each left behind.
step "dev: soak" bash scripts/soak.sh --short "${root}/build/dev"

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
step "asan: tests" env "${asan_env[@]}" ctest --preset asan -j"${jobs}"
# Whole sessions of both programs on a private desktop, leaks checked at exit.
step "asan: leak check" bash scripts/leakcheck.sh "${root}/build/asan"

if [[ -x scripts/fuzz.sh ]]; then
  step "fuzz" scripts/fuzz.sh
else
  summary+=("skipped fuzz (no executable scripts/fuzz.sh)")
fi

# Builds the .deb as the README says, judges it as Debian does, and installs
# it into a fresh Debian root.
step "package check" bash tests/package/check_package.sh "${root}/build/package"

# The shell scripts at shellcheck's warning level and the C++ in the
# committed format (.clang-format); last, so that a finding there never
# keeps the tests above from running.
step "shellcheck" shellcheck -S warning scripts/*.sh tests/*/*.sh debian/tests/start-and-help .ci/run
mapfile -t cxx_files < <(find bench engine fuzz help platform tests tools tray ui -name '*.cpp' -o -name '*.h' | sort)
step "format" clang-format --dry-run --Werror "${cxx_files[@]}"

print_summary
echo "test.sh: all steps passed"

#!/usr/bin/python3
"""The programs on a machine short of memory (`ulimit -v`) or of file
descriptors (`ulimit -n`), the limits set on a real start on a private
desktop. Whatever the limit, the program either ends at start-up with exit
status 1 and one clear line on standard error, or it starts, rolls, answers
F1 with the help viewer or a box that says why help cannot open now, rolls
again and ends with 0 when closed. Never an abort, a trap or a hang.

    resource_faults.py --edition 32 --exe build/dev/ui/vondrel32

Exit code 0 when all pass, 1 when any fails, 77 when the desktop's tools are
missing (CTest reports the test as skipped).
"""

import argparse
import os
import resource
import sys
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop as dk  # noqa: E402
from desktop import App, Desktop, wait_until  # noqa: E402

SKIP = 77
HELP_TITLE = "Vondrel Help"
NO_HELP_TITLE = "Help"  # the box that says why help cannot open now
MB = 1024 * 1024

# (what, resource, soft, hard, what must come of it: "starts", "ends" or None for either)
CASES = [
    ("8 descriptors", resource.RLIMIT_NOFILE, 8, 8, "ends"),
    ("12 descriptors", resource.RLIMIT_NOFILE, 12, 12, None),
    ("14 descriptors", resource.RLIMIT_NOFILE, 14, 14, None),
    ("15 descriptors", resource.RLIMIT_NOFILE, 15, 15, None),
    ("16 descriptors (rolling worked already)", resource.RLIMIT_NOFILE, 16, 16, "starts"),
    ("16 descriptors, 1024 allowed", resource.RLIMIT_NOFILE, 16, 1024, "starts"),
    ("100 MB of address space", resource.RLIMIT_AS, 100000 * 1024, 100000 * 1024, None),
    ("120 MB of address space", resource.RLIMIT_AS, 120 * MB, 120 * MB, None),
    ("125 MB of address space", resource.RLIMIT_AS, 125 * MB, 125 * MB, None),
    ("135 MB of address space", resource.RLIMIT_AS, 135 * MB, 135 * MB, None),
    ("160 MB of address space", resource.RLIMIT_AS, 160 * MB, 160 * MB, None),
]


def said(app):
    with open(app.log_path, errors="replace") as f:
        return [line for line in f.read().splitlines() if line.strip()]


def soft_limit_of(pid, name):
    with open(f"/proc/{pid}/limits") as f:
        for line in f:
            if line.startswith(name):
                return int(line[len(name):].split()[0])
    raise AssertionError(f"no {name!r} in /proc/{pid}/limits")


def assert_ended_soundly(app, what, program, words):
    code = app.proc.returncode
    lines = said(app)
    assert code == 1, f"{what}: exit status {code} (negative: killed by that signal), expected 1; it said {lines}"
    assert len(lines) == 1 and lines[0].startswith(f"{program}: ") and words in lines[0], (
        f"{what}: expected one line '{program}: ...{words}...', got {lines}")


def roll(app, what):
    """Rolls until the die shows another face: one die keeps its face one roll in ten."""
    before = app.dice()

    def rolled():
        app.key("alt+r")
        return wait_until(lambda: app.dice() != before, timeout=1, what="")

    wait_until(rolled, timeout=15, what=f"{what}: a roll")


def ask_for_help(app, what, program):
    """F1: the viewer, or the box and one line saying why not; the program lives on."""
    app.key("F1")
    opened = wait_until(lambda: not app.running() or app.windows(HELP_TITLE) or app.windows(NO_HELP_TITLE),
                        timeout=15, what=f"{what}: the help viewer or the box saying why not")
    assert app.running(), f"{what}: F1 ended the program with status {app.proc.returncode}: {said(app)}"
    window = opened[0]
    if not app.windows(HELP_TITLE):
        refusals = [line for line in said(app) if line.startswith(f"{program}: Help cannot be opened now: ")]
        assert refusals, f"{what}: a box titled {NO_HELP_TITLE!r} but no line saying why: {said(app)}"
    app.key("alt+F4", wid=window)  # openbox closes it as its close box does
    wait_until(lambda: not app.windows(HELP_TITLE) and not app.windows(NO_HELP_TITLE), timeout=10,
               what=f"{what}: the help window to close")


def check(desk, exe, program, what, which, soft, hard, outcome, log_dir):
    name = "".join(c if c.isalnum() else "-" for c in what)
    try:
        os.remove(os.path.join(log_dir, f"{name}.log"))  # what this run says, not an earlier one
    except FileNotFoundError:
        pass
    app = App(desk, exe, log_dir, name=name, limits={which: (soft, hard)})
    words = "file descriptors" if which == resource.RLIMIT_NOFILE else "out of memory"
    try:
        wait_until(lambda: not app.running() or app.windows(App.TITLE), timeout=20,
                   what=f"{what}: the main window or the program's end")
        if not app.running():
            assert outcome != "starts", f"{what}: the program did not start: status {app.proc.returncode}, {said(app)}"
            assert_ended_soundly(app, what, program, words)
            return
        assert outcome != "ends", f"{what}: the program started; expected it to end with one line"
        app.start()
        if which == resource.RLIMIT_NOFILE:
            expected = min(hard, 1024)
            assert soft_limit_of(app.proc.pid, "Max open files") == expected, (
                f"{what}: the soft limit is {soft_limit_of(app.proc.pid, 'Max open files')}, "
                f"expected it raised to {expected}")
        roll(app, what)
        ask_for_help(app, what, program)
        roll(app, what)
        app.key("alt+F4")
        code = app.wait_exit(timeout=15)
        assert code == 0, f"{what}: closed with status {code}: {said(app)}"
    except dk.WaitTimeout:
        if not app.running() and words == "out of memory":
            assert_ended_soundly(app, what, program, words)  # out of memory later: the same line
            return
        raise
    finally:
        if app.running():
            app.kill()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--edition", type=int, choices=(16, 32), required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--logs", default=None)
    args = ap.parse_args()
    missing = dk.tools_missing()
    if missing:
        print(f"SKIP: missing {', '.join(missing)}")
        return SKIP
    program = os.path.basename(args.exe)
    log_dir = args.logs or os.path.join(os.path.dirname(os.path.abspath(args.exe)), "resource-faults")
    os.makedirs(log_dir, exist_ok=True)
    failed = 0
    with Desktop(tray=args.edition == 32, log_dir=log_dir) as desk:
        for what, which, soft, hard, outcome in CASES:
            try:
                check(desk, args.exe, program, what, which, soft, hard, outcome, log_dir)
                print(f"PASS {what}", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL {what}", flush=True)
                traceback.print_exc(file=sys.stdout)
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main())

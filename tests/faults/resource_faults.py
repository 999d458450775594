#!/usr/bin/python3
"""The programs on a machine short of memory (`ulimit -v`) or of file
descriptors (`ulimit -n`), the limits set on a real start on a private
desktop, or lowered on the running program (`prlimit`), with the default
theme and with the GTK one. Whatever the limit, the program either ends
with exit status 1 and one clear line on standard error, or it starts,
rolls, answers F1 with the help viewer or a box that says why help cannot
open now, rolls again and ends with 0 when closed. Never an abort, a trap
or a hang. And told to end by a signal while its main thread waits on a
stopped session bus, it ends within the bound with 0.

    resource_faults.py --edition 32 --exe build/dev/ui/vondrel32

Exit code 0 when all pass, 1 when any fails, 77 when the desktop's tools are
missing (CTest reports the test as skipped).
"""

import argparse
import os
import re
import resource
import signal
import sys
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop as dk  # noqa: E402
from desktop import App, Desktop, wait_until  # noqa: E402

SKIP = 77
HELP_TITLE = "Vondrel Help"
NO_HELP_TITLE = "Help"  # the box that says why help cannot open now
MB = 1024 * 1024

GTK = {"QT_QPA_PLATFORMTHEME": "gtk3"}  # as GNOME and Xfce users often have
BELOW = "below"  # a limit under what the running program has in use

# (what, resource, soft, hard, what must come of it: "starts", "ends" or None
#  for either, the environment, and when the limit is set: "start" or "running")
CASES = [
    ("8 descriptors", resource.RLIMIT_NOFILE, 8, 8, "ends"),
    ("12 descriptors", resource.RLIMIT_NOFILE, 12, 12, None),
    ("14 descriptors", resource.RLIMIT_NOFILE, 14, 14, None),
    ("15 descriptors", resource.RLIMIT_NOFILE, 15, 15, None),
    ("16 descriptors (rolling worked already)", resource.RLIMIT_NOFILE, 16, 16, "starts"),
    ("16 descriptors, 1024 allowed", resource.RLIMIT_NOFILE, 16, 1024, "starts"),
    ("14 descriptors, GTK theme", resource.RLIMIT_NOFILE, 14, 14, None, GTK),
    ("100 MB of address space", resource.RLIMIT_AS, 100000 * 1024, 100000 * 1024, None),
    ("120 MB of address space", resource.RLIMIT_AS, 120 * MB, 120 * MB, None),
    ("125 MB of address space", resource.RLIMIT_AS, 125 * MB, 125 * MB, None),
    ("135 MB of address space", resource.RLIMIT_AS, 135 * MB, 135 * MB, None),
    ("160 MB of address space", resource.RLIMIT_AS, 160 * MB, 160 * MB, None),
] + [(f"{mb} MB of address space, GTK theme", resource.RLIMIT_AS, mb * MB, mb * MB, None, GTK)
     for mb in (134, 135, 138, 142)] + [
    # Lowered on the running program: it lives on, and F1 gives the box.
    (f"descriptors lowered to {n} while running", resource.RLIMIT_NOFILE, n, n, "starts", {}, "running")
    for n in range(5, 13)] + [
    ("address space lowered below its use while running", resource.RLIMIT_AS, BELOW, BELOW, "starts", {},
     "running"),
]

# Told to end while the main thread waits on a session bus that does not answer.
SIGNALS = [("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT), ("SIGHUP", signal.SIGHUP)]
BOUND = 3  # seconds: the program's own bound is under one; the rest is the machine's slack


def said(app):
    with open(app.log_path, errors="replace") as f:
        return [line for line in f.read().splitlines() if line.strip()]


def soft_limit_of(pid, name):
    with open(f"/proc/{pid}/limits") as f:
        for line in f:
            if line.startswith(name):
                return int(line[len(name):].split()[0])
    raise AssertionError(f"no {name!r} in /proc/{pid}/limits")


def descriptors_open(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def address_space_used(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise AssertionError(f"no VmSize in /proc/{pid}/status")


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


def ask_for_help(app, what, program, full=False):
    """F1: the viewer, or the box and one line saying why not; the program lives on.
    full: no descriptor is free (the limit is at or below those open), so it must be the box."""
    app.key("F1")
    opened = wait_until(lambda: not app.running() or app.windows(HELP_TITLE) or app.windows(NO_HELP_TITLE),
                        timeout=15, what=f"{what}: the help viewer or the box saying why not")
    assert app.running(), f"{what}: F1 ended the program with status {app.proc.returncode}: {said(app)}"
    window = opened[0]
    assert not (full and app.windows(HELP_TITLE)), f"{what}: the viewer opened with no descriptor free"
    if not app.windows(HELP_TITLE):
        refusals = [line for line in said(app) if line.startswith(f"{program}: Help cannot be opened now: ")]
        assert refusals, f"{what}: a box titled {NO_HELP_TITLE!r} but no line saying why: {said(app)}"
        assert not full or "(0 free," in refusals[-1], f"{what}: no descriptor is free, yet: {refusals[-1]}"
    app.key("alt+F4", wid=window)  # openbox closes it as its close box does
    wait_until(lambda: not app.windows(HELP_TITLE) and not app.windows(NO_HELP_TITLE), timeout=10,
               what=f"{what}: the help window to close")
    app.sync()  # and the program still answers: no wait on the display for good


def fresh_log(log_dir, what):
    name = "".join(c if c.isalnum() else "-" for c in what)
    try:
        os.remove(os.path.join(log_dir, f"{name}.log"))  # what this run says, not an earlier one
    except FileNotFoundError:
        pass
    return name


def check(desk, exe, program, what, which, soft, hard, outcome, log_dir, env=None, when="start"):
    name = fresh_log(log_dir, what)
    running = when == "running"
    app = App(desk, exe, log_dir, name=name, env=env, limits=None if running else {which: (soft, hard)})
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
        if running:
            lower_while_running(app, what, program, which, soft, hard)
            return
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


def lower_while_running(app, what, program, which, soft, hard):
    """The limit set on the running program: descriptors, then F1 and the box
    closed; address space below its use, then a minimize."""
    roll(app, what)
    pid = app.proc.pid
    if which == resource.RLIMIT_NOFILE:
        resource.prlimit(pid, which, (soft, hard))
        ask_for_help(app, what, program, full=soft <= descriptors_open(pid))
        roll(app, what)
        app.key("alt+F4")
        code = app.wait_exit(timeout=15)
        if code == 1:
            assert_ended_soundly(app, what, program, "")
        else:
            assert code == 0, f"{what}: closed with status {code}: {said(app)}"
        return
    below = address_space_used(pid) * 9 // 10
    resource.prlimit(pid, which, (below, below))
    app.d.xdotool("windowminimize", app.wid)
    wait_until(lambda: not app.running() or app.d.wm_state(app.wid) != "Normal", timeout=15,
               what=f"{what}: the window minimized or the program's end")
    if not app.running():
        assert_ended_soundly(app, what, program, "out of memory")
        return
    app.sync()
    assert not said(app), f"{what}: the program lives on, yet it said {said(app)}"


def check_signal(desk, exe, program, what, signum, log_dir):
    """The session bus stopped before the start: Qt's accessibility bridge waits
    on it in the main thread. The signal still ends the program, with 0."""
    name = fresh_log(log_dir, f"{what} with the session bus stopped")
    bus = desk.procs["dbus"]
    os.kill(bus.pid, signal.SIGSTOP)
    app = App(desk, exe, log_dir, name=name)
    try:
        def sockets():
            fds = f"/proc/{app.proc.pid}/fd"
            return sum(os.readlink(os.path.join(fds, fd)).startswith("socket:") for fd in os.listdir(fds))
        # Connected to the bus: past the start of the start, waiting on it.
        wait_until(lambda: sockets() >= 1, timeout=15, what=f"{what}: the program connected")
        app.proc.send_signal(signum)
        try:
            code = app.wait_exit(timeout=BOUND)
        except dk.WaitTimeout:
            raise AssertionError(f"{what}: still running {BOUND}s after the signal: {said(app)}") from None
        assert code == 0, f"{what}: ended with status {code}: {said(app)}"
    finally:
        os.kill(bus.pid, signal.SIGCONT)
        if app.running():
            app.kill()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--edition", type=int, choices=(16, 32), required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--logs", default=None)
    ap.add_argument("--cases", default="", help="only the cases whose name matches this expression")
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
        runs = [(case[0], lambda case=case: check(desk, args.exe, program, *case[:5], log_dir, *case[5:]))
                for case in CASES]
        runs += [(f"{what}, the session bus stopped", lambda what=what, signum=signum:
                  check_signal(desk, args.exe, program, what, signum, log_dir)) for what, signum in SIGNALS]
        runs = [(what, run) for what, run in runs if re.search(args.cases, what)]
        for what, run in runs:
            try:
                run()
                print(f"PASS {what}", flush=True)
            except Exception:
                failed += 1
                print(f"FAIL {what}", flush=True)
                traceback.print_exc(file=sys.stdout)
    print(f"{len(runs) - failed} passed, {failed} failed")
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main())

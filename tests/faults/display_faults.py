#!/usr/bin/python3
"""The programs without a display: none at all, a dead one, one whose Qt
platform plugin is not installed, and one that goes away while they run with
each kind of window open. Every case must end with exit status 1 and one
clear line on standard error, never an abort or a crash.

    display_faults.py --edition 32 --exe build/dev/ui/vondrel32 [--rounds N]
                      [--platform-plugins DIR]

DIR is the folder of Qt's platform plugins; with it, each of them is taken
away in turn, in a private mount namespace.

Exit code 0 when all pass, 1 when any fails, 77 when Xvfb or xdotool is
missing (CTest reports the test as skipped).
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from desktop import App, Desktop, wait_until  # noqa: E402

SKIP = 77
HELP_TITLE = "Vondrel Help"
ABOUT_TITLE = "About the Mirthane Vondrel"


def run_alone(exe, display):
    """The program with DISPLAY set to `display` (None: unset); its status and standard error."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    if display is not None:
        env["DISPLAY"] = display
    out = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=20, stdin=subprocess.DEVNULL)
    return out.returncode, out.stderr


def unserved_display():
    """A display number no X server on this machine holds (no socket, no lock)."""
    for n in range(200, 1000):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise AssertionError("every display number from 200 to 999 is taken")


def check_no_display(exe, program):
    for display, what in [(None, "DISPLAY unset"), ("", "DISPLAY empty"), (unserved_display(), "a display nobody serves")]:
        code, err = run_alone(exe, display)
        lines = [l for l in err.splitlines() if l.strip()]
        assert code == 1, f"{what}: exit status {code}, expected 1; it said: {err!r}"
        assert len(lines) == 1 and lines[0].startswith(f"{program}: cannot open the display"), (
            f"{what}: expected one line '{program}: cannot open the display ...', got {lines}")


def run_without_plugins(exe, env, plugins, hidden):
    """The program with `env`, the files of the folder `plugins` whose names start with `hidden` out of sight:
    a private mount namespace lays a copy of the folder without them over it. Its status and standard error."""
    with tempfile.TemporaryDirectory() as kept:
        for name in os.listdir(plugins):
            if not (hidden and name.startswith(hidden)):
                shutil.copy(os.path.join(plugins, name), kept)
        ns = ["unshare", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
        out = subprocess.run(ns + ["sh", "-c", 'mount --bind "$0" "$1" && exec "$2"', kept, plugins, exe],
                             env=env, capture_output=True, text=True, timeout=20, stdin=subprocess.DEVNULL)
    return out.returncode, out.stderr


def check_missing_plugin(exe, program, plugins):
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    nobody = unserved_display()
    # (what, environment, plugin files taken away, what the line says after the program's name)
    cases = [
        ("Wayland asked for, without its plugin", {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-1"},
         "libqwayland", 'cannot start: no Qt platform plugin is installed for "wayland" (package qt6-wayland)'),
        ("X11 by default, without its plugin", {"DISPLAY": nobody},
         "libqxcb", 'cannot start: no Qt platform plugin is installed for "xcb" (package libqt6gui6)'),
        ("two asked for, neither installed", {"QT_QPA_PLATFORM": "wayland;xcb", "DISPLAY": nobody},
         "libq", 'cannot start: no Qt platform plugin is installed for "wayland" (package qt6-wayland) '
                 'or "xcb" (package libqt6gui6)'),
        ("a platform no package has", {"QT_QPA_PLATFORM": "nosuchplatform"},
         None, 'cannot start: no Qt platform plugin is installed for "nosuchplatform"'),
        # The plugins there: the display is what failed.
        ("Wayland with its plugin, no compositor", {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-none"},
         None, 'cannot open the display "wayland-none"'),
        ("one of two installed, no display", {"QT_QPA_PLATFORM": "wayland;xcb", "DISPLAY": nobody},
         "libqwayland", 'cannot open the display'),
    ]
    for what, env, hidden, said in cases:
        env = dict(base, **env, XDG_RUNTIME_DIR=tempfile.mkdtemp())
        try:
            code, err = run_without_plugins(exe, env, plugins, hidden)
        finally:
            shutil.rmtree(env["XDG_RUNTIME_DIR"])
        lines = [l for l in err.splitlines() if l.startswith(program + ":")]
        assert code == 1, f"{what}: exit status {code}, expected 1; it said: {err!r}"
        assert len(lines) == 1 and lines[0].startswith(f"{program}: {said}"), (
            f"{what}: expected one line '{program}: {said}...', got {err.splitlines()}")


# What is open when the display goes: a function that opens it on a started app.
def nothing(app):
    pass


def help_viewer(app):
    app.key("F1")
    app.wait_window(HELP_TITLE)


def about_box(app):
    app.key("alt+h", "a")
    app.wait_window(ABOUT_TITLE)


def popup_menu(app):
    shown = set(app.d.search(["--pid", str(app.proc.pid)], visible=True))
    app.click(100, 80, button=3)
    wait_until(lambda: set(app.d.search(["--pid", str(app.proc.pid)], visible=True)) - shown,
               what="the pop-up menu to open")


def tray_menu(app):
    app.d.xdotool("windowminimize", app.wid)
    icon = wait_until(lambda: app.d.tray_icons(), what="the icon in the notification area")[0]
    shown = set(app.d.search(["--pid", str(app.proc.pid)], visible=True))
    app.d.xdotool("mousemove", "--window", icon, 8, 8, "click", 3)
    wait_until(lambda: set(app.d.search(["--pid", str(app.proc.pid)], visible=True)) - shown,
               what="the tray menu to open")


def check_display_goes(exe, program, edition, opened, log_dir, signal_used):
    name = f"{opened.__name__}-{signal_used.name}"
    try:
        os.remove(os.path.join(log_dir, f"{name}.log"))  # what this run says, not an earlier one
    except FileNotFoundError:
        pass
    with Desktop(tray=edition == 32, log_dir=log_dir) as desk:
        app = App(desk, exe, log_dir, name=name)
        try:
            # Its windows only: the accessibility bus stays with the desktop of the first case.
            app.wid = app.wait_window(App.TITLE, timeout=20)
            app.wait_settled(app.wid)
            opened(app)
            os.kill(desk.procs["xvfb"].pid, signal_used)
            wait_until(lambda: not app.running(), timeout=15, what="the program to end once the display went")
        finally:
            if app.running():
                app.kill()
    code = app.proc.returncode
    with open(app.log_path, errors="replace") as f:
        said = [l for l in f.read().splitlines() if l.startswith(program + ":")]
    assert code == 1, f"{opened.__name__}: exit status {code} (negative: killed by that signal), expected 1"
    assert said and said[-1].startswith(f"{program}: the display went away"), (
        f"{opened.__name__}: expected the line '{program}: the display went away ...', got {said}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--edition", type=int, choices=(16, 32), required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--logs", default=None)
    ap.add_argument("--platform-plugins", default=None, help="the folder of Qt's platform plugins")
    ap.add_argument("--rounds", type=int, default=2, help="times each case runs (the old crash came now and then)")
    args = ap.parse_args()
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("SKIP: Xvfb or xdotool is not installed")
        return SKIP
    program = os.path.basename(args.exe)
    log_dir = args.logs or os.path.join(os.path.dirname(os.path.abspath(args.exe)), "display-faults")
    os.makedirs(log_dir, exist_ok=True)
    cases = [("no display", lambda: check_no_display(args.exe, program))]
    if args.platform_plugins:
        cases.append(("no platform plugin", lambda: check_missing_plugin(args.exe, program, args.platform_plugins)))
    opened = [nothing, help_viewer, about_box, popup_menu] + ([tray_menu] if args.edition == 32 else [])
    for o in opened:
        for sig in (signal.SIGKILL, signal.SIGTERM):
            for r in range(args.rounds):
                cases.append((f"display goes ({sig.name}) with {o.__name__}, round {r + 1}",
                              lambda o=o, sig=sig: check_display_goes(args.exe, program, args.edition, o,
                                                                      log_dir, sig)))
    failed = 0
    for name, case in cases:
        try:
            case()
            print(f"PASS {name}", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {name}", flush=True)
            traceback.print_exc(file=sys.stdout)
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main())

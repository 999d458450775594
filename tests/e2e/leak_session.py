#!/usr/bin/python3
"""One whole session of a program on a private desktop, as scripts/leakcheck.sh
runs it on the sanitizer build: start, rolls, the help viewer opened (F1,
Help > Contents), the About box opened and closed, minimize and restore
(vondrel32 through trayer's notification area), a roll, then File > Exit.

    leak_session.py --edition 32 --exe build/asan/ui/vondrel32 --logs DIR

The program inherits the environment (ASAN_OPTIONS, LSAN_OPTIONS); its
output goes to DIR/vondrel32.log. Prints each step as it is done; exit code
0 when the program went through it all and ended with 0, 1 otherwise, with
the reason.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as dk  # noqa: E402
from desktop import App, Desktop, wait_until  # noqa: E402

HELP_TITLE = "Vondrel Help"
ABOUT_TITLE = "About the Mirthane Vondrel"


def menu(app, keys):
    """Opens a menu from the keyboard and waits until it shows; the item's key follows."""
    shown = set(app.visible_windows())
    app.key(keys)
    wait_until(lambda: set(app.visible_windows()) - shown,
               what=f"the menu of {keys} to open")


def command(app, keys, letter):
    menu(app, keys)
    app.key(letter, activate=False)
    app.sync()


def rolls(app):
    # The Roll button has the focus.
    for _ in range(3):
        app.key("Return")
        app.sync()
    command(app, "alt+c", "r")
    wait_until(lambda: app.dice()[0] != "X", what="the rolls to show")
    print("  rolled four times", flush=True)


def help_viewer(app):
    app.key("F1")
    app.wait_settled(app.wait_window(HELP_TITLE))
    command(app, "alt+h", "c")
    print("  help viewer opened (F1, Help > Contents)", flush=True)


def about_box(app):
    command(app, "alt+h", "a")
    box = app.wait_window(ABOUT_TITLE)
    app.wait_settled(box)
    app.key("Return", wid=box)
    app.wait_no_window(ABOUT_TITLE)
    print("  About box opened and closed", flush=True)


def minimize_and_restore(app, edition):
    app.d.xdotool("windowminimize", app.wid)
    wait_until(lambda: not app.d.is_viewable(app.wid), what="the window to leave the screen")
    if edition == 32:
        icon = wait_until(app.d.tray_icons, what="an icon in the notification area")[0]
        app.d.xdotool("mousemove", "--window", icon, 8, 8, "click", 1)
    else:
        app.d.xdotool("windowactivate", app.wid, check=False)
    wait_until(lambda: app.d.is_viewable(app.wid), what="the window to come back")
    app.wait_settled(app.wid)
    app.key("Return")
    app.sync()
    print(f"  minimized and restored{' through the tray icon' if edition == 32 else ''}, rolled again", flush=True)


def session(desk, exe, edition, logs):
    app = App(desk, exe, logs, name=os.path.basename(exe))
    try:
        app.start()
        rolls(app)
        help_viewer(app)
        about_box(app)
        minimize_and_restore(app, edition)
        # File > Exit: the help engine closes its viewer and lets the program end.
        menu(app, "alt+f")
        app.key("x", activate=False)
        code = app.wait_exit(timeout=30)
        if code != 0:
            raise AssertionError(f"{app.program} exited with {code}")
        print("  closed with File > Exit, exit code 0", flush=True)
    finally:
        if app.running():
            app.kill()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--edition", type=int, choices=(16, 32), required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--logs", required=True)
    args = ap.parse_args()
    missing = dk.tools_missing()
    if missing:
        print(f"leak_session.py: missing {', '.join(missing)} (bash scripts/deps.sh test)", file=sys.stderr)
        return 1
    try:
        with Desktop(tray=args.edition == 32, log_dir=args.logs) as desk:
            session(desk, os.path.abspath(args.exe), args.edition, args.logs)
    except (AssertionError, dk.WaitTimeout, RuntimeError) as e:
        print(f"leak_session.py: vondrel{args.edition}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""End-to-end tests on a desktop of two monitors side by side: where each
window of the program opens, on a real X server with two RandR monitors
(Xorg's dummy video driver, set up with xrandr) and openbox.

    run_monitors.py --edition 16 --exe build/ui/vondrel16 --shots build/e2e-shots [--only NAME ...]

The left monitor is 1024 x 768 at 0,0, the right one 1920 x 1080 beside it;
each test says which is the primary one. Exit code 0 when all pass, 1 when
any fails, 77 when Xorg's dummy driver or xrandr is missing or the caller is
not root (Xorg takes a configuration of its own only from root).
"""

import argparse
import os
import re
import shutil
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as dk  # noqa: E402
from desktop import Desktop, wait_until  # noqa: E402
from run_e2e import (ABOUT_TITLE, HELP_TITLE, SKIP, Context, Edition, Terminated,  # noqa: E402
                     close_by_file_exit, frame_rect, ready_to_drive, run_one)

DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"
LEFT, RIGHT = "DUMMY0", "DUMMY1"
SIZES = {LEFT: (1024, 768), RIGHT: (1920, 1080)}

XORG_CONF = """Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {width} {height}
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
"""


def tools_missing():
    missing = [n for n in ("Xorg", "xrandr") if shutil.which(n) is None]
    return missing + ([DUMMY_DRIVER] if not os.path.exists(DUMMY_DRIVER) else [])


class TwoMonitorDesktop(Desktop):
    """The private desktop on Xorg with two dummy monitors instead of Xvfb's one screen."""

    WIDTH, HEIGHT = SIZES[LEFT][0] + SIZES[RIGHT][0], max(SIZES[LEFT][1], SIZES[RIGHT][1])

    def start_display(self):
        conf_dir = os.path.join(self.tmp, "xorg")
        os.makedirs(os.path.join(conf_dir, "conf.d"))
        conf = os.path.join(conf_dir, "xorg.conf")
        with open(conf, "w") as f:
            f.write(XORG_CONF.format(width=self.WIDTH, height=self.HEIGHT))
        r, w = os.pipe()
        xorg = self._spawn("xorg", ["Xorg", "-displayfd", str(w), "-config", conf,
                                    "-configdir", os.path.join(conf_dir, "conf.d"),
                                    "-logfile", os.path.join(self.log_dir, "xorg-server.log"),
                                    "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts", "-dpi", "96"],
                           pass_fds=(w,))
        os.close(w)
        try:
            number = self._read_line_from_fd(r, xorg, "Xorg's display number", timeout=30)
        finally:
            os.close(r)
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display
        self.run(["xrandr", "--addmode", RIGHT, "%dx%d" % SIZES[RIGHT]])
        self.run(["xrandr", "--output", LEFT, "--mode", "%dx%d" % SIZES[LEFT], "--pos", "0x0",
                  "--output", RIGHT, "--mode", "%dx%d" % SIZES[RIGHT], "--right-of", LEFT, "--primary"])
        wait_until(lambda: set(self.monitors()) == {LEFT, RIGHT}, what="two monitors side by side")

    def monitors(self):
        """name -> (x, y, width, height) of each RandR monitor."""
        out = self.run(["xrandr", "--listmonitors"])
        found = {}
        for m in re.finditer(r"^\s*\d+: \+\*?\S+ (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)\s+(\S+)\s*$", out, re.M):
            w, h, x, y = (int(g) for g in m.groups()[:4])
            found[m.group(5)] = (x, y, w, h)
        return found

    def primary(self):
        m = re.search(r"^\s*\d+: \+\*(\S+)", self.run(["xrandr", "--listmonitors"]), re.M)
        return m.group(1) if m else None

    def make_primary(self, name):
        self.run(["xrandr", "--output", name, "--primary"])
        wait_until(lambda: self.primary() == name, what=f"{name} to be the primary monitor")


# ------------------------------------------------------------------ helpers

def margins(app, wid, monitor):
    """left, right, top, bottom: the room between a window's frame and the monitor's edges."""
    fx, fy, fw, fh = frame_rect(app, wid)
    mx, my, mw, mh = monitor
    return fx - mx, mx + mw - (fx + fw), fy - my, my + mh - (fy + fh)


def assert_centred_on(app, wid, what, name):
    """Centred to the pixel: the frame's margins to the monitor's edges differ by one at most."""
    left, right, top, bottom = margins(app, wid, app.d.monitors()[name])
    assert min(left, right, top, bottom) >= 0 and abs(left - right) <= 1 and abs(top - bottom) <= 1, (
        f"{what} is not centred on the monitor {name}: its frame {frame_rect(app, wid)} leaves "
        f"{left} left, {right} right, {top} above, {bottom} below")


def assert_on(app, wid, what, name):
    left, right, top, bottom = margins(app, wid, app.d.monitors()[name])
    assert min(left, right, top, bottom) >= 0, (
        f"{what} does not lie within the monitor {name}: its frame {frame_rect(app, wid)} leaves "
        f"{left} left, {right} right, {top} above, {bottom} below")


def move_frame(app, x, y):
    """Moves the main window so that its frame's top-left corner is at x, y, as a user dragging it would."""
    left, _, top, _ = app.d.frame_extents(app.wid)
    app.d.xdotool("windowmove", "--sync", app.wid, x + left, y + top)
    wait_until(lambda: frame_rect(app, app.wid)[:2] == (x, y),
               what=f"the main window's frame at ({x},{y}) (now {frame_rect(app, app.wid)})")
    app.wait_settled(app.wid)


def open_about(app):
    app.key("alt+h", "a")
    box = app.wait_window(ABOUT_TITLE)
    app.wait_settled(box)
    return box


def close_about(app, box):
    app.key("Return", wid=box)
    app.wait_no_window(ABOUT_TITLE)


def open_help(app):
    app.key("F1")
    viewer = app.wait_window(HELP_TITLE)
    app.wait_settled(viewer)
    return viewer


def side_of(app, viewer):
    """Where the help viewer's frame lies against the main window's: touching it on the right or
    the left, or neither."""
    mx, _, mw, _ = frame_rect(app, app.wid)
    vx, _, vw, _ = frame_rect(app, viewer)
    return "right" if vx == mx + mw else "left" if vx + vw == mx else "neither"


# ------------------------------------------------------------------ tests

def test_main_window_centred_on_the_primary_monitor(ctx):
    """Either monitor the primary one: the main window opens centred on it, frame included."""
    for primary in (RIGHT, LEFT):
        ctx.desk.make_primary(primary)
        app = ctx.start()
        app.shot(f"primary-{primary}")
        assert_centred_on(app, app.wid, f"the main window with {primary} primary", primary)
        close_by_file_exit(app)
        assert app.wait_exit() == 0


def test_about_box_and_help_open_on_the_main_windows_monitor(ctx):
    """The main window dragged to the monitor that is not primary: the About box opens centred
    on that monitor, and the help viewer beside the main window there."""
    for primary, other in ((LEFT, RIGHT), (RIGHT, LEFT)):
        ctx.desk.make_primary(primary)
        app = ctx.start()
        mx, my, mw, mh = ctx.desk.monitors()[other]
        move_frame(app, mx + 40, my + 60)
        box = open_about(app)
        app.shot(f"about-on-{other}")
        try:
            assert_centred_on(app, box, f"the About box opened from the main window on {other}", other)
        finally:
            close_about(app, box)
        viewer = open_help(app)
        app.shot(f"help-on-{other}")
        assert_on(app, viewer, f"the help viewer opened from the main window on {other}", other)
        assert side_of(app, viewer) == "right", (
            f"the help viewer {frame_rect(app, viewer)} is not right of the main window {frame_rect(app, app.wid)}")
        close_by_file_exit(app)
        assert app.wait_exit() == 0


def test_help_beside_the_main_window(ctx):
    """The help viewer opens beside the main window where its monitor has room (on the right,
    else on the left), level with its middle and within that monitor; centred on it where neither
    side has room. A viewer already open stays where it is."""
    ctx.desk.make_primary(RIGHT)
    cases = [  # (where, its monitor, the main window's frame's corner there or None where it opens, side)
        ("centred on the wide monitor", RIGHT, None, "right"),
        ("at the right edge", RIGHT, lambda x, y, w, h, fw, fh: (x + w - fw, y + 300), "left"),
        ("at the left edge, by the other monitor", RIGHT, lambda x, y, w, h, fw, fh: (x, y + 300), "right"),
        ("in the top right corner", RIGHT, lambda x, y, w, h, fw, fh: (x + w - fw, y), "left"),
        ("at the bottom", RIGHT, lambda x, y, w, h, fw, fh: (x + 200, y + h - fh), "right"),
        ("centred on the small monitor", LEFT, lambda x, y, w, h, fw, fh: (x + (w - fw) // 2, y + (h - fh) // 2),
         "neither"),
    ]
    for where, monitor, place, side in cases:
        app = ctx.start()
        area = ctx.desk.monitors()[monitor]
        fw, fh = frame_rect(app, app.wid)[2:]
        if place:
            move_frame(app, *place(*area, fw, fh))
        viewer = open_help(app)
        app.shot(re.sub(r"\W+", "-", where))
        what = f"the help viewer with the main window {where}"
        assert_on(app, viewer, what, monitor)
        assert side_of(app, viewer) == side, (
            f"{what}: its frame {frame_rect(app, viewer)} lies {side_of(app, viewer)} of the main window's "
            f"{frame_rect(app, app.wid)}, expected {side}")
        if side == "neither":
            assert_centred_on(app, viewer, what, monitor)
        else:
            # Level with the main window's middle, as far as the monitor lets it.
            vy, vh = frame_rect(app, viewer)[1::2]
            level = frame_rect(app, app.wid)[1] + int((fh - vh) / 2)
            level = min(max(level, area[1]), area[1] + area[3] - vh)
            assert vy == level, f"{what}: its frame's top at {vy}, level with the main window's middle is {level}"
        if place is None:
            # F1 again with the viewer open: it comes to the front where it is.
            before = frame_rect(app, viewer)
            app.key("F1")
            wait_until(lambda: app.d.xdotool("getactivewindow", check=False).strip() == str(viewer),
                       what="the help viewer in front again")
            assert frame_rect(app, viewer) == before, f"F1 moved the open help viewer: {before} -> {frame_rect(app, viewer)}"
        close_by_file_exit(app)
        assert app.wait_exit() == 0


TESTS = [test_main_window_centred_on_the_primary_monitor, test_about_box_and_help_open_on_the_main_windows_monitor,
         test_help_beside_the_main_window]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--edition", type=int, choices=(16, 32), required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--shots", required=True, help="folder for the screenshots")
    ap.add_argument("--only", nargs="*", help="names of tests to run")
    args = ap.parse_args()

    absent = tools_missing()
    if absent:
        print(f"SKIP: two monitors need Xorg's dummy driver and xrandr: {', '.join(absent)} missing")
        return SKIP
    if os.geteuid() != 0:
        # Xorg reads a configuration of the caller's own only when run by root.
        print("SKIP: Xorg with a private configuration runs only as root")
        return SKIP
    if not ready_to_drive([t for t in dk.tools_missing() if t != "Xvfb"], args.exe):
        return 1
    tests = [t for t in TESTS if not args.only or t.__name__ in args.only]
    unknown = set(args.only or []) - {t.__name__ for t in TESTS}
    if unknown:
        print(f"error: no such tests: {', '.join(sorted(unknown))}")
        return 1

    def on_term(*_):
        raise Terminated()

    signal.signal(signal.SIGTERM, on_term)
    shutil.rmtree(args.shots, ignore_errors=True)
    passed, failed = [], []
    try:
        with TwoMonitorDesktop(log_dir=os.path.join(args.shots, "logs")) as desk:
            for test in tests:
                ctx = Context(desk, Edition(args.edition), os.path.abspath(args.exe), args.shots, test.__name__)
                run_one(test, ctx, passed, failed)
    except Terminated:
        print(f"terminated by SIGTERM: {len(passed)} passed, {len(failed)} failed before it")
        return 143
    print(f"{len(passed)} passed, {len(failed)} failed" + (f": {', '.join(failed)}" if failed else ""))
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""End-to-end tests: one edition of Vondrel on a private X desktop, driven
with the mouse and the keyboard and read back through the screen-reader
interface, as a person with a screen reader would meet it.

    run_e2e.py --edition 16 --exe build/ui/vondrel16 --shots build/e2e-shots [--only NAME ...] [--list]

Each test starts a fresh copy of the program. Screenshots of every step go to
<shots>/<test>/. Where each test is defined, @scenario names the editions and
desktops it runs on; --only and --part choose among those.
Exit code 0 when all pass, 1 when any fails, 77 when the tools are missing
(CTest reports the test as skipped).
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as dk  # noqa: E402
import frames  # noqa: E402
import orca  # noqa: E402
import wayland as wl  # noqa: E402
from desktop import App, Desktop, wait_until  # noqa: E402

SKIP = 77


class Edition:
    def __init__(self, bits):
        self.bits = bits
        self.client_height = 271 if bits == 32 else 277


# Client-area points of the fixed layout (the menu bar lies above them).
ROLL_BUTTON = (108, 160)        # btnRoll: 72..145 x 144..177
SPEED = {"Exit": (20, 16), "Roll": (84, 16), "Help Contents": (176, 16), "About": (208, 16)}
SPIN = {  # the arrow halves of the two spin buttons (each 33x25 at 8,16 in its panel)
    "More dice": (40, 207), "Fewer dice": (40, 220),
    "Higher difficulty": (144, 207), "Lower difficulty": (144, 220),
}
SPEED_BAR_HEIGHT = 33
ABOUT_TITLE = "About the Mirthane Vondrel"
HELP_TITLE = "Vondrel Help"


def expected_result(faces, difficulty):
    net = sum(1 for f in faces if f >= difficulty) - sum(1 for f in faces if f == 1)
    if net < 0:
        return "BOTCH !!!"
    return "1 Success" if net == 1 else f"{net} Successes"


def stays(predicate, duration, what):
    """Checks that predicate holds all through a short observation window."""
    end = time.monotonic() + duration
    while time.monotonic() < end:
        if not predicate():
            raise AssertionError(f"{what} did not hold for {duration}s")
        time.sleep(dk.POLL)


class Context:
    """What a test gets: the desktop, the edition and a way to start the program."""

    def __init__(self, desk, edition, exe, shots_root, test_name, env=None, app_class=App):
        self.desk = desk
        self.app_class = app_class
        self.env = env or {}  # what the program's environment adds: a theme, a font resolution
        self.ed = edition
        self.exe = exe
        self.shots = os.path.join(shots_root, test_name)
        self.apps = []

    def start(self, tray=None):
        if tray is not None and tray != self.desk.tray_running():
            self.desk.start_tray() if tray else self.desk.stop_tray()
        app = self.app_class(self.desk, self.exe, self.shots, name=f"{os.path.basename(self.shots)}-{len(self.apps)}",
                  env=self.env).start()
        self.apps.append(app)
        # Designed points are at 96 dpi; with larger desktop fonts the window
        # and everything in it grow by the same factor.
        width, height = app.geometry()[2:]
        app.scale = width / 225
        app.mb = height - round(self.ed.client_height * app.scale)
        app.activate()
        return app

    def cleanup(self):
        """Ends what a failed test left running; a clean test left nothing."""
        leftovers = [a for a in self.apps if a.running()]
        for a in leftovers:
            a.kill()
        return leftovers


# ------------------------------------------------------------------ scenarios

SCENARIOS = []  # every test, in the order defined: the order a run takes them in
XEMBED_DESKTOPS = ("trayer", "tint2")  # X desktops whose notification area embeds the icon


def scenario(editions=(16, 32), desktops=XEMBED_DESKTOPS, when_named=False, of_the_wm=False):
    """Registers a test for the editions and desktops it runs on.

    desktops: the --tray-host values it runs with (a run of the 16-bit edition
    keeps the default, trayer, and starts no notification area), or "wayland".
    A test of one desktop's looks is when_named: it runs only when --only names it.
    A test of what the window manager does (of_the_wm) runs on every X desktop
    when --only names it, whatever its notification area."""
    def register(test):
        test.editions, test.desktops, test.when_named = editions, desktops, when_named
        test.of_the_wm = of_the_wm
        SCENARIOS.append(test)
        return test
    return register


# ------------------------------------------------------------------ helpers

def client_point(app, point):
    """A point of the client area as designed, in the window at the scale shown."""
    return round(point[0] * app.scale), round(point[1] * app.scale) + app.mb


def client_click(app, point, button=1):
    app.click(*client_point(app, point), button)


def roll_by_button(app):
    client_click(app, ROLL_BUTTON)


def wait_dice_change(app, before, what):
    return wait_until(lambda: (lambda now: now if now != before else None)(app.dice()), timeout=10,
                      what=what)


def faces_of(dice, num):
    faces = [int(x) for x in dice[:num]]
    for f in faces:
        assert 1 <= f <= 10, f"a face out of 1..10: {dice}"
    assert dice[num:] == ["X"] * (10 - num), f"dice beyond a pool of {num} must read X: {dice}"
    return faces


def hold_arrow(app, arrow, setting_index, bound):
    """Holds a spin arrow down until the setting reaches its bound, then checks it stays there."""
    app.press(*client_point(app, SPIN[arrow]))
    try:
        wait_until(lambda: app.settings()[setting_index] == bound, timeout=15,
                   what=f"{arrow} held down to run the setting to {bound}")
        stays(lambda: app.settings()[setting_index] == bound, 0.6, f"the setting at its bound {bound}")
    finally:
        app.release()


def step_arrow(app, arrow, setting_index):
    before = app.settings()[setting_index]
    client_click(app, SPIN[arrow])
    wait_until(lambda: app.settings()[setting_index] != before, what=f"one step of {arrow}")
    return app.settings()[setting_index]


def status_pixels(app):
    """The status line's pixels (the 23-row panel at the bottom of the client area)."""
    top = app.mb + app_client_height(app) - 23
    return app.d.pixels(app.wid, 0, top, 225, 23)


def app_client_height(app):
    return app.geometry()[3] - app.mb


def menu_item(app, name):
    items = [a for a in app.nodes("ROLE_MENU_ITEM") if a.name == name]
    assert items, f"no menu item {name!r} among {app.names('ROLE_MENU_ITEM')}"
    return items[0]


def is_checked(acc):
    return acc.getState().contains(dk._atspi().STATE_CHECKED)


def help_topic_title(app):
    """First line of the help viewer's topic pane, as a screen reader reads it."""
    node = app.find("Help topic")
    assert node is not None, "the help viewer has no topic pane"
    text = node.queryText()
    return text.getText(0, text.characterCount).split("\n", 1)[0]


def roles(*names):
    """The accessible roles by their numbers: the names the bridge gives them change between
    releases (AT-SPI 2.56 calls a push button "button")."""
    return tuple(getattr(dk._atspi(), f"ROLE_{n}") for n in names)


def focused_names(app):
    return [a.name for a in app.nodes() if a.getState().contains(dk._atspi().STATE_FOCUSED)]


def tool_tips(app):
    return [a.name for a in app.nodes("ROLE_TOOL_TIP")]


def frame_rect(app, wid):
    x, y, w, h = app.geometry(wid)
    left, right, top, bottom = app.d.frame_extents(wid)
    return x - left, y - top, w + left + right, h + top + bottom


def assert_centred(app, wid, what):
    """Centred to the pixel, frame included: its margins to the screen's edges differ by one at most."""
    fx, fy, fw, fh = frame_rect(app, wid)
    left, right, top, bottom = fx, app.d.WIDTH - fx - fw, fy, app.d.HEIGHT - fy - fh
    assert abs(left - right) <= 1 and abs(top - bottom) <= 1, (
        f"{what} is not centred: its frame {fw}x{fh} at ({fx},{fy}) leaves {left} left, {right} right, "
        f"{top} above and {bottom} below")


def close_by_exit_button(app):
    client_click(app, SPEED["Exit"])


def close_by_file_exit(app):
    # The item is chosen once the menu shows: on a loaded machine a key typed
    # ahead of the menu has been seen to go astray.
    def exit_showing():
        item = menu_item(app, "Exit")
        return item.getState().contains(dk._atspi().STATE_SHOWING)

    for attempt in range(3):
        app.key("alt+f")
        try:
            wait_until(exit_showing, timeout=3, what="the File menu to open")
            break
        except dk.WaitTimeout:
            if attempt == 2:
                raise
            app.key("Escape", activate=False)
    app.key("x", activate=False)


def close_by_window_manager(app):
    # Alt+F4 is the window managers' Close: it sends WM_DELETE_WINDOW as the close box does.
    app.key("alt+F4")


# ------------------------------------------------------------------ tests, both editions

def window_shot(app, name):
    """The main window with its frame, as the README shows it."""
    x, y, w, h = frame_rect(app, app.wid)
    os.makedirs(app.shots_dir, exist_ok=True)
    app.d.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
               os.path.join(app.shots_dir, f"{name}.png")], timeout=20)


def icon_sizes(app, wid):
    """The sizes of a window's icon, in the order the window manager reads them."""
    xprop = app.d.run(["xprop", "-len", "100000000", "-id", str(wid), "_NET_WM_ICON"])
    return [int(n) for n in re.findall(r"Icon \((\d+) x \1\)", xprop)]


def wait_for_every_icon_size(app, wid, what):
    """Every size the program carries, 16 to 128, each once: a window shown again adds none."""
    wait_until(lambda: {16, 32, 48, 128} <= set(icon_sizes(app, wid)),
               what=f"icon sizes 16 to 128 on {what} (has {icon_sizes(app, wid)})")
    sizes = icon_sizes(app, wid)
    assert len(sizes) == len(set(sizes)), f"icon sizes of {what}: {sizes}"


@scenario(of_the_wm=True)
def test_start_window(ctx):
    app = ctx.start()
    app.wait_settled(app.wid)
    app.shot("start")
    window_shot(app, "window")
    x, y, w, h = app.geometry()
    menu_bars = [a for a in app.nodes("ROLE_MENU_BAR")]
    assert len(menu_bars) == 1, "expected one menu bar"
    bar_h = menu_bars[0].queryComponent().getExtents(dk._atspi().DESKTOP_COORDS)[3]
    assert bar_h > 10, f"menu bar of {bar_h} pixels"
    assert (w, h - bar_h) == (225, ctx.ed.client_height), (
        f"client area {w}x{h - bar_h} below a {bar_h}-pixel menu bar; designed 225x{ctx.ed.client_height}")
    assert app.windows(App.TITLE) == [app.wid], "exactly one main window titled 'Vondrel 1.5'"
    # The desktop entry names the window class; window lists pick an icon size.
    wm_class = app.d.run(["xprop", "-id", str(app.wid), "WM_CLASS"])
    assert f'"{app.program}", "{app.program}"' in wm_class, f"window class: {wm_class.strip()}"
    # The larger sizes follow the first paint.
    assert {16, 32} <= set(icon_sizes(app, app.wid)), f"window icon sizes {icon_sizes(app, app.wid)}"
    wait_for_every_icon_size(app, app.wid, "the main window")
    assert app.dice() == ["X"] * 10 and app.result() == "Vondrel" and app.settings() == (1, 2), (
        f"start state: dice {app.dice()}, result {app.result()!r}, settings {app.settings()}")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(desktops=Desktop.TRAY_HOSTS, when_named=True)
def test_window_after_ten_dice(ctx):
    """The picture for the README and the software centre: the main window after a roll of ten dice."""
    app = ctx.start()
    hold_arrow(app, "More dice", 0, 10)
    while app.settings()[1] < 6:  # a difficulty where some dice fail
        step_arrow(app, "Higher difficulty", 1)
    roll_by_button(app)
    dice = wait_dice_change(app, ["X"] * 10, "a roll of ten dice")
    assert "X" not in dice and app.result() != "Vondrel", f"after the roll: dice {dice}, result {app.result()!r}"
    w, h = app.geometry()[2:]
    app.move_mouse(w + 40, h + 40)  # off the window, so no hint shows on the picture
    app.wait_settled(app.wid)
    window_shot(app, "window")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(of_the_wm=True)
def test_windows_centred(ctx):
    """The main window when it first shows, and the About box, frame included."""
    app = ctx.start()
    assert_centred(app, app.wid, "the main window")
    client_click(app, SPEED["About"])
    box = app.wait_window(ABOUT_TITLE)
    app.wait_settled(box)
    app.shot("about")
    try:
        assert_centred(app, box, "the About box")
    finally:
        app.key("Return", wid=box)
        app.wait_no_window(ABOUT_TITLE)
        close_by_file_exit(app)
        assert app.wait_exit() == 0


def frame_told_ahead(desk):
    """Whether the window manager tells a window's frame before it maps it
    (_NET_REQUEST_FRAME_EXTENTS); KWin does not."""
    return "_NET_REQUEST_FRAME_EXTENTS" in desk.xprop_root("_NET_SUPPORTED")


def moves_once_shown(app, places, wid, what, tries=1):
    """None when the window's frame has kept one place since it was mapped, else what it did.
    A frame mapped at 1x1 before it is grown round the window (KWin's) shows nothing of it.
    tries: the places allowed, the last the one it keeps."""
    seen = [r for r in places.places(wid) if r is None or r[2:] != (1, 1)]
    spots = [r[:2] for i, r in enumerate(seen) if r is not None and (i == 0 or seen[i - 1][:2] != r[:2])]
    now = frame_rect(app, wid)
    if 1 <= len(spots) <= tries and spots[-1] == now[:2]:
        return None
    return (f"{what} moved once shown: its frame took {len(spots)} place(s), {seen} (x, y, width, height) "
            f"from its first map on, and is now at {now}")


@scenario(of_the_wm=True)
def test_windows_show_in_place(ctx):
    """The main window at start, the About box each time it opens and the help viewer show at their
    place at once, centred to the pixel: no move once the window manager has framed them."""
    places = frames.FramePlaces(ctx.desk.display)
    moved = []
    try:
        app = ctx.start()
        # Where the window manager tells no frame ahead, the main window, the first of the
        # program's windows it frames, is placed again once framed.
        moved.append(moves_once_shown(app, places, app.wid, "the main window",
                                      tries=1 if frame_told_ahead(ctx.desk) else 2))
        assert_centred(app, app.wid, "the main window")
        for name, open_box in (("About speed button", lambda: client_click(app, SPEED["About"])),
                               ("Help > About... again", lambda: app.key("alt+h", "a"))):
            open_box()
            box = app.wait_window(ABOUT_TITLE)
            app.wait_settled(box)
            app.shot(name)
            moved.append(moves_once_shown(app, places, box, f"the About box (by {name})"))
            assert_centred(app, box, f"the About box (by {name})")
            wait_for_every_icon_size(app, box, f"the About box (by {name})")
            app.key("Return", wid=box)
            app.wait_no_window(ABOUT_TITLE)
        app.key("F1")
        viewer = app.wait_window(HELP_TITLE)
        app.wait_settled(viewer)
        app.shot("help")
        moved.append(moves_once_shown(app, places, viewer, "the help viewer"))
        wait_for_every_icon_size(app, viewer, "the help viewer")
        main, help_frame = frame_rect(app, app.wid), frame_rect(app, viewer)
        if help_frame[0] not in (main[0] + main[2], main[0] - help_frame[2]):  # not beside it: centred
            assert_centred(app, viewer, "the help viewer (no room beside the main window)")
        moved = [m for m in moved if m]
        assert not moved, "; ".join(moved)
        close_by_file_exit(app)
        assert app.wait_exit() == 0
    finally:
        places.close()


@scenario()
def test_roll_one_die(ctx):
    app = ctx.start()
    roll_by_button(app)
    dice = wait_dice_change(app, ["X"] * 10, "the Roll button to roll")
    app.shot("rolled")
    (face,) = faces_of(dice, 1)
    assert app.result() == ("BOTCH !!!" if face == 1 else "1 Success"), (face, app.result())
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_every_roll_command(ctx):
    """With ten dice a new roll always shows new faces, so each way of rolling is seen to roll."""
    app = ctx.start()
    hold_arrow(app, "More dice", 0, 10)
    for _ in range(4):  # difficulty 6
        step_arrow(app, "Higher difficulty", 1)
    assert app.settings() == (10, 6)
    ways = [("Roll button", lambda: roll_by_button(app)),
            ("Roll speed button", lambda: client_click(app, SPEED["Roll"])),
            ("Commands > Roll", lambda: app.key("alt+c", "r")),
            ("Roll button by keyboard", lambda: app.key("space")),
            ("Enter on the Roll button", lambda: app.key("Return")),
            ("keypad Enter on the Roll button", lambda: app.key("KP_Enter"))]
    dice = app.dice()
    for name, roll in ways:
        roll()
        dice = wait_dice_change(app, dice, name)
        app.shot(re.sub(r"\W+", "-", name))
        faces = faces_of(dice, 10)
        assert app.result() == expected_result(faces, 6), f"{name}: {faces} at 6 gave {app.result()!r}"
    # A smaller pool keeps the old faces until the next roll, which shows X beyond it.
    for _ in range(7):
        step_arrow(app, "Fewer dice", 0)
    assert app.settings()[0] == 3 and app.dice() == dice, "changing the pool must not touch the dice"
    roll_by_button(app)
    dice = wait_dice_change(app, dice, "the roll of three dice")
    faces = faces_of(dice, 3)
    assert app.result() == expected_result(faces, 6), (faces, app.result())
    app.shot("three-dice")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_spin_arrows_held_down(ctx):
    app = ctx.start()
    cases = [("More dice", 0, 10), ("Fewer dice", 0, 1), ("Higher difficulty", 1, 10), ("Lower difficulty", 1, 2)]
    for arrow, index, bound in cases:
        hold_arrow(app, arrow, index, bound)
        app.shot(arrow.replace(" ", "-"))
        # One more click at the bound changes nothing.
        client_click(app, SPIN[arrow])
        stays(lambda: app.settings()[index] == bound, 0.3, f"{arrow} at the bound")
    assert app.settings() == (1, 2)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def menu_hint_cases(ed):
    commands = [("Down", "Turn hints off")] + ([("Down", "Hide the dice")] if ed.bits == 16 else [])
    return [
        ("alt+f", [("", "Exit this application")]),
        ("alt+c", [("", "Roll the dice")] + commands),
        ("alt+h", [("", "Display the help contents screen"), ("Down", "Search help file for a topic"),
                   ("Down", "Help on using the help system"), ("Down", "Information about this program")]),
    ]


@scenario()
def test_menu_hints_in_status_line(ctx):
    app = ctx.start()
    blank = status_pixels(app)
    assert app.status_line() == "", f"status line at start: {app.status_line()!r}"
    for opener, steps in menu_hint_cases(ctx.ed):
        app.key(opener)
        for key, hint in steps:
            if key:
                app.d.xdotool("key", key)
            wait_until(lambda: app.status_line() == hint, what=f"{opener}/{key or 'first item'}: status {hint!r}")
            wait_until(lambda: status_pixels(app) != blank, what=f"the hint {hint!r} drawn in the status line")
            app.shot(f"{opener}-{hint.replace(' ', '-')}")
        app.d.xdotool("key", "Escape", "Escape")
        wait_until(lambda: app.status_line() == "", what="the status line to clear when the menu closes")
        wait_until(lambda: status_pixels(app) == blank, what="the status line drawn blank again")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def glide(app, x, y, until, what, step=4, settle=10):
    """Moves the pointer to x, y as a hand moves it: a few pixels at a time, and the last
    stretch along the row a pixel at a time, as it settles on an item; then, until `until`
    holds, it rests there, stirring a pixel to and fro. A menu that the keyboard opened takes
    the pointer only once it has seen it move about over the menu: Qt 6.8 lets a jump of the
    pointer onto an item, or the first few moves it sees inside it, pass unseen (Qt 6.4 took
    them), and the moves of one burst can reach it as a single one."""
    where = dict(kv.split("=") for kv in app.d.xdotool("getmouselocation", "--shell").split())
    x0, y0 = int(where["X"]), int(where["Y"])
    xs = x + settle  # where the slow stretch begins
    n = max(1, (abs(xs - x0) + abs(y - y0)) // step)
    points = [(x0 + (xs - x0) * i // n, y0 + (y - y0) * i // n) for i in range(1, n + 1)]
    points += [(xs - i, y) for i in range(1, settle + 1)]
    app.d.xdotool(*[v for px, py in points for v in ("mousemove", px, py)])
    stirs = [0]

    def settled():
        if until():
            return True
        stirs[0] += 1
        app.d.xdotool("mousemove", x + stirs[0] % 2, y)
        return False

    wait_until(settled, what=what)


def centre_on_screen(acc):
    x, y, w, h = acc.queryComponent().getExtents(dk._atspi().DESKTOP_COORDS)
    return x + w // 2, y + h // 2


@scenario()
def test_menu_hint_clears_off_the_items(ctx):
    """The status line is blank whenever no item with a hint is highlighted: the pointer
    off the items, or on a menu title."""
    app = ctx.start()
    app.key("alt+c")
    wait_until(lambda: app.status_line() == "Roll the dice", what="Commands > Roll highlighted")
    steps = [("onto Hints", lambda: centre_on_screen(menu_item(app, "Hints")), "Turn hints off"),
             ("off the menu, onto the dice", lambda: app.d.geometry(app.wid)[:2], ""),
             ("onto Roll", lambda: centre_on_screen(menu_item(app, "Roll")), "Roll the dice"),
             ("onto the Help title", lambda: centre_on_screen(
                 [a for a in app.nodes() if a.name == "Help" and a.getRoleName() in ("menu", "menu item")][0]), "")]
    for what, where, hint in steps:
        x, y = where()
        if what.startswith("off"):
            x, y = x + 100, y + app.mb + 60
        glide(app, x, y, lambda: app.status_line() == hint,
              f"the pointer {what}: status {hint!r}, not {app.status_line()!r}")
        stays(lambda: app.status_line() == hint, 0.3, f"the status line {hint!r}")
        app.shot(what.replace(" ", "-").replace(",", ""))
    app.d.xdotool("key", "Escape", "Escape")
    wait_until(lambda: app.status_line() == "", what="the menu to close")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_screen_reader_hears_the_status_line(ctx):
    """The status line is a status bar whose name is its text, and a new hint reaches
    a screen reader as a change of that name."""
    app = ctx.start()
    bars = app.nodes("ROLE_STATUS_BAR")
    assert len(bars) == 1, f"one status bar, not {len(bars)} (roles: {sorted(set(a.getRoleName() for a in app.nodes()))})"
    changes = app.listen("object:property-change:accessible-name")
    def heard():
        app.pump_events(0.1)
        return [d for role, _, d in changes if role == "status bar"]

    app.pump_events(0.3)  # the listener in place before the first key
    for attempt in range(3):  # a key sent while the bus settles the new listener can go astray
        app.key("alt+f")
        try:
            wait_until(lambda: app.status_line() == "Exit this application", timeout=3,
                       what="File > Exit's hint as the status bar's name")
            break
        except dk.WaitTimeout:
            if attempt == 2:
                raise
            app.d.xdotool("key", "Escape", "Escape")
    wait_until(lambda: "Exit this application" in heard(), what=f"a name change to the hint (heard {heard()})")
    app.d.xdotool("key", "Escape", "Escape")
    wait_until(lambda: app.status_line() == "", what="the status bar's name blank again")
    wait_until(lambda: heard()[-1:] == [""], what=f"a name change back to blank (heard {heard()})")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_screen_reader_reads_in_order_and_hears_each_result(ctx):
    """The window is a frame whose controls come in the order a sighted reader meets
    them, and each roll's result reaches a screen reader once, as new text."""
    app = ctx.start()
    frames = app.nodes("ROLE_FRAME")
    assert [f.name for f in frames] == [App.TITLE], (
        f"the main window as a frame named {App.TITLE!r}: frames {[f.name for f in frames]}, "
        f"top level {[(a.getRoleName(), a.name) for a in app.nodes()[1:2]]}")
    wanted = roles("PUSH_BUTTON", "LABEL", "STATUS_BAR")
    order = [a for a in app.nodes() if a.getRole() in wanted
             and not any(p.getRole() in roles("MENU_BAR") for p in ancestors(a))]
    names = [a.name if a.getRole() not in roles("STATUS_BAR") else "<status line>" for a in order]
    # The speed bar first, its buttons as they lie from left to right.
    speed = names[:4]
    lefts = [order[i].queryComponent().getExtents(dk._atspi().DESKTOP_COORDS)[0] for i in range(4)]
    assert speed == ["Exit", "Roll", "Help Contents", "About"] and lefts == sorted(lefts), (
        f"the speed bar reads {speed} at {lefts}")
    rest = names[4:]
    expected = ([f"Die {i}: X" for i in range(1, 11)] + ["Result: Vondrel", "Roll"]
                + ["More dice", "Fewer dice", "Number of dice: 1", "Higher difficulty", "Lower difficulty",
                   "Difficulty: 2", "<status line>"])
    assert rest == expected, f"reading order {rest}"

    heard = app.listen("object:text-changed:insert")
    app.pump_events(0.3)
    step_arrow(app, "More dice", 0)  # two dice: a new result may repeat the last
    results = []
    for roll in range(1, 6):
        roll_by_button(app)
        wait_until(lambda: (app.pump_events(0.1), len([h for h in heard if h[0] == "label"]))[1] >= roll,
                   what=f"roll {roll}'s result to be heard (heard {heard})")
        results.append(app.result())
    app.pump_events(0.5)
    told = [data for role, _, data in heard if role == "label"]
    assert told == results, f"results heard {told}, shown {results}: each once, as it comes"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def ancestors(acc):
    out = []
    p = acc.parent
    while p is not None and p.getRoleName() != "application":
        out.append(p)
        p = p.parent
    return out


@scenario()
def test_hints_command(ctx):
    app = ctx.start()

    def hover_exit_button():
        app.move_mouse(200, app.mb + 100)  # away first, so the tip can come anew
        wait_until(lambda: not tool_tips(app), what="no tool tip away from the buttons")
        x, y = SPEED["Exit"]
        app.move_mouse(x, y + app.mb)

    hover_exit_button()
    wait_until(lambda: tool_tips(app) == ["Exit"], what="the tool tip 'Exit' over the Exit speed button")
    assert app.status_line() == "", "a control's hint never reaches the status line"
    app.shot("tip-on")
    for use, (checked, hint) in enumerate([(False, "Turn hints on"), (True, "Turn hints off")], 1):
        app.key("alt+c", "t")
        wait_until(lambda: is_checked(menu_item(app, "Hints")) == checked, what=f"Hints checked={checked}")
        app.key("alt+c", "Down")
        wait_until(lambda: app.status_line() == hint, what=f"after {use} use(s), the Hints item's hint {hint!r}")
        app.shot(f"hints-{use}")
        app.d.xdotool("key", "Escape", "Escape")
        wait_until(lambda: app.status_line() == "", what="the menu to close")
        hover_exit_button()
        if checked:
            wait_until(lambda: tool_tips(app) == ["Exit"], what="tool tips back on")
        else:
            stays(lambda: not tool_tips(app), 1.5, "no tool tip while hints are off")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_help_contents_and_f1(ctx):
    contents_topic = "Vondrel Help Contents"
    cases = [("Help > Contents", lambda app: app.key("alt+h", "c"), contents_topic),
             ("Help Contents speed button", lambda app: client_click(app, SPEED["Help Contents"]), contents_topic),
             ("F1 on the Roll button", lambda app: app.key("F1"), "The Vondrel window")]
    for name, open_help, topic in cases:
        app = ctx.start()
        focused = focused_names(app)
        assert focused == ["Roll"], f"the Roll button has the focus at start, not {focused}"
        open_help(app)
        viewer = app.wait_window(HELP_TITLE)
        app.wait_settled(viewer)
        wait_until(lambda: help_topic_title(app) == topic, what=f"{name}: the topic {topic!r}")
        app.shot(re.sub(r"\W+", "-", name))
        # Leaving the program takes its help window with it.
        close_by_file_exit(app)
        assert app.wait_exit() == 0, name
        assert not app.windows(HELP_TITLE), f"{name}: the help viewer outlived the program"


@scenario()
def test_f1_on_a_menu_item(ctx):
    """F1 on a highlighted item closes the menu first; the help viewer comes to the front
    with the keyboard focus."""
    app = ctx.start()
    for opener in ["alt+c", "menu"]:
        if opener == "menu":
            app.key("Menu")  # the keyboard's context-menu key opens the pop-up menu in the 32-bit edition
            if ctx.ed.bits == 16:
                app.d.xdotool("key", "Escape")
                continue
        else:
            app.key(opener)
        mine = lambda: set(app.visible_windows())
        wait_until(lambda: len(mine()) >= 2, what=f"the menu ({opener}) to open")
        if opener == "menu":  # it opens on its first item, Roll
            wait_until(lambda: app.status_line() == "Roll the dice", what="the pop-up's first item highlighted")
        app.d.xdotool("key", "F1")
        viewer = app.wait_window(HELP_TITLE)
        wait_until(lambda: mine() == {app.wid, viewer}, what=f"only the main window and the help viewer ({opener})")
        for what, query in [("active", "getactivewindow"), ("focused", "getwindowfocus")]:
            wait_until(lambda: app.d.xdotool(query, check=False).strip() == str(viewer),
                       what=f"the help viewer to be the {what} window ({opener})")
        app.shot(f"f1-{opener}")
        app.key("alt+F4", wid=viewer)
        app.wait_no_window(HELP_TITLE)
        app.activate()
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_about_box(ctx):
    app = ctx.start()
    roll_by_button(app)
    wait_dice_change(app, ["X"] * 10, "a roll before the About box")
    before = (app.dice(), app.result(), app.settings(), app.geometry())
    opens = [("About speed button", lambda: client_click(app, SPEED["About"])),
             ("Help > About...", lambda: app.key("alt+h", "a"))]
    def click_ok(box):
        # The box scales with its own font, which may grow otherwise than the main window's.
        w, h = app.geometry(box)[2:]
        app.click(round((111 + 38) * w / 298), round((234 + 13) * h / 265), wid=box)

    closes = [("OK button", click_ok),
              ("Enter on OK", lambda box: app.key("Return", wid=box)),
              ("close box", lambda box: app.key("alt+F4", wid=box))]
    for open_name, open_box in opens:
        for close_name, close_box in closes:
            open_box()
            box = app.wait_window(ABOUT_TITLE)
            app.wait_settled(box)
            x, y, w, h = app.geometry(box)
            if app.scale == 1:
                assert (w, h) == (298, 265), f"About box inside {w}x{h}, designed 298x265"
            else:  # grown with its font, in proportion
                assert w > 298 and h > 265 and abs(w / h - 298 / 265) < 0.02, (
                    f"About box inside {w}x{h}, designed 298x265, on a desktop of larger fonts")
            ok = app.find("OK", "ROLE_PUSH_BUTTON")
            assert ok is not None and ok.getState().contains(dk._atspi().STATE_FOCUSED), "OK has the focus"
            app.shot(f"{open_name}-{close_name}".replace(" ", "-"))
            close_box(box)
            app.wait_no_window(ABOUT_TITLE)
            assert app.running(), f"closing the About box by {close_name} ended the program"
            after = (app.dice(), app.result(), app.settings(), app.geometry())
            assert after == before, f"the About box changed the main window: {before} -> {after}"
            wait_until(lambda: focused_names(app) == ["Roll"],
                       what=f"the focus back on the Roll button after {close_name} (now on {focused_names(app)})")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_about_box_asks_for_no_minimize_or_maximize(ctx):
    """A fixed dialog: the window type and the Motif hints say so to any window manager."""
    app = ctx.start()
    client_click(app, SPEED["About"])
    box = app.wait_window(ABOUT_TITLE)
    app.wait_settled(box)
    types = app.d.run(["xprop", "-id", str(box), "_NET_WM_WINDOW_TYPE"])
    assert re.search(r"=\s*_NET_WM_WINDOW_TYPE_DIALOG\b", types), f"window type: {types.strip()}"
    motif = app.d.run(["xprop", "-id", str(box), "_MOTIF_WM_HINTS"])
    fields = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", motif)]
    assert len(fields) >= 3 and fields[0] & 1 and fields[0] & 2, f"Motif hints: {motif.strip()}"
    functions, decorations = fields[1], fields[2]
    assert not functions & (8 | 16) and not decorations & (0x20 | 0x40), (
        f"the About box asks for minimize or maximize: {motif.strip()}")
    actions = app.d.run(["xprop", "-id", str(box), "_NET_WM_ALLOWED_ACTIONS"])
    assert "MAXIMIZE" not in actions, f"the window manager offers to maximize the About box: {actions.strip()}"
    app.key("Return", wid=box)
    app.wait_no_window(ABOUT_TITLE)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_minimize_with_the_about_box_open(ctx):
    """Minimizing either window takes the About box along; both come back together,
    and in the 32-bit edition the tray icon and its menu answer all the while."""
    tray = ctx.ed.bits == 32
    app = ctx.start(tray=tray)
    client_click(app, SPEED["About"])
    box = app.wait_window(ABOUT_TITLE)
    app.wait_settled(box)
    gone = lambda: not app.d.is_viewable(app.wid) and not app.d.is_viewable(box)
    back = lambda: app.d.is_viewable(app.wid) and app.d.is_viewable(box)
    ways_back = [("a left click on the tray icon", lambda icon: click_tray_icon(app, icon, 1))]
    if tray:
        ways_back.append(("the tray menu's Restore",
                          lambda icon: (open_tray_menu(app, icon), app.d.xdotool("key", "Down", "Down", "Return"))))
    for who, wid in [("the main window", app.wid), ("the About box", box)]:
        for way, bring_back in ways_back:
            app.d.xdotool("windowminimize", wid)
            wait_until(gone, what=f"minimizing {who} to take both windows off the screen")
            app.shot(f"minimized-{who.replace(' ', '-')}")
            if tray:
                icon = wait_until(lambda: app.d.tray_icons(), what="the icon in the notification area")[0]
                bring_back(icon)
            else:
                app.d.xdotool("windowactivate", app.wid, check=False)
            wait_until(back, what=f"both windows back by {way if tray else 'activating the window'} after minimizing {who}")
            app.wait_settled(box)
            app.shot(f"back-{who.replace(' ', '-')}")
            # The toolkit still counts the box as the window with the focus while it is away:
            # the focus must reach OK as the box comes back all the same (the window manager
            # activates the box once it has mapped it again: metacity a moment later).
            wait_until(lambda: focused_names(app) == ["OK"],
                       what=f"OK to have the focus again, back by {way if tray else 'activating the window'} after minimizing {who}")
            if tray:
                wait_until(lambda: not app.d.tray_icons(), what="the icon to leave the notification area")
            if not tray:
                break
    app.key("Return", wid=box)
    app.wait_no_window(ABOUT_TITLE)
    assert app.d.is_viewable(app.wid)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def toggle_maximized_by_title_bar(app):
    """Double-clicks the title bar, as the window managers maximize and restore a window."""
    x, y, w, h = app.geometry()
    _, _, top, _ = app.d.frame_extents(app.wid)
    app.d.xdotool("mousemove", x + w // 2, y - top // 2)
    time.sleep(0.2)
    app.d.xdotool("click", "--repeat", "2", "--delay", "80", "1")


def kwin_major(app):
    """The major version of the desktop's KWin."""
    m = re.search(r"(\d+)\.\d+", app.d.run(["kwin_x11", "--version"]))
    return int(m.group(1)) if m else 0


def drag_bottom_right_corner(app, dx, dy):
    x, y, w, h = app.geometry()
    _, right, _, bottom = app.d.frame_extents(app.wid)
    app.d.xdotool("mousemove", x + w + right - 1, y + h + bottom - 1)
    time.sleep(0.2)
    app.d.xdotool("mousedown", "1")
    try:
        time.sleep(0.2)
        app.d.xdotool("mousemove", x + w + dx, y + h + dy)
        time.sleep(0.3)
    finally:
        app.release()


TEAL = (0, 128, 128)


@scenario(of_the_wm=True)
def test_maximize(ctx):
    """Maximizing fills the screen: the speed bar runs along the top, the status line along
    the bottom, every other control stays at its designed place; restoring brings the designed
    window back where it was. The edges cannot be dragged."""
    app = ctx.start()
    designed = app.geometry()
    drag_bottom_right_corner(app, 150, 120)
    if app.d.wm == "kwin" and kwin_major(app) >= 6:
        # KWin 6 keeps the size the user dragged a window to and takes none that a Qt 6.8
        # program asks for after it, a plain Qt window alike; it does take one another
        # client asks for. What the program can do it does: it still states its designed
        # size as the least one. The window is then put back as a user's tool would.
        hints = app.d.run(["xprop", "-id", str(app.wid), "WM_NORMAL_HINTS"])
        assert f"minimum size: {designed[2]} by {designed[3]}" in hints, f"the designed size stated: {hints}"
        app.d.xdotool("windowsize", app.wid, designed[2], designed[3])
    wait_until(lambda: app.geometry() == designed,
               what=f"the window to keep its designed size after a drag ({designed}, now {app.geometry()})")
    stays(lambda: app.geometry() == designed, 0.5, "the designed size")
    toggle_maximized_by_title_bar(app)
    left, right, top, bottom = app.d.frame_extents(app.wid)
    # The screen less what panels keep for themselves (the tray's, in the 32-bit runs).
    work = work_area(app)
    full = (work[2] - left - right, work[3] - top - bottom)
    wait_until(lambda: app.geometry()[2:] == full, what=f"the maximized window to fill the screen ({full})")
    app.wait_settled(app.wid)
    app.shot("maximized")
    w, h = full
    row = lambda y: app.d.pixels(app.wid, 0, y, w, 1)[0]
    # The speed bar and status line wear the desktop's button face.
    bar = row(app.mb + SPEED_BAR_HEIGHT // 2)[300:-2]
    face = bar[0]
    assert face != TEAL and set(bar) == {face}, "the speed bar runs the whole width"
    # (Its left half: in the 32-bit runs the tray lies over the bottom right corner.)
    status = row(h - 8)[:w // 2]
    assert status.count(face) > len(status) * 0.9, "the status line runs along the bottom"
    assert set(row(h - 40)[300:]) == {TEAL}, "the form's colour fills the rest"
    assert app.d.pixels(app.wid, ROLL_BUTTON[0], ROLL_BUTTON[1] + app.mb, 1, 1)[0][0] != TEAL, "Roll at its place"
    before = app.dice()
    roll_by_button(app)
    wait_dice_change(app, before, "the Roll button at its designed place to roll")
    toggle_maximized_by_title_bar(app)  # (folding a maximized window: test_fold_a_maximized_window)
    wait_until(lambda: app.geometry() == designed, what="restoring to the designed window where it was")
    app.wait_settled(app.wid)
    app.shot("restored")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def work_area(app):
    """The screen less what panels keep: x, y, width, height (the whole screen where the
    window manager publishes no work area, as KWin)."""
    found = re.findall(r"\d+", app.d.xprop_root("_NET_WORKAREA").partition("=")[2])[:4]
    return [int(v) for v in found] if found else [0, 0, app.d.WIDTH, app.d.HEIGHT]


def assert_within_work_area(app, wid, what):
    fx, fy, fw, fh = frame_rect(app, wid)
    ax, ay, aw, ah = work_area(app)
    assert ax <= fx and ay <= fy and fx + fw <= ax + aw and fy + fh <= ay + ah, (
        f"{what}: its frame {fw}x{fh} at ({fx},{fy}) leaves the available area {aw}x{ah} at ({ax},{ay})")


@scenario()
def test_windows_fit_the_screen(ctx):
    """Every window of the program lies wholly within the screen's available area."""
    app = ctx.start()
    assert_within_work_area(app, app.wid, "the main window")
    app.key("F1")
    viewer = app.wait_window(HELP_TITLE)
    app.wait_settled(viewer)
    app.shot("help")
    assert_within_work_area(app, viewer, "the help viewer")
    app.key("alt+h", "a")  # the viewer may lie over the main window on a small screen
    box = app.wait_window(ABOUT_TITLE)
    app.wait_settled(box)
    app.shot("about")
    assert_within_work_area(app, box, "the About box")
    app.key("Return", wid=box)
    app.wait_no_window(ABOUT_TITLE)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(of_the_wm=True)
def test_every_way_of_closing(ctx):
    ways = [("Exit speed button", close_by_exit_button), ("File > Exit", close_by_file_exit),
            ("close box (Alt+F4)", close_by_window_manager)]
    for name, close in ways:
        app = ctx.start()
        close(app)
        assert app.wait_exit() == 0, f"{name}: exit code {app.proc.returncode}"
        assert not app.windows(App.TITLE, visible=False), f"{name}: a window was left behind"


@scenario()
def test_signals_end_the_program_as_file_exit_does(ctx):
    """SIGTERM, SIGINT and SIGHUP end the program with 0 whatever is open: the
    help viewer, the About box, or (32-bit) the tray menu with the window in the tray."""
    import signal as sig

    def help_open(app):
        app.key("F1")
        app.wait_window(HELP_TITLE)

    def about_open(app):
        client_click(app, SPEED["About"])
        app.wait_window(ABOUT_TITLE)

    def tray_menu_open(app):
        open_tray_menu(app, minimize_to_tray(app)[0])

    scenes = [("the help viewer", help_open), ("the About box", about_open)]
    if ctx.ed.bits == 32:
        scenes.append(("the tray menu", tray_menu_open))
    for signum in (sig.SIGTERM, sig.SIGINT, sig.SIGHUP):
        for scene, open_it in scenes:
            what = f"{sig.Signals(signum).name} with {scene} open"
            app = ctx.start(tray=True if ctx.ed.bits == 32 else None)
            open_it(app)
            app.proc.send_signal(signum)
            assert app.wait_exit() == 0, f"{what}: exit code {app.proc.returncode}"
            if ctx.ed.bits == 32:
                wait_until(lambda: not app.d.tray_icons(), what=f"{what}: the tray icon to go")


@scenario(editions=(16,), of_the_wm=True)
def test_settings_survive_minimize(ctx):
    app = ctx.start(tray=False)
    for _ in range(3):
        step_arrow(app, "More dice", 0)
    for _ in range(5):
        step_arrow(app, "Higher difficulty", 1)
    assert app.settings() == (4, 7)
    app.d.xdotool("windowminimize", "--sync", app.wid)
    wait_until(lambda: not app.d.is_viewable(app.wid), what="the window to leave the screen")
    # Iconified, it goes by its caption, in what task bars read of old and of new.
    names = app.d.run(["xprop", "-id", str(app.wid), "WM_ICON_NAME", "_NET_WM_ICON_NAME"])
    assert re.findall(r'= "(.*)"', names) == [App.TITLE] * 2, f"the iconified window's names: {names.strip()}"
    app.d.xdotool("windowactivate", "--sync", app.wid, check=False)
    wait_until(lambda: app.d.is_viewable(app.wid), what="the window back after windowactivate")
    app.wait_settled(app.wid)
    assert app.settings() == (4, 7), f"settings after a minimize: {app.settings()}"
    roll_by_button(app)
    faces = faces_of(wait_dice_change(app, ["X"] * 10, "a roll after restoring"), 4)
    assert app.result() == expected_result(faces, 7)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


# ------------------------------------------------------------------ 16-bit edition

def speed_bar_height(app):
    return round(SPEED_BAR_HEIGHT * app.scale)


def speed_bar_pixels(app):
    return app.d.pixels(app.wid, 0, app.mb, app.geometry()[2], speed_bar_height(app))


@scenario(editions=(16,), of_the_wm=True)
def test_hide_and_show(ctx):
    app = ctx.start()
    full_h = app.geometry()[3]
    hold_arrow(app, "More dice", 0, 10)  # ten dice: every roll shows new faces
    roll_by_button(app)
    dice = wait_dice_change(app, ["X"] * 10, "a roll before folding")
    result = app.result()
    bar_unfolded = speed_bar_pixels(app)
    unfold_ways = [("Commands > Show", lambda: app.key("alt+c", "s")),
                   ("Roll speed button", lambda: client_click(app, SPEED["Roll"]))]
    for name, unfold in unfold_ways:
        app.key("alt+c", "h")
        # (Within a pixel: a scaled height rounds.)
        wait_until(lambda: abs(app.geometry()[3] - app.mb - speed_bar_height(app)) <= 1,
                   what=f"the window folded to the menu bar and {speed_bar_height(app)} rows")
        app.wait_settled(app.wid)
        app.shot(f"folded-before-{name.replace(' ', '-')}", wid=app.wid)
        # The whole speed bar, its four buttons and the bottom edge of its bevel, is on screen unchanged.
        # (At a fractional scale the window may end half a row short of the bar's last row.)
        rows = min(speed_bar_height(app), app.geometry()[3] - app.mb)
        assert rows >= speed_bar_height(app) - 1 and speed_bar_pixels(app)[:rows] == bar_unfolded[:rows], (
            "the folded window cuts or covers the speed bar")
        assert menu_item(app, "Show") is not None
        app.key("alt+c", "Down", "Down")
        wait_until(lambda: app.status_line() == "Show the Dice", what="the Show item's hint")
        app.d.xdotool("key", "Escape", "Escape")
        unfold()
        wait_until(lambda: abs(app.geometry()[3] - full_h) <= (app.scale != 1), what=f"{name} to unfold the window")
        app.wait_settled(app.wid)
        app.shot(f"unfolded-by-{name.replace(' ', '-')}", wid=app.wid)
        assert menu_item(app, "Hide") is not None
        if name.startswith("Commands"):
            assert (app.dice(), app.result()) == (dice, result), "folding must keep the last roll"
        else:
            dice = wait_dice_change(app, dice, "the Roll speed button to roll as it unfolds")
            assert app.result() == expected_result(faces_of(dice, 10), 2)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def maximized(app):
    state = app.d.run(["xprop", "-id", str(app.wid), "_NET_WM_STATE"], check=False)
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


@scenario(editions=(16,))
def test_maximize_a_folded_window(ctx):
    """Maximizing a folded window shows the whole window, maximized, with both items still
    reading Show. Restored from there it folds to the speed bar again; Show (or Roll) instead
    keeps it maximized, the items read Hide, and restoring then gives the designed window
    where it was: as the help's "Hiding and showing the dice" says."""
    app = ctx.start()
    designed = app.geometry()
    near = lambda a, b: abs(a - b) <= (app.scale != 1)
    is_strip = lambda g: (g[0], g[1], g[2]) == designed[:3] and near(g[3], app.mb + speed_bar_height(app))
    for unfold in (None, lambda: app.key("alt+c", "s"), lambda: client_click(app, SPEED["Roll"])):
        app.key("alt+c", "h")
        wait_until(lambda: is_strip(app.geometry()), what="the window folded to the speed bar")
        app.wait_settled(app.wid)
        toggle_maximized_by_title_bar(app)
        full = wait_until(lambda: maximized(app) and (lambda g: g if g[3] > designed[3] else None)(app.geometry()),
                          what="the folded window to maximize, whole")
        app.wait_settled(app.wid)
        assert menu_item(app, "Show") is not None, "the items read Show while the folded window is maximized"
        if unfold is None:
            toggle_maximized_by_title_bar(app)
            wait_until(lambda: not maximized(app) and is_strip(app.geometry()),
                       what="restoring the maximized folded window to fold it again")
            app.wait_settled(app.wid)
            app.key("alt+c", "s")
            wait_until(lambda: app.geometry() == designed, what="Show to unfold the strip")
            app.wait_settled(app.wid)
            continue
        unfold()
        wait_until(lambda: menu_item(app, "Hide") is not None, what="the items to read Hide again")
        stays(lambda: maximized(app) and app.geometry() == full, 0.5, "the maximized window")
        toggle_maximized_by_title_bar(app)
        back = lambda: all(near(a, b) for a, b in zip(app.geometry(), designed))
        wait_until(lambda: not maximized(app) and back(), what=f"restoring to the designed window {designed}")
        app.wait_settled(app.wid)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(16,), of_the_wm=True)
def test_fold_a_maximized_window(ctx):
    """Folded while maximized, the window keeps its left edge, top edge and width: the speed
    bar runs along the top of the screen. Show and Roll unfold it to the maximized window;
    restoring then gives the designed window where it was. The folded strip maximized from
    its title bar fills the screen, Show keeps it so, and restoring gives the designed
    window where it was. The settings and the last roll stay throughout."""
    app = ctx.start()
    hold_arrow(app, "More dice", 0, 10)  # ten dice: every roll shows new faces
    roll_by_button(app)
    dice = wait_dice_change(app, ["X"] * 10, "a roll before maximizing")
    designed = app.geometry()
    # (Within a pixel where Qt scales the window: its places and sizes round.)
    near = lambda a, b: abs(a - b) <= (app.scale != 1)
    ways = [("Commands > Show", lambda: app.key("alt+c", "s")),
            ("Roll speed button", lambda: client_click(app, SPEED["Roll"])),
            ("the strip maximized, then Show", lambda: (toggle_maximized_by_title_bar(app), app.key("alt+c", "s")))]
    for name, unfold in ways:
        toggle_maximized_by_title_bar(app)
        full = wait_until(lambda: maximized(app) and (lambda g: g if g[2] > designed[2] else None)(app.geometry()),
                          what=f"the window to maximize ({name})")
        app.wait_settled(app.wid)
        # A window manager that keeps a normal window's title bar on the screen (xfwm4) may
        # push the strip down by what its frame grows above it on leaving the maximized state.
        maximized_top = app.d.frame_extents(app.wid)[2]
        app.key("alt+c", "h")
        pushed = lambda: max(0, (app.d.frame_extents(app.wid) or (0, 0, 0, 0))[2] - maximized_top)
        # KWin 6 gives a normal window a border at each side (a pixel; KWin 5 none), which the
        # strip's frame then puts off the screen: KWin 6 moves a window that was inside the
        # screen back in, by the left border, or leaves it where asked, as the request meets
        # it still maximized or not. The strip keeps the width; its left edge is the screen's
        # or that border in.
        nudged = lambda: (app.d.frame_extents(app.wid) or (0, 0, 0, 0))[0] if app.d.wm == "kwin" else 0
        is_strip = lambda g: full[0] <= g[0] <= full[0] + nudged() and g[2] == full[2] and (
            full[1] - 1 <= g[1] <= full[1] + pushed() + 1) and near(g[3], app.mb + speed_bar_height(app))
        try:
            wait_until(lambda: is_strip(app.geometry()), what=f"folded to a strip along the top of {full} ({name})")
        except dk.WaitTimeout as e:
            raise dk.WaitTimeout(f"{e}: at {app.geometry()}, maximized {maximized(app)}, "
                                 f"frame {app.d.frame_extents(app.wid)}, Show {menu_item(app, 'Show') is not None}") from None
        app.wait_settled(app.wid)
        assert is_strip(app.geometry()) and not maximized(app), f"the strip did not keep its place ({name})"
        app.shot(f"folded-maximized-{name}")
        # Right of the speed buttons, up to the bevel at the right edge.
        bar = app.d.pixels(app.wid, 0, app.mb + speed_bar_height(app) // 2, full[2], 1)[0]
        bar = bar[round(230 * app.scale):-round(4 * app.scale)]
        assert TEAL not in bar and len(set(bar)) == 1, f"the speed bar does not run the whole width ({name})"
        assert menu_item(app, "Show") is not None
        unfold()
        wait_until(lambda: maximized(app) and app.geometry() == full, what=f"{name} to unfold to the maximized window")
        app.wait_settled(app.wid)
        if name.startswith("Roll"):
            dice = wait_dice_change(app, dice, "the Roll speed button to roll as it unfolds")
        assert app.dice() == dice and app.settings() == (10, 2), f"the roll or the settings lost ({name})"
        assert menu_item(app, "Hide") is not None
        toggle_maximized_by_title_bar(app)
        back = lambda: all(near(a, b) for a, b in zip(app.geometry(), designed))
        wait_until(back, what=f"restoring to the designed window {designed} where it was ({name})")
        app.wait_settled(app.wid)
        assert back() and not maximized(app), f"restored to {app.geometry()}, not to {designed} ({name})"
    app.shot("restored")
    # Moved by the user after that, the window folds where it now is.
    moved = (designed[0] - 100, designed[1] - 50)
    app.d.xdotool("windowmove", "--sync", app.wid, *moved)
    wait_until(lambda: all(near(a, b) for a, b in zip(app.geometry(), moved)), what=f"the window moved to {moved}")
    app.wait_settled(app.wid)
    app.key("alt+c", "h")
    folded = lambda: all(near(a, b) for a, b in zip(app.geometry(), (*moved, designed[2], app.mb + speed_bar_height(app))))
    wait_until(folded, what=f"the moved window to fold where it is, {moved}")
    app.wait_settled(app.wid)
    assert folded(), f"the moved window folded at {app.geometry()}, not at {moved}"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


# ------------------------------------------------------------------ 32-bit edition

def minimize_to_tray(app):
    app.d.xdotool("windowminimize", app.wid)
    wait_until(lambda: not app.d.is_viewable(app.wid), what="the window to leave the screen")
    icons = wait_until(lambda: app.d.tray_icons(), what="an icon in the notification area")
    stays_in_tray(app, lambda: app.d.tray_icons() == icons)
    return icons


def stays_in_tray(app, docked):
    """The window stays off the screen, docked, until the user restores it: what a window
    manager does with a withdrawn window (xfwm4 and metacity drop its states) is not that."""
    app.sync()
    stays(lambda: not app.d.is_viewable(app.wid) and docked(), 0.5, "the window in the notification area")


def click_tray_icon(app, icon, button):
    app.d.xdotool("mousemove", "--window", icon, 8, 8, "click", button)


def open_tray_menu(app, icon):
    """Right-clicks the tray icon; returns the menu's window, which opens at the cursor.

    The menu belongs to no window of the program, so it is found as the
    program's new top-level window rather than in the accessible tree."""
    shown = set(app.visible_windows())

    def new_window():
        return [w for w in app.visible_windows() if w not in shown]

    menu = click_until(lambda: click_tray_icon(app, icon, 3), new_window, "the tray menu to open")[0]
    mx, my, mw, mh = app.geometry(menu)
    ix, iy, iw, ih = app.geometry(icon)
    assert mx <= ix + 8 <= mx + mw + 2 and my - 2 <= iy + 8 <= my + mh + 2, (
        f"the tray menu at {mx},{my} {mw}x{mh} did not open at the cursor over the icon at {ix},{iy}")
    return menu


def click_until(click, done, what):
    """Clicks, and waits for done() to be true; its value.

    An icon docked a moment ago may not take a click yet on a loaded machine:
    a click that brought nothing in a few seconds is made again, twice at most."""
    for attempt in range(3):
        click()
        try:
            return wait_until(done, timeout=4 if attempt < 2 else 10, what=what)
        except dk.WaitTimeout:
            if attempt == 2:
                raise


def restored(app):
    return app.d.is_viewable(app.wid) and not app.d.tray_icons()


@scenario(editions=(32,))
def test_tray_left_click_restores(ctx):
    app = ctx.start(tray=True)
    step_arrow(app, "More dice", 0)
    icons = minimize_to_tray(app)
    assert len(icons) == 1, f"one tray icon, not {len(icons)}"
    app.shot("in-tray")
    click_tray_icon(app, icons[0], 1)
    wait_until(lambda: app.d.is_viewable(app.wid), what="a left click on the icon to restore the window")
    wait_until(lambda: not app.d.tray_icons(), what="the icon to leave the notification area")
    app.wait_settled(app.wid)
    app.shot("restored")
    assert app.settings() == (2, 2), "settings survive the trip to the tray"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,))
def test_tray_icon_acts_on_release(ctx):
    """Like a click anywhere else, a click on the icon counts when the button comes up."""
    cases = [(1, "the window to come back", lambda app, shown: app.d.is_viewable(app.wid)),
             (3, "the tray menu to open",
              lambda app, shown: set(app.visible_windows()) - shown)]
    app = ctx.start(tray=True)
    for button, what, happened in cases:
        icons = minimize_to_tray(app)
        shown = set(app.visible_windows())
        app.d.xdotool("mousemove", "--window", icons[0], 8, 8, "mousedown", button)
        try:
            stays(lambda: not happened(app, shown), 0.5, f"nothing while button {button} is held down on the icon")
        finally:
            app.release(button)
        wait_until(lambda: happened(app, shown), what=f"{what} when button {button} comes up")
        if button == 3:
            app.d.xdotool("key", "Down", "Down", "Return")  # Restore
            wait_until(lambda: restored(app), what="tray Restore")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,))
def test_tray_click_is_press_and_release_over_the_icon(ctx):
    """A press on the icon that is released far away is no click, left or right."""
    app = ctx.start(tray=True)
    icons = minimize_to_tray(app)
    shown = set(app.visible_windows())
    for button in (1, 3):
        app.d.xdotool("mousemove", "--window", icons[0], 8, 8, "mousedown", button)
        try:
            time.sleep(0.2)
            app.d.xdotool("mousemove", 300, 300)
            time.sleep(0.2)
        finally:
            app.release(button)
        stays(lambda: not app.d.is_viewable(app.wid)
              and set(app.visible_windows()) == shown,
              0.8, f"nothing after button {button} was pressed on the icon and released away from it")
    click_tray_icon(app, icons[0], 1)
    wait_until(lambda: restored(app), what="a real click to restore the window")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,))
def test_tray_icon_survives_a_new_notification_area(ctx):
    """The notification area restarts while the program is in it: the new icon acts on
    the button's release as the first did, and a minimize after that docks again."""
    app = ctx.start(tray=True)
    minimize_to_tray(app)
    ctx.desk.stop_tray()
    ctx.desk.start_tray()
    icons = wait_until(lambda: app.d.tray_icons(), timeout=20, what="the icon back in the new notification area")
    app.shot("new-area")
    for button, what, happened in [(3, "the tray menu", lambda shown: set(app.visible_windows()) - shown),
                                   (1, "the window", lambda shown: app.d.is_viewable(app.wid))]:
        icons = wait_until(lambda: app.d.tray_icons(), what="the icon")
        shown = set(app.visible_windows())
        app.d.xdotool("mousemove", "--window", icons[0], 8, 8, "mousedown", button)
        try:
            stays(lambda: not happened(shown), 0.5, f"nothing while button {button} is held on the new icon")
        finally:
            app.release(button)
        wait_until(lambda: happened(shown), what=f"{what} when button {button} comes up on the new icon")
        if button == 3:
            app.d.xdotool("key", "Escape")
    wait_until(lambda: restored(app), what="the window back and no icon left")
    minimize_to_tray(app)
    click_tray_icon(app, app.d.tray_icons()[0], 1)
    wait_until(lambda: restored(app), what="a minimize after the restart to dock again and a click to restore")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,))
def test_tray_menu(ctx):
    """Roll restores and rolls, Restore restores, Exit ends the program and takes the icon away."""
    app = ctx.start(tray=True)
    hold_arrow(app, "More dice", 0, 10)  # ten dice: every roll shows new faces
    dice = app.dice()
    choices = [("Roll", ["Down", "Return"]), ("Restore", ["Down", "Down", "Return"])]
    for name, keys in choices:
        icons = minimize_to_tray(app)
        open_tray_menu(app, icons[0])
        app.shot(f"tray-menu-{name}")
        app.d.xdotool("key", *keys)
        wait_until(lambda: restored(app), what=f"tray {name} to restore the window and take the icon away")
        app.wait_settled(app.wid)
        if name == "Roll":
            dice = wait_dice_change(app, dice, "tray Roll to roll")
            assert app.result() == expected_result(faces_of(dice, 10), 2)
        else:
            assert app.dice() == dice, "tray Restore must not roll"
        app.shot(f"after-tray-{name}")
    icons = minimize_to_tray(app)
    open_tray_menu(app, icons[0])
    app.d.xdotool("key", "x")
    assert app.wait_exit() == 0
    wait_until(lambda: not app.d.tray_icons(), what="no icon left behind after Exit")
    app.shot("after-tray-Exit")


@scenario(editions=(32,))
def test_tray_going_away_brings_the_window_to_the_task_bar(ctx):
    """The notification area ends while the window waits in it: the window is back in
    the task bar at once. Restored from there, a minimize docks again once an area is
    back; left in the task bar, the icon shows again in the new area and works."""
    app = ctx.start(tray=True)
    desk = ctx.desk
    for comes_back_while_minimized in (True, False):
        minimize_to_tray(app)
        desk.stop_tray()
        # Reachable again: in the task bar, iconified, or (as the window system
        # has it after an earlier trip) on the screen.
        wait_until(lambda: desk.wm_state(app.wid) == "Iconic" or desk.is_viewable(app.wid),
                   what="the window back in the task bar when the notification area went")
        app.shot("in-the-task-bar")
        if comes_back_while_minimized:
            desk.start_tray()
            icons = wait_until(lambda: desk.tray_icons(), what="the icon in the new notification area")
            assert len(icons) == 1, f"one icon, not {len(icons)}"
            click_tray_icon(app, icons[0], 1)
            wait_until(lambda: restored(app), what="a click on the icon to bring the window back")
        else:
            if not desk.is_viewable(app.wid):
                desk.xdotool("windowactivate", app.wid, check=False)
            wait_until(lambda: desk.is_viewable(app.wid), what="the task-bar entry to bring the window back")
            app.wait_settled(app.wid)
            assert not desk.tray_running()
            desk.start_tray()
            icons = minimize_to_tray(app)
            assert len(icons) == 1, f"one icon, not {len(icons)}"
            click_tray_icon(app, icons[0], 1)
            wait_until(lambda: restored(app), what="the icon to restore the window")
        app.wait_settled(app.wid)
    close_by_file_exit(app)
    assert app.wait_exit() == 0
    wait_until(lambda: not desk.tray_icons(), what="no icon left")


@scenario(editions=(32,))
def test_first_minimize_after_the_tray_went_iconifies(ctx):
    """Docked, the notification area ends, the window is restored from the task bar: the
    first minimize then iconifies it into the task bar for good (no bounce back on screen),
    round after round, and the settings stay."""
    app = ctx.start(tray=True)
    desk = ctx.desk
    step_arrow(app, "More dice", 0)
    iconic = lambda: desk.wm_state(app.wid) == "Iconic" and not desk.is_viewable(app.wid)
    for round_ in range(3):
        if not desk.tray_running():
            desk.start_tray()
        minimize_to_tray(app)
        desk.stop_tray()
        wait_until(lambda: desk.wm_state(app.wid) == "Iconic" or desk.is_viewable(app.wid),
                   what=f"the window back in the task bar when the notification area went (round {round_})")
        if not desk.is_viewable(app.wid):
            desk.xdotool("windowactivate", app.wid, check=False)
        wait_until(lambda: desk.is_viewable(app.wid), what=f"the task-bar entry to bring the window back (round {round_})")
        app.wait_settled(app.wid)
        desk.xdotool("windowminimize", app.wid)
        wait_until(iconic, what=f"the first minimize to iconify the window (round {round_})")
        stays(iconic, 1.0, f"the window iconified in the task bar (round {round_})")
        app.shot(f"iconified-{round_}")
        desk.xdotool("windowactivate", app.wid, check=False)
        wait_until(lambda: desk.is_viewable(app.wid), what=f"the task bar to restore the window (round {round_})")
        app.wait_settled(app.wid)
        assert app.settings() == (2, 2), f"the settings lost (round {round_})"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,))
def test_minimize_without_tray(ctx):
    app = ctx.start(tray=False)
    let_go = frames.LetGo(ctx.desk.display, app.wid)
    try:
        app.d.xdotool("windowminimize", app.wid)
        wait_until(lambda: app.d.wm_state(app.wid) == "Iconic", what="the window to be iconified")
        assert not app.d.is_viewable(app.wid)
        # Restored from the task bar only if it stays there: a window the program took out
        # of it (while it waited to hear whether the desktop shows icons) is not restored.
        stays(lambda: app.d.wm_state(app.wid) == "Iconic", 0.5, "the window in the task bar")
        assert let_go.count() == 0, f"the window taken out of the task bar {let_go.count()} time(s)"
    finally:
        let_go.close()
    app.d.xdotool("windowactivate", app.wid, check=False)
    wait_until(lambda: app.d.is_viewable(app.wid), what="windowactivate to bring the window back")
    app.wait_settled(app.wid)
    app.shot("restored")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_right_click_opens_the_popup_menu(ctx):
    """The window's pop-up menu opens at the cursor: on the release in the
    32-bit edition, on the press in the 16-bit one; its Roll rolls."""
    app = ctx.start()
    shown = set(app.visible_windows())
    new_windows = lambda: [w for w in app.visible_windows() if w not in shown]
    die3 = (112, 52)  # over lblDie3
    app.press(die3[0], die3[1] + app.mb, button=3)
    try:
        if ctx.ed.bits == 16:
            wait_until(new_windows, what="the pop-up menu to open on the press")
        else:
            stays(lambda: not new_windows(), 0.5, "no pop-up menu while the right button is held down")
    finally:
        app.release(3)
    menu = wait_until(new_windows, what="the pop-up menu to be open after the release")[0]
    app.shot("popup")
    mx, my, _, _ = app.geometry(menu)
    wx, wy, _, _ = app.geometry(app.wid)
    assert abs(mx - (wx + die3[0])) <= 3 and abs(my - (wy + die3[1] + app.mb)) <= 3, (
        f"the pop-up menu at {mx},{my} did not open at the cursor")
    before = app.dice()
    app.d.xdotool("key", "Down", "Return")  # Roll, the first item
    wait_dice_change(app, before, "the pop-up menu's Roll to roll")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


# ------------------------------------------------------------ the keyboard after menus

def focused_in_main_window(app):
    """The focused accessibles of the main window alone (the help viewer has its own)."""
    focused = dk._atspi().STATE_FOCUSED
    return [a.name for a in app.nodes() if a.getState().contains(focused)
            and any(p.name == dk.App.TITLE for p in ancestors(a))]


@scenario()
def test_f1_on_a_menu_bar_item_gives_the_keyboard_back(ctx):
    """F1 on an item of a menu opened from the keyboard closes the menus and gives the
    focus back to the control that had it, as Escape would: back in the main window
    (the viewer closed, or the window activated) Space rolls and F1 opens help again."""
    app = ctx.start()
    hold_arrow(app, "More dice", 0, 10)  # ten dice: every roll shows new faces
    wait_until(lambda: focused_in_main_window(app) == ["Roll"], what="the focus still on Roll")
    mine = lambda: set(app.visible_windows())
    active = lambda: app.d.xdotool("getactivewindow", check=False).strip()
    ways = [("alt+c", ["Down"], "the viewer closed"), ("alt+h", [], "the main window activated, the viewer left open")]
    for opener, keys, back in ways:
        app.key(opener)
        wait_until(lambda: len(mine()) >= 2, what=f"the menu ({opener}) to open")
        if keys:
            app.d.xdotool("key", *keys)
        app.d.xdotool("key", "F1")
        viewer = app.wait_window(HELP_TITLE)
        wait_until(lambda: active() == str(viewer), what=f"F1 in the menu ({opener}) to bring the help viewer")
        if back == "the viewer closed":
            app.key("alt+F4", wid=viewer)
            app.wait_no_window(HELP_TITLE)
        else:
            app.activate()  # as from the task bar: the viewer lies over the main window
        wait_until(lambda: active() == str(app.wid), what=f"the main window active again ({back})")
        wait_until(lambda: focused_in_main_window(app) == ["Roll"], what=f"Roll to have the focus again ({opener}, {back})")
        app.shot(f"back-after-{opener}")
        before = app.dice()
        app.d.xdotool("key", "space")
        wait_dice_change(app, before, f"Space to roll after F1 in the menu ({opener}, {back})")
        f1_opens_help_then_closed(app, f"F1 to open help again ({opener}, {back})")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def f1_opens_help_then_closed(app, what):
    """F1 must bring the help viewer, active; it is closed with Alt+F4 and the main window
    activated again."""
    app.d.xdotool("key", "F1")
    viewer = app.wait_window(HELP_TITLE)
    wait_until(lambda: app.d.xdotool("getactivewindow", check=False).strip() == str(viewer), what=what)
    app.key("alt+F4", wid=viewer)
    app.wait_no_window(HELP_TITLE)
    app.activate()


@scenario()
def test_f1_with_the_menu_bar_holding_the_keyboard(ctx):
    """With the menu bar holding the keyboard and no menu open (Escape out of a menu opened
    from the keyboard, or a tap of Alt), F1 opens help and gives the keyboard back to the
    control that had it: Space then rolls."""
    app = ctx.start()
    hold_arrow(app, "More dice", 0, 10)  # ten dice: every roll shows new faces
    wait_until(lambda: focused_in_main_window(app) == ["Roll"], what="the focus on Roll")
    menus_open = lambda: len(set(app.visible_windows())) >= 2
    ways = [("Alt+F, then Escape", lambda: (app.key("alt+f"), wait_until(menus_open, what="the File menu to open"),
                                            app.d.xdotool("key", "Escape"))),
            ("a tap of Alt", lambda: app.key("alt"))]
    for name, take_the_bar in ways:
        take_the_bar()
        wait_until(lambda: not menus_open() and focused_in_main_window(app) not in ([], ["Roll"]),
                   what=f"the menu bar to hold the keyboard with no menu open ({name})")
        app.shot(f"menu-bar-holds-the-keyboard-{name.replace(' ', '-')}")
        f1_opens_help_then_closed(app, f"F1 to bring the help viewer ({name})")
        wait_until(lambda: focused_in_main_window(app) == ["Roll"], what=f"Roll to have the focus again ({name})")
        before = app.dice()
        app.d.xdotool("key", "space")
        wait_dice_change(app, before, f"Space to roll after F1 ({name})")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario()
def test_keyboard_opens_the_popup_menu_on_its_first_item(ctx):
    """The context-menu key and Shift+F10 open one and the same pop-up menu at the top-left
    corner of the focused control (Roll) with its first item highlighted, so Return rolls;
    the 16-bit edition opens none from the keyboard."""
    app = ctx.start()
    if ctx.ed.bits == 32:
        hold_arrow(app, "More dice", 0, 10)  # ten dice: every roll shows new faces
        wait_until(lambda: focused_in_main_window(app) == ["Roll"], what="the focus still on Roll")
    shown = set(app.visible_windows())
    new_windows = lambda: [w for w in app.visible_windows() if w not in shown]
    looks = []
    focus = app.listen("object:state-changed:focused")
    for key in ["Menu", "shift+F10"]:
        focus.clear()
        app.key(key)
        if ctx.ed.bits == 16:
            stays(lambda: not new_windows(), 0.6, f"no pop-up menu from {key} in the 16-bit edition")
            continue
        menu = wait_until(new_windows, what=f"{key} to open the pop-up menu")[0]
        wait_until(lambda: app.status_line() == "Roll the dice", what=f"{key}: the first item, Roll, highlighted")
        # A screen reader is told where the user is.
        wait_until(lambda: app.pump_events(0) or ("menu item", "object:state-changed:focused", "Roll") in focus,
                   what=f"{key}: the Roll item focused for a screen reader")
        app.shot(f"popup-from-{key}")
        looks.append(app.d.pixels(menu, 0, 0, *app.geometry(menu)[2:]))
        wx, wy, _, _ = app.geometry()
        rx, ry = client_point(app, (72, 144))  # btnRoll's top-left corner
        mx, my, _, _ = app.geometry(menu)
        assert abs(mx - (wx + rx)) <= 3 and abs(my - (wy + ry)) <= 3, (
            f"{key}: the pop-up menu at {mx},{my}, not at the Roll button's corner {wx + rx},{wy + ry}")
        before = app.dice()
        app.d.xdotool("key", "Return")
        wait_dice_change(app, before, f"Return in the pop-up menu from {key} to roll")
        wait_until(lambda: not new_windows(), what=f"the pop-up menu from {key} to close")
        assert focused_in_main_window(app) == ["Roll"], f"{key}: the focus back on Roll"
    assert len(looks) in (0, 2) and looks[:1] == looks[1:], "the two keys opened menus that look different"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


# ------------------------------------------------------------ desktop looks

def luminance(rgb):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def ink_on_ground(pixels, saturated=False):
    """The text colour of a patch of screen and what it is written on: the
    commonest colour is the ground, the pixel that stands out most from it the
    ink (the glyphs' cores; their smoothed edges stand out less). With
    saturated, only coloured pixels count as ink (links among black text)."""
    flat = [p for row in pixels for p in row]
    ground = max(set(flat), key=flat.count)
    inks = [p for p in flat if not saturated or max(p) - min(p) > 60]
    assert inks, "no ink in the patch"
    ink = max(inks, key=lambda p: contrast(p, ground))
    return contrast(ink, ground), ink, ground


def screen_patch(app, acc, inset=0, left=0.0, right=1.0):
    """The pixels of an accessible's box on the screen, less inset pixels all
    round, from the fraction left to right of its width."""
    x, y, w, h = acc.queryComponent().getExtents(dk._atspi().DESKTOP_COORDS)
    x0, x1 = x + int(w * left) + inset, x + int(w * right) - inset
    return app.d.pixels("root", x0, y + inset, x1 - x0, h - 2 * inset)


def hexrgb(rgb):
    return "#%02x%02x%02x" % rgb


@scenario(desktops=Desktop.TRAY_HOSTS, when_named=True)
def test_texts_legible_in_a_dark_theme(ctx):
    """Under a dark desktop theme every text drawn in the desktop's colours reads at
    4.5:1 or better against what it is drawn on, in the main window, the About box and
    the help viewer, links included. The dice and the result keep their designed colours."""
    app = ctx.start()
    find = lambda prefix, role=None, where=None: next(
        a for a in (where or app).nodes(role) if a.name.startswith(prefix))
    app.shot("main")
    patches = [("menu bar", app.nodes("ROLE_MENU_BAR")[0], {}),
               ("number of dice", find("Number of dice: ", "ROLE_LABEL"), {}),
               ("difficulty", find("Difficulty: ", "ROLE_LABEL"), {}),
               ("Roll button", app.find("Roll", "ROLE_PUSH_BUTTON"), {"inset": 5})]
    measured = [(what, *ink_on_ground(screen_patch(app, acc, **how))) for what, acc, how in patches]
    assert luminance(measured[0][3]) < 0.1, (
        f"the menu bar is {hexrgb(measured[0][3])}: no dark theme took effect (is qt6-gtk-platformtheme installed?)")
    # A hint in the status line, with the Commands menu open.
    app.key("alt+c")
    wait_until(lambda: app.status_line() == "Roll the dice", what="Commands > Roll's hint")
    app.shot("hint")
    measured.append(("status line", *ink_on_ground(screen_patch(app, app.nodes("ROLE_STATUS_BAR")[0], inset=3))))
    app.d.xdotool("key", "Escape", "Escape")
    wait_until(lambda: app.status_line() == "", what="the menu to close")
    die = ink_on_ground(screen_patch(app, find("Die 1: ", "ROLE_LABEL"), inset=2))
    assert (die[1], die[2]) == ((128, 0, 0), (0, 0, 0)), f"a die in {hexrgb(die[1])} on {hexrgb(die[2])}"

    client_click(app, SPEED["About"])
    box = app.wait_window(ABOUT_TITLE)
    app.wait_settled(box)
    app.shot("about")
    about = [a for a in app.nodes("ROLE_LABEL") if a.getState().contains(dk._atspi().STATE_SHOWING)
             and not a.name.startswith(("Die ", "Result", "Number of dice", "Difficulty"))]
    assert len(about) >= 3, f"the About box's labels: {[a.name for a in about]}"
    for label in about:
        measured.append((f"About: {label.name[:24]}", *ink_on_ground(screen_patch(app, label))))
    ok = app.find("OK", "ROLE_PUSH_BUTTON")
    measured.append(("About: OK", *ink_on_ground(screen_patch(app, ok, inset=5, left=0.45))))
    app.key("Return", wid=box)
    app.wait_no_window(ABOUT_TITLE)

    app.key("alt+h", "c")
    viewer = app.wait_window(HELP_TITLE)
    app.wait_settled(viewer)
    wait_until(lambda: help_topic_title(app) == "Vondrel Help Contents", what="the contents topic")
    app.shot("help")
    page = app.find("Help topic")
    pixels = screen_patch(app, page, inset=4)
    measured.append(("help text", *ink_on_ground(pixels)))
    measured.append(("help links", *ink_on_ground(pixels, saturated=True)))

    for what, ratio, ink, ground in measured:
        print(f"  contrast {what}: {ratio:.2f}:1 ({hexrgb(ink)} on {hexrgb(ground)})")
    poor = [f"{what} {ratio:.2f}:1" for what, ratio, _, _ in measured if ratio < 4.5]
    assert not poor, f"texts below 4.5:1: {', '.join(poor)}"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


# ------------------------------------------------------------------ StatusNotifier trays
# The host is tests/e2e/sni_host.py; the tests do what a host does on a click.

def sni_call(entry, interface, method, signature=None, args=None, path=None):
    from gi.repository import Gio, GLib
    name, item_path = entry.split("/", 1)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync(name, path or "/" + item_path, interface, method,
                          GLib.Variant(signature, args) if signature else None, None,
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack() if reply is not None else None


def sni_property(entry, name):
    return sni_call(entry, "org.freedesktop.DBus.Properties", "Get", "(ss)", ("org.kde.StatusNotifierItem", name))[0]


def sni_menu(entry):
    """The item's menu as the host reads it over DBusMenu: [(id, label or None for a line)]."""
    path = sni_property(entry, "Menu")
    sni_call(entry, "com.canonical.dbusmenu", "AboutToShow", "(i)", (0,), path=path)
    _, (root, props, children) = sni_call(entry, "com.canonical.dbusmenu", "GetLayout", "(iias)", (0, -1, []),
                                          path=path)
    return path, [(cid, None if cprops.get("type") == "separator" else cprops.get("label"))
                  for cid, cprops, _ in children]


def sni_click_menu(entry, label, group=False):
    """Clicks an item of the published menu, by Event or (as Xfce does) by EventGroup."""
    path, items = sni_menu(entry)
    ids = [i for i, text in items if text == label]
    assert ids, f"no item {label!r} in the published menu {items}"
    from gi.repository import GLib
    event = (ids[0], "clicked", GLib.Variant("i", 0), 0)
    if group:
        unknown = sni_call(entry, "com.canonical.dbusmenu", "EventGroup", "(a(isvu))", ([event],), path=path)[0]
        assert unknown == [], f"ids the menu did not know: {unknown}"
    else:
        sni_call(entry, "com.canonical.dbusmenu", "Event", "(isvu)", event, path=path)


def sni_minimize(app):
    app.d.xdotool("windowminimize", app.wid)
    wait_until(lambda: not app.d.is_viewable(app.wid), what="the window to leave the screen")
    items = wait_until(lambda: app.d.sni_items(), what="an item with the StatusNotifier host")
    stays_in_tray(app, lambda: app.d.sni_items() == items)
    return items


@scenario(editions=(32,), desktops=("sni",))
def test_sni_minimize_docks_and_a_click_restores(ctx):
    app = ctx.start(tray=True)
    step_arrow(app, "More dice", 0)
    items = sni_minimize(app)
    assert len(items) == 1, f"one item, not {items}"
    assert sni_property(items[0], "IconPixmap"), "the item shows a picture"
    sni_call(items[0], "org.kde.StatusNotifierItem", "Activate", "(ii)", (500, 760))
    wait_until(lambda: app.d.is_viewable(app.wid) and not app.d.sni_items(), what="a click to bring the window back")
    assert app.settings() == (2, 2), "the settings kept"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,), desktops=("sni",))
def test_sni_menu_published_over_dbusmenu(ctx):
    app = ctx.start(tray=True)
    items = sni_minimize(app)
    path, menu = sni_menu(items[0])
    assert [label for _, label in menu] == ["_Roll", None, "_Restore", "E_xit"], f"the published menu {menu}"
    sni_click_menu(items[0], "_Restore")
    wait_until(lambda: app.d.is_viewable(app.wid) and not app.d.sni_items(), what="Restore to bring the window back")
    assert app.dice() == ["X"] * 10, "Restore rolls nothing"
    items = sni_minimize(app)
    sni_click_menu(items[0], "_Roll")
    wait_until(lambda: app.d.is_viewable(app.wid) and not app.d.sni_items(), what="Roll to bring the window back")
    dice = wait_dice_change(app, ["X"] * 10, "Roll from the tray menu to roll")
    assert app.result() == expected_result(faces_of(dice, 1), 2)
    items = sni_minimize(app)
    sni_click_menu(items[0], "E_xit", group=True)
    assert app.wait_exit() == 0, "Exit from the tray menu ends the program"
    wait_until(lambda: not app.d.sni_items(), what="the item to leave the host")


@scenario(editions=(32,), desktops=("sni",))
def test_sni_menu_opens_where_the_host_says(ctx):
    """A host that draws no menu asks the item for one at a place: the program's own
    tray menu opens there, wherever the pointer is."""
    app = ctx.start(tray=True)
    items = sni_minimize(app)
    app.d.xdotool("mousemove", 20, 20)  # the pointer far from where the host asks
    shown = set(app.visible_windows())
    sni_call(items[0], "org.kde.StatusNotifierItem", "ContextMenu", "(ii)", (600, 500))
    menu = wait_until(lambda: [w for w in app.visible_windows() if w not in shown],
                      what="the tray menu to open")[0]
    mx, my, mw, mh = app.geometry(menu)
    assert abs(mx - 600) <= 2 and abs(my - 500) <= 2, f"the tray menu at {mx},{my}, not at the host's 600,500"
    app.shot("menu-at-the-hosts-place")
    app.d.xdotool("key", "Escape")
    wait_until(lambda: not app.d.is_viewable(menu), what="the menu to close")
    sni_call(items[0], "org.kde.StatusNotifierItem", "Activate", "(ii)", (600, 500))
    wait_until(lambda: app.d.is_viewable(app.wid), what="the window back")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def xfce_icon_place():
    """The middle of the first icon of the panel's status tray, from the panel's own
    accessible layout: the tray is its only plugin, the item its first icon (a push
    button once the panel has drawn it)."""
    pyatspi = dk._atspi()
    for a in pyatspi.Registry.getDesktop(0):
        if a is None or a.name != "xfce4-panel":
            continue
        found = (pyatspi.findAllDescendants(a, lambda n: n.getRole() in roles("PUSH_BUTTON"))
                 or pyatspi.findAllDescendants(a, lambda n: n.getRole() in roles("FILLER"))[-1:])
        if found:
            x, y, w, h = found[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            side = min(w, h)
            return (x + side // 2, y + side // 2)
    return None


@scenario(editions=(32,), desktops=("xfce",))
def test_xfce_status_tray(ctx):
    """Xfce's status tray shows the item, restores on a click, and shows the published
    menu, whose items are the program's."""
    app = ctx.start(tray=True)
    desk = app.d
    items = sni_minimize(app)
    assert len(items) == 1, f"one item, not {items}"
    icon = wait_until(lambda: xfce_icon_place(), what="the item's place in the panel")

    def click_icon(button):
        desk.xdotool("mousemove", *icon, "click", button)

    def choose(label):
        # The panel's menu is not on the accessibility bus: it is walked by
        # keyboard, one Down per item of the published menu up to the one wanted.
        shown = desk.mapped_top_windows()
        click_until(lambda: click_icon(3), lambda: desk.mapped_top_windows() - shown, "the panel's menu for the item")
        _, menu = sni_menu(desk.sni_items()[0])
        labels = [text for _, text in menu if text is not None]
        assert label in labels, f"no {label!r} in the published menu {menu}"
        for _ in range(labels.index(label) + 1):
            desk.xdotool("key", "Down")
        app.shot(f"xfce-menu-{label}")
        desk.xdotool("key", "Return")

    click_until(lambda: click_icon(1), lambda: desk.is_viewable(app.wid) and not desk.sni_items(),
                "a click on the item to restore")
    sni_minimize(app)
    choose("_Restore")
    wait_until(lambda: desk.is_viewable(app.wid) and not desk.sni_items(), what="Restore to bring the window back")
    sni_minimize(app)
    choose("_Roll")
    wait_until(lambda: desk.is_viewable(app.wid) and not desk.sni_items(), what="Roll to bring the window back")
    wait_dice_change(app, ["X"] * 10, "Roll from the panel's menu to roll")
    sni_minimize(app)
    choose("E_xit")
    assert app.wait_exit() == 0, "Exit from the panel's menu ends the program"
    wait_until(lambda: not desk.sni_items(), what="the item to leave the panel")


@scenario(editions=(32,), desktops=("sni",))
def test_sni_host_going_away_brings_the_window_to_the_task_bar(ctx):
    app = ctx.start(tray=True)
    sni_minimize(app)
    ctx.desk.stop_tray()
    wait_until(lambda: app.d.wm_state(app.wid) == "Iconic" or app.d.is_viewable(app.wid),
               what="the window back in the task bar when the StatusNotifier host went")
    ctx.desk.start_tray()
    items = wait_until(lambda: app.d.sni_items(), what="the item with the new host")
    sni_call(items[0], "org.kde.StatusNotifierItem", "Activate", "(ii)", (0, 0))
    wait_until(lambda: app.d.is_viewable(app.wid) and not app.d.sni_items(), what="the item to restore the window")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,), desktops=("sni",))
def test_sni_request_out_of_all_proportion_is_refused(ctx):
    """A million ids in one GetGroupProperties (a 4 MB call) is refused with an error:
    the item stays with the host, its connection with it, and the window comes back
    from it."""
    from gi.repository import Gio, GLib
    app = ctx.start(tray=True)
    items = sni_minimize(app)
    path, menu = sni_menu(items[0])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    request = GLib.Variant("(aias)", ([menu[0][0]] * 1000000, []))
    before = resident_mb(app)
    started = time.monotonic()
    try:
        bus.call_sync(items[0].split("/", 1)[0], path, "com.canonical.dbusmenu", "GetGroupProperties",
                      request, None, Gio.DBusCallFlags.NONE, 30000, None)
        answer = "a reply"
    except GLib.Error as e:
        answer = e.message
    after = resident_mb(app)
    print(f"  a million ids: {answer[:80]!r} after {time.monotonic() - started:.2f}s; "
          f"resident memory {before} -> {after} MB")
    assert "LimitsExceeded" in answer, f"the call is refused with an error, not {answer!r}"
    assert after - before < 64, f"the program grew from {before} to {after} MB"
    assert app.d.sni_items() == items, "the item still with the host"
    sni_call(items[0], "org.kde.StatusNotifierItem", "Activate", "(ii)", (0, 0))
    wait_until(lambda: app.d.is_viewable(app.wid) and not app.d.sni_items(), what="the item to restore the window")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def resident_mb(app):
    with open(f"/proc/{app.proc.pid}/status") as f:
        return next(int(line.split()[1]) // 1024 for line in f if line.startswith("VmRSS:"))


def start_silent_watcher(desk, mode, beside_the_tray=False):
    """A StatusNotifier watcher that owns its name and answers nothing (mode "all"),
    all but the items' registrations ("register") or its first question only
    ("after-first"), in place of the host (or beside an X notification area)."""
    if not beside_the_tray:
        desk.stop_tray()
    desk._spawn("silent-watcher", [shutil.which("python3", path="/usr/bin") or "python3",
                                   os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_host.py"),
                                   f"--silent={mode}"])
    wait_until(lambda: desk.bus_name_owned("org.kde.StatusNotifierWatcher"), what="the silent watcher on the bus")


def stop_silent_watcher(desk):
    dk._stop_group(desk.procs.pop("silent-watcher", None))
    wait_until(lambda: not desk.bus_name_owned("org.kde.StatusNotifierWatcher"), what="the silent watcher to go")


def in_the_task_bar(app):
    return app.d.wm_state(app.wid) == "Iconic" or app.d.is_viewable(app.wid)


def minimize_held_by_nothing(app, what, wait, bound):
    """Minimizes beside a watcher that does not answer: the window must reach the task bar
    with the program answering (an AT-SPI read: only a program that is not held answers)
    within `bound` seconds."""
    started = time.monotonic()
    app.d.xdotool("windowminimize", app.wid)
    wait_until(lambda: not app.d.is_viewable(app.wid), what="the window to leave the screen")
    wait_until(lambda: in_the_task_bar(app), timeout=wait, what="the window in the task bar")
    dice = app.dice()
    took = time.monotonic() - started
    print(f"  minimize {what}: in the task bar and answering after {took:.2f}s")
    assert dice == ["X"] * 10 and took < bound, f"held {took:.1f}s {what}"


def held_by_nothing_then_docked(ctx, mode, what, wait, bound, shot):
    """A minimize beside a watcher in `mode` holds nothing; once it has gone and a host
    turns up, the item docks there and restores the window, and File > Exit ends with 0."""
    app = ctx.start(tray=False)
    start_silent_watcher(ctx.desk, mode)
    try:
        minimize_held_by_nothing(app, what, wait=wait, bound=bound)
    finally:
        stop_silent_watcher(ctx.desk)
    ctx.desk.start_tray()
    items = wait_until(lambda: app.d.sni_items(), what="the item with the host that turned up")
    sni_call(items[0], "org.kde.StatusNotifierItem", "Activate", "(ii)", (0, 0))
    wait_until(lambda: app.d.is_viewable(app.wid) and not app.d.sni_items(), what="the item to restore the window")
    app.wait_settled(app.wid)
    app.shot(shot)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,), desktops=("sni",))
def test_sni_silent_watcher_holds_nothing(ctx):
    """A hung panel (a watcher that never answers): the minimize puts the window in the
    task bar at once, the program answering all the while; once a host turns up the
    item docks there and restores the window."""
    held_by_nothing_then_docked(ctx, "all", "with a silent watcher", wait=20, bound=10,
                                shot="restored-by-the-host-that-turned-up")


@scenario(editions=(32,), desktops=("sni",))
def test_sni_registration_never_answered_brings_the_window_to_the_task_bar(ctx):
    """A watcher that says it has a host but never takes the item: the window does not
    stay withdrawn with no icon anywhere; it comes back to the task bar."""
    app = ctx.start(tray=False)
    start_silent_watcher(ctx.desk, "register")
    try:
        started = time.monotonic()
        app.d.xdotool("windowminimize", app.wid)
        # Withdrawn while the watcher is given its time to take the item, then back.
        wait_until(lambda: app.d.wm_state(app.wid) in (None, "Withdrawn"), what="the window to leave the task bar")
        wait_until(lambda: app.d.wm_state(app.wid) == "Iconic", timeout=20,
                   what="the window back in the task bar when the watcher did not take the item")
        print(f"  registration never answered: in the task bar after {time.monotonic() - started:.2f}s")
        app.shot("in-the-task-bar")
        app.d.xdotool("windowactivate", app.wid, check=False)
        wait_until(lambda: app.d.is_viewable(app.wid), what="the window restored from the task bar")
    finally:
        stop_silent_watcher(ctx.desk)
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(32,), desktops=("sni",))
def test_sni_watcher_hung_after_its_first_answer_holds_nothing(ctx):
    """A panel that answers the first question (no host) and hangs after it: nothing asks it
    again and waits on it; the minimize puts the window in the task bar at once, and it docks
    once a host turns up."""
    held_by_nothing_then_docked(ctx, "after-first", "with a watcher hung after its first answer", wait=40, bound=5,
                                shot="restored-after-the-hung-watcher")


@scenario(editions=(32,), desktops=("sni",))
def test_sni_iconified_and_ending_beside_a_watcher_hung_after_its_first_answer(ctx):
    """Beside a watcher that came after the program and hangs after its first answer (no
    host), a minimize leaves the window iconified in the task bar within a few seconds, never
    put back on the screen; restored from there, File > Exit ends the program at once with
    status 0."""
    app = ctx.start(tray=False)
    start_silent_watcher(ctx.desk, "after-first")
    let_go = frames.LetGo(ctx.desk.display, app.wid)
    try:
        started = time.monotonic()
        app.d.xdotool("windowminimize", app.wid)
        wait_until(lambda: not app.d.is_viewable(app.wid), what="the window to leave the screen")
        back_on_screen = []

        def iconified():
            if app.d.is_viewable(app.wid):
                back_on_screen.append(True)
            return app.d.wm_state(app.wid) == "Iconic"

        wait_until(iconified, timeout=5, what="the window in the task bar")
        print(f"  in the task bar after {time.monotonic() - started:.2f}s")
        assert not back_on_screen, "the window came back on the screen before it went to the task bar"
        stays(lambda: app.d.wm_state(app.wid) == "Iconic", 0.5, "the window in the task bar")
        assert let_go.count() == 0, (f"the window taken out of the task bar {let_go.count()} time(s) "
                                     "while the desktop had not said where icons go")
        app.d.xdotool("windowactivate", app.wid, check=False)
        wait_until(lambda: app.d.is_viewable(app.wid), what="the window restored from the task bar")
        app.wait_settled(app.wid)
        started = time.monotonic()
        close_by_file_exit(app)
        status = app.wait_exit(timeout=20)
        print(f"  ended {time.monotonic() - started:.2f}s after File > Exit, status {status}")
        assert status == 0
    finally:
        let_go.close()
        stop_silent_watcher(ctx.desk)


def docked_and_never_also_in_the_task_bar(app, what, timeout=15):
    """Waits for the icon in the X notification area, checking all the while that the
    window is not in the task bar and docked at once; then that it stays so."""
    started = time.monotonic()

    def both():
        return app.d.wm_state(app.wid) == "Iconic" and app.d.tray_icons()

    def docked():
        assert not both(), f"{what}: the window in the task bar and its icon docked at once"
        return app.d.tray_icons()

    icons = wait_until(docked, timeout=timeout, what=f"{what}: the icon in the X notification area")
    print(f"  {what}: docked after {time.monotonic() - started:.2f}s")
    stays(lambda: app.d.tray_icons() and not app.d.is_viewable(app.wid) and app.d.wm_state(app.wid) != "Iconic",
          1.0, f"{what}: docked, and the window off the screen and out of the task bar")
    return icons


@scenario(editions=(32,))
def test_tray_beside_a_watcher_that_does_not_answer(ctx):
    """An X notification area beside a StatusNotifier watcher that owns its name and never
    answers, answers its first question only, or swallows the items' registrations: each
    minimize docks the icon in the X area within a few seconds, the window never both in
    the task bar and docked, and a click on the icon restores it."""
    for mode in ("all", "after-first", "register"):
        app = ctx.start(tray=True)
        start_silent_watcher(ctx.desk, mode, beside_the_tray=True)
        try:
            for trip in range(2):
                app.d.xdotool("windowminimize", app.wid)
                icons = docked_and_never_also_in_the_task_bar(app, f"watcher silent ({mode}), minimize {trip + 1}")
                app.shot(f"docked-{mode}-{trip}")
                click_tray_icon(app, icons[0], 1)
                wait_until(lambda: restored(app), what="a left click on the icon to restore the window")
                app.wait_settled(app.wid)
        finally:
            stop_silent_watcher(ctx.desk)
        close_by_file_exit(app)
        assert app.wait_exit() == 0


@scenario(editions=(32,))
def test_tray_without_a_session_bus(ctx):
    """No session bus at all (its daemon gone) and an X notification area: each minimize
    docks the icon there and a click on it restores the window."""
    dead = os.path.join(ctx.desk.tmp, "no-bus")
    app = ctx.app_class(ctx.desk, ctx.exe, ctx.shots, name=f"{os.path.basename(ctx.shots)}-no-bus",
                        env=dict(ctx.env, DBUS_SESSION_BUS_ADDRESS=f"unix:path={dead}"))
    ctx.apps.append(app)
    if not ctx.desk.tray_running():
        ctx.desk.start_tray()
    # No screen reader reaches a program without the session bus: the X server is asked alone.
    app.wid = app.wait_window(app.TITLE, timeout=20)
    app.wait_settled(app.wid)
    for trip in range(3):
        app.d.xdotool("windowminimize", app.wid)
        icons = docked_and_never_also_in_the_task_bar(app, f"no session bus, minimize {trip + 1}")
        click_tray_icon(app, icons[0], 1)
        wait_until(lambda: restored(app), what="a left click on the icon to restore the window")
        app.wait_settled(app.wid)
    app.key("alt+F4")
    assert app.wait_exit() == 0


@scenario(editions=(32,), desktops=("sni",))
def test_sni_only_the_watcher_takes_the_item_away(ctx):
    """Another process on the bus says the watcher dropped the item: the window stays in
    the tray, the item with the host, and the host's click restores it."""
    app = ctx.start(tray=True)
    items = sni_minimize(app)
    subprocess.run(["dbus-send", "--session", "--type=signal", "/StatusNotifierWatcher",
                    "org.kde.StatusNotifierWatcher.StatusNotifierItemUnregistered", f"string:{items[0]}"],
                   env=ctx.desk.env, check=True, timeout=5)
    stays(lambda: not app.d.is_viewable(app.wid) and app.d.wm_state(app.wid) != "Iconic"
          and app.d.sni_items() == items, 1.5, "the window in the tray after a signal from another peer")
    sni_call(items[0], "org.kde.StatusNotifierItem", "Activate", "(ii)", (0, 0))
    wait_until(lambda: app.d.is_viewable(app.wid) and not app.d.sni_items(), what="the item to restore the window")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


# ------------------------------------------------------------------ Wayland
# By keyboard (wtype) and through AT-SPI: the compositor lends no pointer to
# drive and places the windows itself.

@scenario(desktops=("wayland",))
def test_wayland_roll_help_and_about(ctx):
    app = ctx.start()
    app.shot("start")
    assert app.dice() == ["X"] * 10 and app.result() == "Vondrel", f"start state {app.dice()} {app.result()!r}"
    app.key("alt+c", "r")
    dice = wait_dice_change(app, ["X"] * 10, "Commands > Roll to roll")
    assert app.result() == expected_result(faces_of(dice, 1), 2)
    app.shot("rolled")
    app.key("F1")
    viewer = app.wait_window(HELP_TITLE)
    app.wait_settled(viewer)
    app.shot("help")
    app.close_window(viewer)
    app.wait_no_window(HELP_TITLE)
    app.key("alt+h", "a")
    box = app.wait_window(ABOUT_TITLE)
    app.wait_settled(box)
    app.shot("about")
    app.key("Return", wid=box)
    app.wait_no_window(ABOUT_TITLE)
    def roll_focused():
        return [a.name for a in app.nodes("ROLE_PUSH_BUTTON") if a.getState().contains(dk._atspi().STATE_FOCUSED)]

    wait_until(lambda: roll_focused() == ["Roll"], what=f"the focus back on Roll (now on {roll_focused()})")
    assert app.running() and app.dice() == dice, "the help viewer and the About box left the window as it was"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(16,), desktops=("wayland",))
def test_wayland_fold_and_unfold(ctx):
    app = ctx.start()
    full_h = app.geometry()[3]
    app.key("alt+c", "h")
    wait_until(lambda: abs(app.geometry()[3] - app.mb - speed_bar_height(app)) <= 1,
               what=f"the window folded to its speed bar (now {app.geometry()})")
    app.shot("folded")
    app.key("alt+c", "s")
    wait_until(lambda: app.geometry()[3] == full_h, what=f"the window unfolded (now {app.geometry()})")
    app.shot("unfolded")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(desktops=("wayland",))
def test_wayland_every_way_of_closing(ctx):
    def with_help_open(app):
        app.key("F1")
        app.wait_window(HELP_TITLE)
        app.close_window()

    ways = [("File > Exit", close_by_file_exit),
            ("Exit speed button", lambda app: app.press_button("Exit")),
            ("the compositor's close", lambda app: app.close_window()),
            ("the compositor's close with the help viewer open", with_help_open)]
    for name, close in ways:
        app = ctx.start()
        close(app)
        assert app.wait_exit() == 0, f"{name}: exit code {app.proc.returncode}"

@scenario()
def test_help_lists_move_no_focus(ctx):
    """Following a link, or typing into the Index field, marks a row of a list but
    tells a screen reader of no focus that did not move."""
    app = ctx.start()
    focus = app.listen("object:state-changed:focused")

    def keyboard_focus():  # a list's current row and the shown tab say "focused" as well
        return [a.name for a in app.nodes() if a.getState().contains(dk._atspi().STATE_FOCUSED)
                and a.getRoleName() not in ("list item", "page tab")]

    cases = [("typing into the Index field", lambda: app.key("alt+h", "s"), ["b"]),
             ("Return on a link in the topic", lambda: app.key("F1"), ["Tab", "Return"])]
    for name, open_help, keys in cases:
        open_help()
        viewer = app.wait_window(HELP_TITLE)
        app.wait_settled(viewer)
        focused = wait_until(keyboard_focus, what=f"{name}: the focus in the help viewer")
        topic = help_topic_title(app)
        index = [a.name for a in app.nodes("ROLE_LIST_ITEM") if a.getState().contains(dk._atspi().STATE_SHOWING)]
        app.pump_events(0.3)
        focus.clear()
        app.key(*keys, wid=viewer)
        if keys[-1] == "Return":
            wait_until(lambda: help_topic_title(app) != topic, what=f"{name}: the link followed")
        else:
            wait_until(lambda: [a.name for a in app.nodes("ROLE_LIST_ITEM")
                                if a.getState().contains(dk._atspi().STATE_SHOWING)] != index,
                       what=f"{name}: the keywords filtered")
        app.pump_events(0.5)
        assert keyboard_focus() == focused, f"{name}: the focus moved from {focused} to {keyboard_focus()}"
        told = [(role, who) for role, _, who in focus if role in ("list item", "list")]
        assert not told, f"{name}: a screen reader was told the focus went to {told}"
        app.key("alt+F4", wid=viewer)
        app.wait_no_window(HELP_TITLE)
        app.activate()
    close_by_file_exit(app)
    assert app.wait_exit() == 0


@scenario(editions=(16,))
def test_fold_hides_from_screen_reader(ctx):
    """Folded, what the fold hides is neither showing nor visible to a screen reader,
    the focused Roll button included; Space rolls, unfolds and shows them again."""
    app = ctx.start()
    pyatspi = dk._atspi()

    def reported(acc):
        state = acc.getState()
        return state.contains(pyatspi.STATE_SHOWING) or state.contains(pyatspi.STATE_VISIBLE)

    def controls():
        """The window's controls outside its menus, each with its place on the screen."""
        out = []
        for a in app.nodes():
            if a.getRole() in roles("LABEL", "PUSH_BUTTON", "PANEL", "STATUS_BAR") and not any(
                    p.getRole() in roles("MENU_BAR", "MENU") for p in ancestors(a)):
                out.append((a, a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)))
        return out

    app.key("alt+c", "h")
    wait_until(lambda: abs(app.geometry()[3] - app.mb - speed_bar_height(app)) <= 1, what="the window folded")
    app.wait_settled(app.wid)
    x, y, w, h = app.geometry()
    bottom = y + h
    hidden = [(a.getRoleName(), a.name) for a, (ex, ey, ew, eh) in controls() if ey >= bottom]
    assert len(hidden) >= 15, f"the dice, result, Roll and settings lie below the fold: {hidden}"
    told = [(a.getRoleName(), a.name) for a, (ex, ey, ew, eh) in controls() if ey >= bottom and reported(a)]
    assert not told, f"folded, these are reported showing or visible below the {h}-row window: {told}"
    bars = [a for a in app.nodes("ROLE_STATUS_BAR")]
    assert not any(reported(b) for b in bars), "folded, the status line behind the speed bar is reported showing"
    speed = [a.name for a, (ex, ey, ew, eh) in controls() if a.getRole() in roles("PUSH_BUTTON") and ey < bottom
             and reported(a)]
    assert speed == ["Exit", "Roll", "Help Contents", "About"], f"the speed bar's buttons shown: {speed}"
    assert focused_names(app) == ["Roll"], f"folded, the Roll button keeps the focus, not {focused_names(app)}"
    app.key("space")
    wait_until(lambda: app.geometry()[3] > h + speed_bar_height(app), what="Space to unfold the window")
    app.wait_settled(app.wid)
    wait_until(lambda: all(reported(a) for a, _ in controls() if a.getRole() not in roles("PANEL") or a.name),
               what="the controls showing again once unfolded")
    dice = app.dice()
    assert dice != ["X"] * 10 and dice[1:] == ["X"] * 9, f"Space rolled one die: {dice}"
    close_by_file_exit(app)
    assert app.wait_exit() == 0


# ------------------------------------------------------------------ with the screen reader Orca

RESULT_SPOKEN = re.compile(r"\b(\d+ Success(es)?|BOTCH !!!)")


def first_sentence(app):
    """The topic's first sentence under its title, as the help viewer holds it."""
    node = app.find("Help topic")
    text = node.queryText()
    lines = [l.strip() for l in text.getText(0, text.characterCount).split("\n") if l.strip()]
    return re.match(r"[^.:!?]*[.:!?]?", lines[1]).group(0)


@scenario(desktops=Desktop.TRAY_HOSTS, when_named=True)
def test_orca_speaks_the_game(ctx):
    """By keyboard with Orca: each roll's result spoken once and flat review
    reading it as before, F1 naming the help window and its topic, Say All
    reading the topic, Tab speaking a link as a link and Down the next line, the
    About box read whole."""
    missing = orca.tools_missing()
    assert not missing, f"Orca's test needs these installed: {', '.join(missing)}"
    app = ctx.start()
    reader = orca.Orca(ctx.desk)
    steps = []  # (what was done, where Orca's speech for it starts)

    def step(name):
        steps.append((name, reader.mark()))
        return steps[-1][1]

    def results_told(since):
        return [s for s in reader.spoken(since) if RESULT_SPOKEN.search(s)]

    try:
        reader.start()
        step("the main window")
        app.activate()
        reader.wait_said("Roll", steps[-1][1])
        shown = []
        rolls = step("three rolls by Space")
        for roll in range(1, 4):
            before = len(results_told(rolls))
            app.key("space")
            wait_until(lambda: len(results_told(rolls)) > before, timeout=15,
                       what=f"roll {roll}'s result spoken (Orca said {reader.spoken(rolls)})")
            shown.append(app.result())
        review = step("flat review, the line above Roll's (KP_7)")
        app.key("KP_Home")
        reader.wait_said(f"Result: {shown[-1]}", review)
        f1 = step("F1")
        app.key("F1")
        viewer = app.wait_window(HELP_TITLE)
        app.wait_settled(viewer)
        topic = help_topic_title(app)
        for text in (HELP_TITLE, topic):
            reader.wait_said(text, f1)
        sentence = first_sentence(app)
        say_all = step("Say All (KP_Add) in the help")
        app.key("KP_Add", wid=viewer)
        reader.wait_said(sentence, say_all, timeout=30)
        step("Control, which stops Say All")
        app.key("ctrl", wid=viewer)
        page = app.find("Help topic").queryText()
        # Orca leaves the caret where it stopped reading, past the first sentence
        # (or at the end, if it read to the end); then Tab goes on from there.
        wait_until(lambda: page.caretOffset > 0, what="Say All to stop and leave the caret")
        def caret_still():
            at = page.caretOffset
            try:
                stays(lambda: page.caretOffset == at, 0.5, "the caret")
                return True
            except AssertionError:
                return False

        wait_until(caret_still, what="the caret to settle where Say All stopped")
        tab = step("Tab in the help")
        app.key("Tab", wid=viewer)
        page_text = " ".join(page.getText(0, page.characterCount).split())
        wait_until(lambda: [s for s in reader.spoken(tab) if s.endswith(" link.") and s[:-6] in page_text],
                   what=f"Tab to speak a link of the topic with its text (Orca said {reader.spoken(tab)})")
        down = step("Down in the help")
        caret = page.caretOffset
        app.key("Down", wid=viewer)
        wait_until(lambda: page.caretOffset != caret, what="Down to move the caret")
        line = " ".join(page.getTextAtOffset(page.caretOffset, dk._atspi().TEXT_BOUNDARY_LINE_START)[0].split())
        reader.wait_said(line, down)
        back = step("Alt+F4 in the help")
        app.key("alt+F4", wid=viewer)
        app.wait_no_window(HELP_TITLE)
        app.activate()
        # Back in the main window Orca 43 says "Roll push button". Orca 48 may have
        # found the window active and its focus on Roll while it presented the F4 of
        # Alt+F4, taking Roll for its locus of focus then without a word, and then
        # passes over the focus event for the object it already has: that is Orca's
        # own doing, so it is enough that Orca knows Roll has the focus.
        wait_until(lambda: reader.said(("Roll push button", "Roll button"), back)
                   or reader.focused_on("button: 'Roll'", back),
                   what=f"Orca to say or take Roll as focused (it said {reader.spoken(back)})")
        about = step("Help > About...")
        # As close_by_file_exit: a menu opened while focus settles can close again; and
        # under load Orca's own handling of the keys has been seen to lose Alt+H three
        # times running, so the window is activated again before each try.
        for attempt in range(5):
            app.activate()
            app.key("alt+h", activate=False)
            try:
                wait_until(lambda: menu_item(app, "About...").getState().contains(dk._atspi().STATE_SHOWING),
                           timeout=4, what="the Help menu to open")
                break
            except dk.WaitTimeout:
                if attempt == 4:
                    raise
                app.key("Escape", activate=False)
        app.key("a", activate=False)
        box = app.wait_window(ABOUT_TITLE)
        reader.wait_said("Version 1.5", about)
        step("Return on OK")
        app.key("Return", wid=box)
        app.wait_no_window(ABOUT_TITLE)
    finally:
        reader.stop()
        marks = [m for _, m in steps] + [None]
        for (name, start), end in zip(steps, marks[1:]):
            print(f"  Orca after {name}: {reader.spoken(start, end)}")
            if name.startswith("Say All"):
                print(f"    and read: {reader.sent(start, end)}")
    line = reader.spoken(review, f1)
    assert not any("notification" in s for s in line), f"flat review reads only what the window shows: {line}"
    told = [s for s in reader.spoken(rolls, review) if RESULT_SPOKEN.search(s)]
    assert [RESULT_SPOKEN.search(s).group(1) for s in told] == shown, (
        f"each roll's result spoken once: shown {shown}, Orca said {told}")
    close_by_file_exit(app)
    assert app.wait_exit() == 0


def choose_tests(args):
    """The tests a run's options name, in the order they are defined; None after an error."""
    unregistered = [n for n, f in globals().items() if n.startswith("test_") and callable(f) and f not in SCENARIOS]
    if unregistered:
        print(f"error: tests without @scenario: {', '.join(unregistered)}")
        return None
    desktop = "wayland" if args.wayland else args.tray_host
    named = set(args.only or [])
    known = [t for t in SCENARIOS if args.edition in t.editions and (
        desktop in t.desktops or (t.of_the_wm and t.__name__ in named and desktop in Desktop.TRAY_HOSTS))]
    suite = [t for t in known if not t.when_named]
    tests = [t for t in known if t.__name__ in args.only] if args.only else suite
    unknown = set(args.only or []) - {t.__name__ for t in known}
    if unknown:
        print(f"error: no such tests: {', '.join(sorted(unknown))}")
        return None
    if args.part:
        part, parts = (int(v) for v in args.part.split("/"))
        if not 1 <= part <= parts:
            print(f"error: --part {args.part}: I must be from 1 to N")
            return None
        tests = tests[part - 1::parts]
    return tests


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--edition", type=int, choices=(16, 32), required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--shots", required=True, help="folder for the screenshots")
    ap.add_argument("--only", nargs="*", help="names of tests to run")
    ap.add_argument("--part", default=None, metavar="I/N",
                    help="run the I-th of N parts of the tests (every N-th from the I-th), for runs side by side")
    ap.add_argument("--screen", default=None, help="the virtual screen's size, WIDTHxHEIGHT (default 1024x768)")
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                    help="set in the program's environment (a theme, a font resolution)")
    ap.add_argument("--tray-host", choices=Desktop.TRAY_HOSTS, default="trayer",
                    help="the notification area for the 32-bit edition")
    ap.add_argument("--wm", choices=sorted(dk.WINDOW_MANAGERS), default="openbox",
                    help="the window manager of the X desktop")
    ap.add_argument("--wayland", action="store_true",
                    help="run on a headless Wayland compositor (sway) instead of Xvfb and a window manager")
    ap.add_argument("--list", action="store_true", help="print the names of the tests chosen, one a line, and end")
    args = ap.parse_args()
    tests = choose_tests(args)
    if tests is None:
        return 1
    if args.list:
        print("\n".join(t.__name__ for t in tests))
        return 0

    if args.wayland:
        missing = wl.tools_missing() + [t for t in dk.tools_missing() if t not in ("Xvfb", "xdotool", "openbox", "import", "xprop")]
        if args.wm != "openbox":
            print("error: --wm names an X window manager; a Wayland run has its compositor")
            return 1
    elif not dk.shutil.which("Xvfb") or not dk.shutil.which("xdotool"):
        print("SKIP: Xvfb or xdotool is not installed")
        return SKIP
    else:
        host_program = {"sni": None, "xfce": "xfce4-panel"}.get(args.tray_host, args.tray_host)
        host_missing = args.edition == 32 and host_program and not dk.shutil.which(host_program)
        missing = dk.tools_missing(args.wm) + ([host_program] if host_missing else [])
    if not ready_to_drive(missing, args.exe):
        return 1

    # A terminated run still takes its desktop down and says how far it got.
    def on_term(*_):
        raise Terminated()

    signal.signal(signal.SIGTERM, on_term)
    ed = Edition(args.edition)
    shutil.rmtree(args.shots, ignore_errors=True)  # no stale screenshots from an earlier run
    passed, failed = [], []
    log_dir = os.path.join(args.shots, "logs")
    try:
        run_tests(args, tests, ed, log_dir, passed, failed)
    except Terminated:
        print(f"terminated by SIGTERM: {len(passed)} passed, {len(failed)} failed before it")
        return 143
    print(f"{len(passed)} passed, {len(failed)} failed" + (f": {', '.join(failed)}" if failed else ""))
    return 0 if not failed else 1


class Terminated(BaseException):
    pass


def run_tests(args, tests, ed, log_dir, passed, failed):
    size = tuple(int(v) for v in args.screen.split("x")) if args.screen else None
    desktop_class, app_class = (wl.WaylandDesktop, wl.WaylandApp) if args.wayland else (Desktop, App)
    with desktop_class(tray=args.edition == 32 and not args.wayland, log_dir=log_dir, size=size,
                       tray_host=args.tray_host, **({} if args.wayland else {"wm": args.wm})) as desk:
        for test in tests:
            ctx = Context(desk, ed, os.path.abspath(args.exe), args.shots, test.__name__,
                          env=dict(e.split("=", 1) for e in args.env), app_class=app_class)
            run_one(test, ctx, passed, failed)


def ready_to_drive(missing, exe):
    """True when the tools, the AT-SPI bindings and the program are all there; else says what is not."""
    if missing:
        print(f"error: the end-to-end tests need these installed: {', '.join(missing)}")
        return False
    try:
        import gi  # noqa: F401  (pyatspi itself loads only once the desktop's buses are up)
        gi.require_version("Atspi", "2.0")
    except (ImportError, ValueError) as e:
        print(f"error: the AT-SPI Python bindings are missing (python3-pyatspi): {e}")
        return False
    if not os.access(exe, os.X_OK):
        print(f"error: {exe} is not an executable program")
        return False
    return True


def run_one(test, ctx, passed, failed):
    """Runs one test on its desktop; a failure leaves a screenshot and its traceback."""
    started = time.monotonic()
    try:
        test(ctx)
        leftovers = ctx.cleanup()
        assert not leftovers, f"the test left {len(leftovers)} program(s) running"
        passed.append(test.__name__)
        print(f"PASS {test.__name__} ({time.monotonic() - started:.1f}s)", flush=True)
    except Exception:
        try:
            ctx.desk.screenshot(os.path.join(ctx.shots, "failure.png"))
        except Exception:
            pass
        ctx.cleanup()
        failed.append(test.__name__)
        print(f"FAIL {test.__name__} ({time.monotonic() - started:.1f}s)", flush=True)
        traceback.print_exc(file=sys.stdout)


if __name__ == "__main__":
    sys.exit(main())

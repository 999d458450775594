#!/usr/bin/python3
"""Drives one program through one kind of action, over and over, and reports
how its memory grows.

    soak.py --exe build/dev/ui/vondrel32 --kind tray --warmup 200 --actions 2000 [--samples 4]

Runs on the X display of $DISPLAY (scripts/soak.sh makes a private one, with
a window manager and, for the tray, a notification area). The kinds:

  rolls   Return on the Roll button, which has the focus
  hints   Commands > Hints from the keyboard (Alt+C, T): the menu opens and
          closes, the hints go off or on
  tray    (vondrel32) minimized to the notification area by the window
          manager, restored by a left click on the icon
  fold    (vondrel16) Commands > Hide and Commands > Show: folded to the speed
          bar and unfolded again
  help    F1 opens the help viewer; the window manager's close closes it

A tray or fold action is the whole trip, out and back; a help action is an
opening and a closing. Each action waits for what it does to show on the X
server (a window mapped or gone, a size, the focus), then for the program to
answer a _NET_WM_PING, so that exactly one action is ever under way and the
program's queues stay short.

Memory is read from /proc/PID at the end of the warm-up and after each
stretch of actions, each time once the program has answered a ping and had a
moment's quiet:

  heap   size of the [heap] mapping: the main malloc arena, where the GUI
         thread's small allocations live; it never shrinks back from the top
         while something near the top is in use
  dirty  Private_Dirty of smaps_rollup: every page only this process has
         written (all arenas, the stacks, Qt's shared-memory images)
  rss    Rss of smaps_rollup, shared library and font pages included

The last line is "result" with the growth of each per 1,000 actions, in KB;
lines before it starting "sample" give the figures at each checkpoint.
Exit code 0, or 1 when the program could not be driven (it crashed, a
window never came), with the reason on standard error.
"""

import argparse
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

TITLE = "Vondrel 1.5"
HELP_TITLE = "Vondrel Help"

# ------------------------------------------------------------------ Xlib

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2
CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_MASKS = (1 << 19) | (1 << 20)  # notify and redirect, as a window manager is sent
XA_CARDINAL, XA_STRING, XA_WINDOW = 6, 31, 33

_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _load(name):
    path = ctypes.util.find_library(name)
    if not path:
        raise SystemExit(f"soak.py: lib{name} is missing (bash scripts/deps.sh test)")
    return ctypes.CDLL(path)


class X:
    """The few Xlib and XTest calls the driver needs."""

    def __init__(self):
        self.lib = x = _load("X11")
        self.xtst = _load("Xtst")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name, res, args in [
            ("XDefaultRootWindow", Window, [ctypes.c_void_p]),
            ("XInternAtom", Atom, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
            ("XQueryTree", ctypes.c_int, [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                                          ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]),
            ("XGetWindowAttributes", ctypes.c_int, [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]),
            ("XGetWindowProperty", ctypes.c_int,
             [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
              ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
              ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]),
            ("XFree", ctypes.c_int, [ctypes.c_void_p]),
            ("XSendEvent", ctypes.c_int, [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                                          ctypes.POINTER(XEvent)]),
            ("XSelectInput", ctypes.c_int, [ctypes.c_void_p, Window, ctypes.c_long]),
            ("XPending", ctypes.c_int, [ctypes.c_void_p]),
            ("XNextEvent", ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(XEvent)]),
            ("XFlush", ctypes.c_int, [ctypes.c_void_p]),
            ("XSync", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
            ("XStringToKeysym", ctypes.c_ulong, [ctypes.c_char_p]),
            ("XKeysymToKeycode", ctypes.c_ubyte, [ctypes.c_void_p, ctypes.c_ulong]),
            ("XGetInputFocus", ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]),
            ("XIconifyWindow", ctypes.c_int, [ctypes.c_void_p, Window, ctypes.c_int]),
            ("XDefaultScreen", ctypes.c_int, [ctypes.c_void_p]),
            ("XTranslateCoordinates", ctypes.c_int,
             [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]),
            ("XSetErrorHandler", ctypes.c_void_p, [_ERROR_HANDLER]),
            ("XGetSelectionOwner", Window, [ctypes.c_void_p, Atom]),
        ]:
            f = getattr(x, name)
            f.restype, f.argtypes = res, args
        t = self.xtst
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

        # Windows come and go under the driver's feet: an error on one that
        # has just gone is an answer ("not there"), never the end of the run.
        self._on_error = _ERROR_HANDLER(lambda d, e: 0)
        x.XSetErrorHandler(self._on_error)
        self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            raise SystemExit(f"soak.py: cannot open the display {os.environ.get('DISPLAY')!r}")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.screen = x.XDefaultScreen(self.dpy)
        self._atoms = {}
        self.pings = 0
        # Pongs come back to the root window, as to a window manager.
        x.XSelectInput(self.dpy, self.root, STRUCTURE_NOTIFY_MASK)

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.lib.XInternAtom(self.dpy, name.encode(), 0)
        return self._atoms[name]

    # ---- reading

    def children(self, w):
        root, parent = Window(), Window()
        kids, n = ctypes.POINTER(Window)(), ctypes.c_uint()
        if not self.lib.XQueryTree(self.dpy, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                                   ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            self.lib.XFree(kids)
        return out

    def attributes(self, w):
        a = XWindowAttributes()
        return a if self.lib.XGetWindowAttributes(self.dpy, w, ctypes.byref(a)) else None

    def viewable(self, w):
        a = self.attributes(w)
        return a is not None and a.map_state == IS_VIEWABLE

    def prop(self, w, name, kind=0, length=1024):
        """The bytes of a property, None when it is not there."""
        actual, fmt = Atom(), ctypes.c_int()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        ok = self.lib.XGetWindowProperty(self.dpy, w, self.atom(name), 0, length, 0, kind, ctypes.byref(actual),
                                         ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
        if ok != 0 or not data.value:
            return None
        try:
            if actual.value == 0:
                return None
            if fmt.value == 32:  # delivered as longs
                return list((ctypes.c_ulong * n.value).from_address(data.value))
            return ctypes.string_at(data.value, n.value * fmt.value // 8)
        finally:
            self.lib.XFree(data)

    def pid_of(self, w):
        v = self.prop(w, "_NET_WM_PID", XA_CARDINAL)
        return v[0] if v else None

    def title(self, w):
        v = self.prop(w, "_NET_WM_NAME", self.atom("UTF8_STRING")) or self.prop(w, "WM_NAME", XA_STRING)
        return v.decode("utf-8", "replace") if v else None

    def wm_class(self, w):
        """Instance and class names."""
        v = self.prop(w, "WM_CLASS", XA_STRING)
        return tuple(n.decode() for n in v.split(b"\0")[:2]) if v else ()

    def walk(self, w=None):
        """w and every window under it."""
        stack = [self.root if w is None else w]
        while stack:
            w = stack.pop()
            yield w
            stack.extend(self.children(w))

    def selection_owner(self, name):
        return self.lib.XGetSelectionOwner(self.dpy, self.atom(name))

    def focus(self):
        w, revert = Window(), ctypes.c_int()
        self.lib.XGetInputFocus(self.dpy, ctypes.byref(w), ctypes.byref(revert))
        return w.value

    def root_point(self, w, x, y):
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), Window()
        self.lib.XTranslateCoordinates(self.dpy, w, self.root, x, y, ctypes.byref(rx), ctypes.byref(ry),
                                       ctypes.byref(child))
        return rx.value, ry.value

    # ---- doing

    def _client_message(self, target, w, kind, data, mask):
        e = XEvent()
        e.xclient.type = CLIENT_MESSAGE
        e.xclient.window = w
        e.xclient.message_type = self.atom(kind)
        e.xclient.format = 32
        for i, v in enumerate(data):
            e.xclient.data[i] = v
        self.lib.XSendEvent(self.dpy, target, 0, mask, ctypes.byref(e))
        self.lib.XFlush(self.dpy)

    def activate(self, w):
        # As a pager asks: source 2, so the window manager does not refuse it.
        self._client_message(self.root, w, "_NET_ACTIVE_WINDOW", [2, 0, 0], SUBSTRUCTURE_MASKS)

    def close(self, w):
        # The window manager's close: WM_DELETE_WINDOW, as from the close box.
        self._client_message(w, w, "WM_PROTOCOLS", [self.atom("WM_DELETE_WINDOW"), 0], 0)

    def iconify(self, w):
        self.lib.XIconifyWindow(self.dpy, w, self.screen)
        self.lib.XFlush(self.dpy)

    def ping(self, w, timeout=10.0):
        """Sends the window a _NET_WM_PING and waits for its answer: the program
        has read everything sent before it."""
        self.pings += 1
        token = 0x50000000 + self.pings
        self._client_message(w, w, "WM_PROTOCOLS", [self.atom("_NET_WM_PING"), token, w], 0)
        deadline = time.monotonic() + timeout
        e = XEvent()
        while time.monotonic() < deadline:
            while self.lib.XPending(self.dpy):
                self.lib.XNextEvent(self.dpy, ctypes.byref(e))
                c = e.xclient
                if (e.type == CLIENT_MESSAGE and c.message_type == self.atom("WM_PROTOCOLS")
                        and c.data[0] == self.atom("_NET_WM_PING") and c.data[1] == token):
                    return True
            time.sleep(0.0005)
        return False

    def keycode(self, name):
        code = self.lib.XKeysymToKeycode(self.dpy, self.lib.XStringToKeysym(name.encode()))
        if not code:
            raise SystemExit(f"soak.py: no key for {name!r} on this keyboard")
        return code

    def key(self, combo):
        """Presses and releases a key, "alt+c" holding Alt round it."""
        names = [{"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}.get(n, n) for n in combo.split("+")]
        codes = [self.keycode(n) for n in names]
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 1, 0)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 0, 0)
        self.lib.XFlush(self.dpy)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, self.screen, x, y, 0)
        self.lib.XFlush(self.dpy)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.lib.XFlush(self.dpy)


# ------------------------------------------------------------------ waiting

class Stuck(Exception):
    pass


def wait_for(what, predicate, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Stuck(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.001)


# ------------------------------------------------------------------ memory

def memory(pid):
    """KB: the [heap] mapping's size, Private_Dirty and Rss."""
    heap = 0
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            if line.rstrip().endswith("[heap]"):
                lo, hi = line.split()[0].split("-")
                heap += (int(hi, 16) - int(lo, 16)) // 1024
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    return {"heap": heap, "dirty": fields["Private_Dirty"], "rss": fields["Rss"]}


# ------------------------------------------------------------------ the program

def _descends_from(pid, ancestor):
    while pid > 1:
        if pid == ancestor:
            return True
        try:
            with open(f"/proc/{pid}/stat") as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            return False
    return False


class Program:
    def __init__(self, x, exe, log, wrap=()):
        self.x = x
        self.exe = exe
        self.name = os.path.basename(exe)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        self.proc = subprocess.Popen([*wrap, exe], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.started = time.monotonic()
        self.pid = self.proc.pid if not wrap else None
        self.wid = wait_for("the main window", lambda: self.alive() and self.top_level(TITLE), timeout=60)
        wait_for("the main window to have the focus", lambda: self.x.focus() == self.wid)
        self.settle()
        self.menu = None  # the window of the menu last seen open
        self.icon = None

    def alive(self):
        if self.proc.poll() is not None:
            raise Stuck(f"{self.name} ended with code {self.proc.returncode}")
        return True

    def top_level(self, title):
        """The viewable client window of ours with that title (reparented into a frame)."""
        for frame in self.x.children(self.x.root):
            for w in [frame] + self.x.children(frame):
                if self.x.title(w) == title and self.x.viewable(w) and self.ours(self.x.pid_of(w)):
                    return w
        return None

    def ours(self, pid):
        if self.pid is None and pid and _descends_from(pid, self.proc.pid):
            self.pid = pid  # the program itself, under a wrapper such as heaptrack
        return pid is not None and pid == self.pid

    def popup(self):
        """A viewable override-redirect window of ours: an open menu."""
        if self.menu is not None and self.x.viewable(self.menu):
            return self.menu
        for w in self.x.children(self.x.root):
            a = self.x.attributes(w)
            if a and a.override_redirect and a.map_state == IS_VIEWABLE and self.ours(self.x.pid_of(w)):
                self.menu = w
                return w
        return None

    def tray_icon(self):
        """Our window docked in the notification area, once it is on screen."""
        if self.icon is not None and self.x.viewable(self.icon):
            return self.icon
        for frame in self.x.children(self.x.root):
            for panel in [frame] + self.x.children(frame):
                if "trayer" in self.x.wm_class(panel)[1:]:
                    break
            else:
                continue
            for w in self.x.walk(panel):
                if w != panel and self.name in self.x.wm_class(w) and self.x.viewable(w):
                    self.icon = w
                    return w
        return None

    def sync(self):
        self.alive()
        if not self.x.ping(self.wid):
            self.alive()
            raise Stuck(f"{self.name} did not answer a ping")

    def settle(self):
        """Everything sent has been handled, and a moment has passed for what it
        set off (a repaint, a deferred deletion)."""
        self.sync()
        time.sleep(0.1)
        self.sync()

    def menu_command(self, letter):
        """A Commands menu item by its letter: the menu opens and closes again."""
        self.x.key("alt+c")
        wait_for("the Commands menu to open", self.popup)
        self.x.key(letter)
        wait_for("the Commands menu to close", lambda: not self.popup())

    def exit(self):
        self.x.activate(self.wid)
        wait_for("the main window to have the focus", lambda: self.alive() and self.x.focus() == self.wid)
        self.x.key("alt+f")
        wait_for("the File menu to open", self.popup)
        self.x.key("x")
        try:
            return self.proc.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise Stuck(f"{self.name} did not end after File > Exit")

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


# ------------------------------------------------------------------ the actions

def roll(p):
    # The Roll button has the focus as long as the window does.
    if p.x.focus() != p.wid:
        raise Stuck("the main window lost the focus: Return would roll nothing")
    p.x.key("Return")
    p.sync()


def hints(p):
    p.menu_command("t")
    p.sync()


def tray(p):
    x = p.x
    x.iconify(p.wid)
    wait_for("the window to leave the screen", lambda: p.alive() and not x.viewable(p.wid))
    icon = wait_for("the icon in the notification area", lambda: p.alive() and p.tray_icon())
    # An icon docked a moment ago may not take a click yet: one that brought
    # nothing back within a second is clicked again.
    for attempt in range(5):
        a = x.attributes(icon)
        if a is None:
            break
        x.click(*x.root_point(icon, a.width // 2, a.height // 2))
        try:
            wait_for("a click on the icon to restore the window", lambda: p.alive() and x.viewable(p.wid),
                     timeout=1.0 if attempt < 4 else 10.0)
            break
        except Stuck:
            if attempt == 4:
                raise
    # Out of the way, as a hand leaves the icon: the next one docks elsewhere
    # than under the pointer.
    x.move(2, 2)
    wait_for("the icon to leave the notification area", lambda: p.alive() and not p.tray_icon())
    p.sync()


def fold(p):
    x = p.x
    full = x.attributes(p.wid).height
    p.menu_command("h")
    wait_for("the window to fold", lambda: p.alive() and x.attributes(p.wid).height < full)
    p.menu_command("s")
    wait_for("the window to unfold", lambda: p.alive() and x.attributes(p.wid).height == full)
    p.sync()


def help_viewer(p):
    x = p.x
    x.key("F1")
    viewer = wait_for("the help viewer", lambda: p.alive() and p.top_level(HELP_TITLE))
    # Shown and holding the focus before it is closed, as a reader would see it.
    wait_for("the help viewer to have the focus", lambda: x.focus() == viewer)
    x.close(viewer)
    wait_for("the help viewer to close", lambda: p.alive() and not x.viewable(viewer))
    x.activate(p.wid)
    wait_for("the main window to have the focus back", lambda: p.alive() and x.focus() == p.wid)
    p.sync()


KINDS = {"rolls": roll, "hints": hints, "tray": tray, "fold": fold, "help": help_viewer}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--kind", required=True, choices=sorted(KINDS))
    ap.add_argument("--warmup", type=int, default=200)
    ap.add_argument("--actions", type=int, default=2000)
    ap.add_argument("--samples", type=int, default=4, help="checkpoints after the warm-up (the last is the end)")
    ap.add_argument("--log", help="file for the program's output (default: discarded)")
    ap.add_argument("--wrap", default="", help="a command to run the program under, such as 'heaptrack -o FILE'")
    ap.add_argument("--terminate", action="store_true",
                    help="end with SIGTERM, not File > Exit: for a window without one, such as bench/plainqt's")
    args = ap.parse_args()

    x = X()
    if args.kind == "tray":
        try:
            wait_for("a notification area", lambda: x.selection_owner(f"_NET_SYSTEM_TRAY_S{x.screen}"), timeout=20)
        except Stuck as e:
            print(f"soak.py: {e}", file=sys.stderr)
            return 1
    x.move(2, 2)  # the pointer on the bare desktop, over no window of the program
    log = open(args.log, "ab") if args.log else subprocess.DEVNULL
    p = Program(x, os.path.abspath(args.exe), log, args.wrap.split())
    action = KINDS[args.kind]
    try:
        for _ in range(args.warmup):
            action(p)
        p.settle()
        start = memory(p.pid)
        started = time.monotonic()
        print(f"sample 0 at={started - p.started:.2f} " + " ".join(f"{k}={v}" for k, v in start.items()), flush=True)
        done = 0
        for i in range(1, args.samples + 1):
            until = args.actions * i // args.samples
            while done < until:
                action(p)
                done += 1
            p.settle()
            m = memory(p.pid)
            print(f"sample {done} at={time.monotonic() - p.started:.2f} " + " ".join(f"{k}={v}" for k, v in m.items()),
                  flush=True)
        seconds = time.monotonic() - started
        if args.terminate:
            p.proc.terminate()
            code = p.proc.wait(timeout=60)
            code = 0 if code in (0, -15) else code
        else:
            code = p.exit()
        if code != 0:
            raise Stuck(f"{p.name} exited with code {code} after File > Exit")
    except Stuck as e:
        p.kill()
        print(f"soak.py: {p.name}, {args.kind}: {e}", file=sys.stderr)
        return 1
    growth = {k: (m[k] - start[k]) * 1000 / args.actions for k in start}
    print(f"result actions={args.actions} seconds={seconds:.1f} "
          + " ".join(f"{k}={v:.1f}" for k, v in growth.items()), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

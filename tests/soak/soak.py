#!/usr/bin/python3
"""Drives one program through one kind of action, over and over, and reports
how its memory grows.

    soak.py --exe build/dev/ui/vondrel32 --kind tray --warmup 200 --actions 2000 [--samples 4]

Runs on a private desktop of its own, made by the end-to-end suite's
tests/e2e/desktop.py (Xvfb, a session bus, openbox and, for the tray,
trayer's notification area), and talks to its X server through
python3-xlib (desktop.XServer). The kinds:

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
stretch of actions, each time once the program has answered a ping and its
figures have held still from one ping to the next:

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
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop as dk  # noqa: E402

TITLE = "Vondrel 1.5"
HELP_TITLE = "Vondrel Help"


# ------------------------------------------------------------------ waiting

class Stuck(Exception):
    pass


def wait_for(what, predicate, timeout=10.0):
    """A bounded wait on a condition, polled often (an action takes a few
    milliseconds); a program found gone ends the wait at once."""
    gone = []

    def check():
        try:
            return predicate()
        except Stuck as e:
            gone.append(e)
            return True

    try:
        value = dk.wait_until(check, timeout=timeout, what=what, interval=0.001)
    except dk.WaitTimeout as e:
        raise Stuck(str(e)) from None
    if gone:
        raise gone[0]
    return value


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
    def __init__(self, desk, x, exe, log, wrap=()):
        self.x = x
        self.exe = exe
        self.name = os.path.basename(exe)
        env = dict(desk.env, QT_QPA_PLATFORM="xcb")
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
            if a and a.override_redirect and self.x.viewable(w) and self.ours(self.x.pid_of(w)):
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
        """Everything sent has been handled and what it set off (a repaint, a
        deferred deletion) has run: the memory figures hold still from one
        answered ping to the next. Returns them."""
        self.sync()
        last = memory(self.pid)

        def still():
            nonlocal last
            self.sync()
            now = memory(self.pid)
            same, last = now == last, now
            return now if same else None

        return wait_for("the memory figures to hold still", still, timeout=30)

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
        size = x.size(icon)
        if size is None:
            break
        x.click(*x.root_point(icon, size[0] // 2, size[1] // 2))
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
    full = x.size(p.wid)[1]
    p.menu_command("h")
    wait_for("the window to fold", lambda: p.alive() and x.size(p.wid)[1] < full)
    p.menu_command("s")
    wait_for("the window to unfold", lambda: p.alive() and x.size(p.wid)[1] == full)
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

    missing = dk.tools_missing() + [t for t in ["trayer"] if args.kind == "tray" and not shutil.which(t)]
    if missing:
        print(f"soak.py: {', '.join(missing)} missing (bash scripts/deps.sh test)", file=sys.stderr)
        return 1
    with dk.Desktop(tray=args.kind == "tray") as desk:
        return soak(desk, args)


def soak(desk, args):
    """The run on the desktop: warm-up, the stretches of actions, the samples and the result."""
    x = dk.XServer(desk.display)
    x.move(2, 2)  # the pointer on the bare desktop, over no window of the program
    log = open(args.log, "ab") if args.log else subprocess.DEVNULL
    try:
        p = Program(desk, x, os.path.abspath(args.exe), log, args.wrap.split())
    except Stuck as e:
        print(f"soak.py: {os.path.basename(args.exe)}, {args.kind}: {e}", file=sys.stderr)
        return 1
    action = KINDS[args.kind]
    try:
        for _ in range(args.warmup):
            action(p)
        start = p.settle()
        started = time.monotonic()
        print(f"sample 0 at={started - p.started:.2f} " + " ".join(f"{k}={v}" for k, v in start.items()), flush=True)
        done = 0
        for i in range(1, args.samples + 1):
            until = args.actions * i // args.samples
            while done < until:
                action(p)
                done += 1
            m = p.settle()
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

"""A private X desktop for driving the programs as a person would.

Desktop starts Xvfb on a free display, a session D-Bus, the accessibility
bus, a window manager (openbox unless another is asked for: xfwm4, metacity
or kwin_x11) and (on request) a trayer notification area. Every helper
process runs in its own process group and is ended with it, so nothing
outlives the suite even when a test fails half-way.

App starts one program on that desktop, finds its windows, clicks and types
with xdotool, takes screenshots with ImageMagick's import, and reads the
widgets through AT-SPI the way a screen reader does.

Synchronisation is always a bounded wait on a condition (wait_until), never
a fixed sleep.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

POLL = 0.05


class WaitTimeout(AssertionError):
    pass


def wait_until(predicate, timeout=10.0, what="condition", interval=POLL):
    """Polls predicate until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except Exception as e:  # a window or an accessible that is not there yet
            last_error = e
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            # (what may be a function, to tell the state the wait ended in)
            raise WaitTimeout(f"timed out after {timeout:.1f}s waiting for {what() if callable(what) else what}{detail}")
        time.sleep(interval)


def tools_missing(wm="openbox"):
    """Names of the programs the suite cannot run without."""
    needed = ["Xvfb", "xdotool", WINDOW_MANAGERS[wm][0][0], "dbus-daemon", "import", "xprop"]
    missing = [n for n in needed if shutil.which(n) is None]
    if not os.path.exists(AT_SPI_LAUNCHER):
        missing.append(AT_SPI_LAUNCHER)
    return missing


AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# The window managers a desktop can run: the command, and the name it gives
# itself on its _NET_SUPPORTING_WM_CHECK window once it manages the screen.
# Each as its desktop runs it, less session management and compositing
# (Xvfb has no GL for a compositor to draw with).
WINDOW_MANAGERS = {
    "openbox": (["openbox", "--sm-disable"], "Openbox"),
    "xfwm4": (["xfwm4", "--compositor=off"], "Xfwm4"),
    "metacity": (["metacity", "--sm-disable", "--no-composite"], "Metacity"),
    "kwin": (["kwin_x11"], "KWin"),
}


def _stop_group(proc, grace=3.0):
    """Ends a process started with start_new_session and everything it forked."""
    if proc is None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(timeout=grace)
    # Children that left the leader behind still carry the group id.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Desktop:
    WIDTH, HEIGHT = 1024, 768

    # The notification areas (XEmbed hosts) the suite can run on.
    TRAY_HOSTS = ("trayer", "tint2", "sni", "xfce")

    def __init__(self, tray=False, log_dir=None, size=None, tray_host="trayer", wm="openbox"):
        if size:
            self.WIDTH, self.HEIGHT = size
        self.want_tray = tray
        assert tray_host in self.TRAY_HOSTS, tray_host
        self.tray_host = tray_host
        assert wm in WINDOW_MANAGERS, wm
        self.wm = wm
        self.tmp = tempfile.mkdtemp(prefix="vondrel-e2e-")
        self.log_dir = log_dir or self.tmp
        os.makedirs(self.log_dir, exist_ok=True)
        self.procs = {}
        self.env = None
        self.display = None

    # ------------------------------------------------------------ lifecycle

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _spawn(self, name, argv, **kw):
        log = open(os.path.join(self.log_dir, f"{name}.log"), "ab")
        kw.setdefault("stdout", log)
        kw.setdefault("stderr", log)
        kw.setdefault("env", self.env)
        proc = subprocess.Popen(argv, start_new_session=True, stdin=subprocess.DEVNULL, **kw)
        log.close()
        self.procs[name] = proc
        return proc

    def _read_line_from_fd(self, fd, proc, what, timeout=15.0):
        deadline = time.monotonic() + timeout
        data = b""
        os.set_blocking(fd, False)
        while b"\n" not in data:
            if proc.poll() is not None:
                raise RuntimeError(f"{what} ended early with code {proc.returncode}")
            if time.monotonic() >= deadline:
                raise WaitTimeout(f"timed out waiting for {what}")
            try:
                chunk = os.read(fd, 256)
                if chunk:
                    data += chunk
                    continue
            except BlockingIOError:
                pass
            time.sleep(POLL)
        return data.split(b"\n", 1)[0].decode().strip()

    def start(self):
        self.env = self._private_env()
        self.start_display()
        self.start_buses()
        self.start_window_manager()
        if self.want_tray:
            self.start_tray()
        # Point this process at the private desktop before pyatspi loads.
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            if k in self.env:
                os.environ[k] = self.env[k]

    def _private_env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                            "XAUTHORITY", "SESSION_MANAGER", "QT_QPA_PLATFORM")}
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        env["HOME"] = os.path.join(self.tmp, "home")
        os.makedirs(env["HOME"])
        env["NO_AT_BRIDGE"] = "0"
        return env

    def start_display(self):
        # Xvfb picks a free display and writes its number to the pipe.
        r, w = os.pipe()
        xvfb = self._spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0",
                                    f"{self.WIDTH}x{self.HEIGHT}x24", "-nolisten", "tcp", "-dpi", "96"],
                           pass_fds=(w,))
        os.close(w)
        try:
            number = self._read_line_from_fd(r, xvfb, "Xvfb's display number")
        finally:
            os.close(r)
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display

    def start_buses(self):
        """The session bus (its address comes back on a pipe) and the accessibility
        bus, which the programs and pyatspi find through it."""
        r, w = os.pipe()
        dbus = self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--print-address={w}"], pass_fds=(w,))
        os.close(w)
        try:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line_from_fd(r, dbus, "the session bus address")
        finally:
            os.close(r)
        self._spawn("atspi", [AT_SPI_LAUNCHER, "--launch-immediately"])
        wait_until(self._a11y_bus_ready, timeout=15, what="the accessibility bus")

    def _start_until_ready(self, name, argv, ready, what, attempts, between=None, env=None):
        """Starts a helper until it works: ready(proc) waits and returns something
        truthy for a working one. One that dies or stalls (as trayer and openbox
        have been seen to on a loaded machine) is replaced; why goes to its log."""
        for attempt in range(1, attempts + 1):
            proc = self._spawn(name, argv, **({"env": env} if env else {}))
            try:
                value = ready(proc)
                if proc.poll() is None and value:
                    return value
                reason = f"{what} ended with code {proc.returncode}"
            except WaitTimeout as e:
                reason = str(e)
            with open(os.path.join(self.log_dir, f"{name}.log"), "a") as log:
                log.write(f"\n-- attempt {attempt}: {reason}; starting a new one\n")
            _stop_group(self.procs.pop(name, None))
            if attempt == attempts:
                raise WaitTimeout(f"no working {what} after {attempts} attempts: {reason}")
            if between:
                between()

    def start_window_manager(self):
        """Starts the window manager and waits until it manages the screen: its check
        window on the root names it. One that cannot start fails the run with its log."""
        argv, name = WINDOW_MANAGERS[self.wm]
        env = None
        if self.wm == "kwin":
            # Compositing off, as for the others; its own crash handler would hold a dead one.
            env = dict(self.env, KWIN_COMPOSE="N", KDE_DEBUG="1", QT_QPA_PLATFORM="xcb")
            self.start_global_shortcuts()

        def ready(wm):
            return wait_until(lambda: wm.poll() is not None or self.window_manager_name() == name,
                              timeout=30, what=f"{argv[0]} to take over the screen")

        try:
            self._start_until_ready("wm", argv, ready, argv[0], attempts=2, env=env)
        except WaitTimeout as e:
            with open(os.path.join(self.log_dir, "wm.log"), errors="replace") as f:
                tail = f.read()[-2000:]
            raise WaitTimeout(f"{e}; its log ends:\n{tail}") from None

    # Where Plasma 6 keeps the daemon of global shortcuts (Alt+F4 among them), which its
    # session starts; KWin 5's is started by the session bus when first asked.
    GLOBAL_SHORTCUTS = "/usr/lib/x86_64-linux-gnu/libexec/kglobalacceld"

    def start_global_shortcuts(self):
        if not os.path.exists(self.GLOBAL_SHORTCUTS):
            return
        self._spawn("kglobalaccel", [self.GLOBAL_SHORTCUTS], env=dict(self.env, QT_QPA_PLATFORM="xcb"))
        wait_until(lambda: self.bus_name_owned("org.kde.kglobalaccel"), timeout=15,
                   what="the global shortcuts daemon on the session bus")

    def window_manager_name(self):
        """The _NET_WM_NAME of the window manager's check window, once the root names one."""
        m = re.search(r"window id # (0x[0-9a-f]+)", self.xprop_root("_NET_SUPPORTING_WM_CHECK"))
        if not m:
            return None
        out = self.run(["xprop", "-id", m.group(1), "_NET_WM_NAME"], check=False)
        m = re.search(r'=\s*"(.*)"', out)
        return m.group(1) if m else None

    def _a11y_bus_ready(self):
        # Asks the bus itself: a call to org.a11y.Bus would start a second launcher by activation.
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                             env=self.env, capture_output=True, text=True, timeout=5)
        return out.returncode == 0 and "boolean true" in out.stdout

    def _tray_argv(self):
        if self.tray_host == "xfce":
            # One panel holding only the status tray (XEmbed and StatusNotifier).
            for prop, kind, value, array in (("/panels", "int", "1", True), ("/panels/panel-1/plugin-ids", "int", "1", True),
                                             ("/panels/panel-1/size", "uint", "28", False),
                                             ("/panels/panel-1/length", "uint", "20", False),
                                             ("/plugins/plugin-1", "string", "systray", False)):
                self.run(["xfconf-query", "-c", "xfce4-panel", "-p", prop, "-n"] + (["-a"] if array else [])
                         + ["-t", kind, "-s", value])
            return ["xfce4-panel"]
        if self.tray_host == "sni":
            return [shutil.which("python3", path="/usr/bin") or "python3",
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_host.py")]
        if self.tray_host == "tint2":
            # A panel with nothing but its notification area, at the bottom right.
            config = os.path.join(self.tmp, "tint2rc")
            with open(config, "w") as f:
                f.write("panel_items = S\npanel_size = 100 28\npanel_position = bottom right horizontal\n"
                        "panel_background_id = 0\nsystray_padding = 2 2 4\nsystray_icon_size = 22\n"
                        "wm_menu = 0\npanel_dock = 0\nautohide = 0\nstrut_policy = none\n")
            return ["tint2", "-c", config]
        return ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                "--width", "100", "--heighttype", "pixel", "--height", "28",
                "--transparent", "false", "--SetDockType", "true", "--SetPartialStrut", "false"]

    def start_tray(self):
        host = self.tray_host
        window_class = "xfce4-panel" if host == "xfce" else host

        def ready(proc):
            wait_until(lambda: self.tray_owned() or proc.poll() is not None, timeout=20,
                       what=f"{host} to own the notification area")
            if host == "sni":  # a host with no window of its own
                return True
            found = wait_until(lambda: self.search(["--class", window_class], visible=True) or proc.poll() is not None,
                               timeout=20, what=f"{host}'s window")
            return found if found is not True else None

        found = self._start_until_ready(
            "tray", self._tray_argv(), ready, host, attempts=3,
            between=lambda: wait_until(lambda: not self.tray_owned(), timeout=10,
                                       what="the notification area to close"))
        self.tray_window = found[0] if isinstance(found, list) else None

    def tray_running(self):
        return "tray" in self.procs and self.procs["tray"].poll() is None

    def stop_tray(self):
        _stop_group(self.procs.pop("tray", None))
        wait_until(lambda: not self.tray_owned(), timeout=10, what="the notification area to close")

    def tray_owned(self):
        """Whether some window owns the notification-area selection of screen 0
        (for a StatusNotifier host: whether the watcher is on the bus)."""
        if self.tray_host in ("sni", "xfce"):
            return self.bus_name_owned("org.kde.StatusNotifierWatcher")
        return self.selection_owner("_NET_SYSTEM_TRAY_S0") != 0

    def bus_name_owned(self, name):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                             env=self.env, capture_output=True, text=True, timeout=5)
        return out.returncode == 0 and "boolean true" in out.stdout

    def sni_items(self):
        """The StatusNotifier items the watcher lists, as "bus name/object path"."""
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                              "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                              "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"],
                             env=self.env, capture_output=True, text=True, timeout=5)
        return re.findall(r'string "([^"]*)"', out.stdout) if out.returncode == 0 else []

    def selection_owner(self, name):
        import ctypes
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise RuntimeError(f"cannot open display {self.display}")
        try:
            return x11.XGetSelectionOwner(dpy, x11.XInternAtom(dpy, name.encode(), 0))
        finally:
            x11.XCloseDisplay(dpy)

    def stop(self):
        for name in ("tray", "wm", "atspi", "dbus", "xvfb"):
            _stop_group(self.procs.pop(name, None))
        for proc in list(self.procs.values()):
            _stop_group(proc)
        self.procs.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # ------------------------------------------------------------ X helpers

    def x_server(self):
        """The driver's own connection to this desktop's X server (XServer), made once."""
        if getattr(self, "_x_server", None) is None:
            self._x_server = XServer(self.display)
        return self._x_server

    def run(self, argv, check=True, timeout=10):
        out = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and out.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} failed ({out.returncode}): {out.stderr.strip()}")
        return out.stdout

    def xdotool(self, *args, check=True):
        return self.run(["xdotool", *map(str, args)], check=check)

    def xprop_root(self, prop):
        return self.run(["xprop", "-root", prop], check=False)

    def search(self, criteria, visible=False):
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + criteria
        out = self.run(argv, check=False)
        return [int(line) for line in out.split()]

    def geometry(self, wid):
        """Position (root coordinates) and size of a window's inside.

        Read with xwininfo: xdotool's getwindowgeometry counts the frame of a
        reparenting window manager twice in the position."""
        out = self.run(["xwininfo", "-id", str(wid)])

        def field(label):
            return int(re.search(label + r":\s*(-?\d+)", out).group(1))

        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def frame_extents(self, wid):
        """left, right, top, bottom of the frame the window manager draws round a window."""
        out = self.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False)
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(g) for g in m.groups()) if m else None

    def wm_state(self, wid):
        """The ICCCM state of a client window: 'Normal', 'Iconic', 'Withdrawn' or None."""
        out = self.run(["xprop", "-id", str(wid), "WM_STATE"], check=False)
        m = re.search(r"window state:\s*(\w+)", out)
        return m.group(1) if m else None

    def is_viewable(self, wid):
        out = self.run(["xwininfo", "-id", str(wid)], check=False)
        return "IsViewable" in out

    def mapped_top_windows(self):
        """The root window's children on screen: frames, panels, menus."""
        out = self.run(["xwininfo", "-root", "-children"], check=False)
        ids = [int(i, 16) for i in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]
        return {w for w in ids if self.is_viewable(w)}

    def tray_icons(self):
        """Program windows docked into the notification area: the ones with a WM_CLASS in its window tree
        (on a StatusNotifier host, the items it lists)."""
        if self.tray_host in ("sni", "xfce"):
            return self.sni_items()
        out = self.run(["xwininfo", "-tree", "-id", str(self.tray_window)], check=False)
        pattern = r'^\s+(0x[0-9a-f]+) .*\("[^"]*" "[^"]*"\)'
        icons = [int(m.group(1), 16) for m in re.finditer(pattern, out, re.M)]
        return [w for w in icons if self.is_viewable(w)]

    def screenshot(self, path, wid="root"):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.run(["import", "-window", str(wid), path], timeout=20)
        return path

    def pixels(self, wid, x, y, w, h):
        """RGB triples of a rectangle of a window, row by row."""
        out = subprocess.run(["import", "-window", str(wid), "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                              "-depth", "8", "rgb:-"], env=self.env, capture_output=True, timeout=20, check=True)
        data = out.stdout
        return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


# ---------------------------------------------------------------- programs

def _atspi():
    import pyatspi  # loads only once the desktop has set the bus addresses
    return pyatspi


def _limiter(limits):
    """What a child runs before it starts the program: sets its resource limits."""
    if not limits:
        return None
    import resource

    def apply():
        for which, pair in limits.items():
            resource.setrlimit(which, pair)
    return apply


class App:
    """One run of a program on a Desktop."""

    TITLE = "Vondrel 1.5"
    PLATFORM = "xcb"

    def __init__(self, desktop, exe, shots_dir, name="app", env=None, limits=None):
        """limits: {resource.RLIMIT_...: (soft, hard)} set on the program before it starts."""
        self.d = desktop
        self.exe = exe
        # The program's own name: its window class and its name on the accessibility bus.
        self.program = os.path.basename(exe)
        self.shots_dir = shots_dir
        env = dict(desktop.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   QT_QPA_PLATFORM=self.PLATFORM, **(env or {}))
        self.log_path = os.path.join(desktop.log_dir, f"{name}.log")
        log = open(self.log_path, "ab")
        self.proc = subprocess.Popen([exe], env=env, start_new_session=True, stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=log, preexec_fn=_limiter(limits))
        log.close()
        self.wid = None
        self._acc_app = None

    # ------------------------------------------------------------ process

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=10):
        wait_until(lambda: not self.running(), timeout=timeout, what=f"{os.path.basename(self.exe)} to end")
        return self.proc.returncode

    def kill(self):
        _stop_group(self.proc, grace=2)

    # ------------------------------------------------------------ windows

    def windows(self, title, visible=True):
        """Windows of this process whose title is exactly title."""
        pattern = "^" + re.escape(title) + "$"
        wids = self.d.search(["--name", pattern], visible=visible)
        mine = []
        for w in wids:
            pid = self.d.xdotool("getwindowpid", w, check=False).strip()
            if pid == str(self.proc.pid):
                mine.append(w)
        return mine

    def visible_windows(self):
        """Every window of this process that is mapped, in xdotool's order."""
        return self.d.search(["--pid", str(self.proc.pid)], visible=True)

    def wait_window(self, title, timeout=10, visible=True):
        return wait_until(lambda: self.windows(title, visible), timeout=timeout,
                          what=f"a window titled {title!r}")[0]

    def wait_no_window(self, title, timeout=10):
        wait_until(lambda: not self.windows(title, visible=True), timeout=timeout,
                   what=f"the window titled {title!r} to go")

    def start(self):
        """Waits for the main window to be on screen and to have settled."""
        self.wid = self.wait_window(self.TITLE, timeout=20)
        self.wait_settled(self.wid)
        self.accessible()  # and for the program to be reachable by a screen reader
        return self

    def sync(self, timeout=10):
        """Waits until the program has handled everything sent to it so far:
        its main window answers a _NET_WM_PING."""
        if not self.d.x_server().ping(self.wid, timeout):
            raise WaitTimeout(f"{self.program} did not answer a ping within {timeout:.0f}s")

    def wait_settled(self, wid, timeout=10):
        """Waits until the window is mapped, framed and has kept still for a few polls."""
        seen = []

        def still():
            if not self.d.is_viewable(wid) or self.d.frame_extents(wid) is None:
                seen.clear()
                return False
            seen.append(self.d.geometry(wid))
            return len(seen) >= 4 and len(set(seen[-4:])) == 1

        wait_until(still, timeout=timeout, what=f"window {wid} to settle")
        return seen[-1]

    def geometry(self, wid=None):
        return self.d.geometry(wid or self.wid)

    # ------------------------------------------------------------ input

    def activate(self, wid=None):
        wid = wid or self.wid
        self.d.xdotool("windowactivate", "--sync", wid, check=False)
        wait_until(lambda: self.d.xdotool("getactivewindow", check=False).strip() == str(wid),
                   what=f"window {wid} to be active")

    def click(self, x, y, button=1, wid=None):
        """Clicks at a point given relative to the window's inside (menu bar included)."""
        self.d.xdotool("mousemove", "--window", wid or self.wid, x, y, "click", button)

    def press(self, x, y, button=1, wid=None):
        self.d.xdotool("mousemove", "--window", wid or self.wid, x, y, "mousedown", button)

    def release(self, button=1):
        self.d.xdotool("mouseup", button)

    def move_mouse(self, x, y, wid=None):
        self.d.xdotool("mousemove", "--window", wid or self.wid, x, y)

    def key(self, *keys, wid=None, activate=True):
        """Sends keys to the window of the program (activated first unless told not:
        an open menu would close)."""
        if activate:
            self.activate(wid)
        self.d.xdotool("key", "--clearmodifiers", *keys)

    # ------------------------------------------------------------ screenshots

    _steps = {}  # screenshot numbers run on across the programs a test starts

    def shot(self, name, wid=None):
        step = App._steps[self.shots_dir] = App._steps.get(self.shots_dir, 0) + 1
        name = re.sub(r"[^\w+]+", "-", name).strip("-")
        path = os.path.join(self.shots_dir, f"{step:02d}-{name}.png")
        return self.d.screenshot(path, wid or "root")

    # ------------------------------------------------------------ AT-SPI

    def accessible(self, timeout=15):
        """The program's application object on the accessibility bus."""
        pyatspi = _atspi()

        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is None:
                    continue
                try:
                    # By name, as a screen reader lists it; the process tells two copies apart.
                    if app.name == self.program and app.get_process_id() == self.proc.pid:
                        return app
                except Exception:
                    continue
            return None

        if self._acc_app is None:
            self._acc_app = wait_until(find, timeout=timeout, what="the program on the accessibility bus")
        return self._acc_app

    def nodes(self, role=None):
        """Every accessible of the program, walked from the application down, fresh from the program."""
        pyatspi = _atspi()
        out = []

        def walk(acc):
            try:
                acc.clearCache()
            except Exception:
                pass
            out.append(acc)
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is not None:
                    walk(child)

        walk(self.accessible())
        if role is not None:
            out = [a for a in out if a.getRole() == getattr(pyatspi, role)]
        return out

    def names(self, role=None):
        return [a.name for a in self.nodes(role)]

    def labelled(self, prefix):
        """Text after 'prefix: ' of the one label whose accessible name starts so."""
        found = [n for n in self.names("ROLE_LABEL") if n.startswith(prefix + ": ")]
        if len(found) != 1:
            raise AssertionError(f"expected one label named {prefix!r}, found {found!r}")
        return found[0][len(prefix) + 2:]

    def find(self, name, role=None, showing=None):
        pyatspi = _atspi()
        for a in self.nodes(role):
            if a.name != name:
                continue
            if showing is not None:
                is_showing = a.getState().contains(pyatspi.STATE_SHOWING)
                if is_showing != showing:
                    continue
            return a
        return None

    def dice(self):
        return [self.labelled(f"Die {i}") for i in range(1, 11)]

    def result(self):
        return self.labelled("Result")

    def settings(self):
        return int(self.labelled("Number of dice")), int(self.labelled("Difficulty"))

    def status_line(self):
        """The status line's text, as a screen reader reads it: the name of the status bar."""
        bars = self.nodes("ROLE_STATUS_BAR")
        assert len(bars) == 1, f"expected one status bar, found {len(bars)}"
        # With a listener registered the client keeps the name and updates it
        # from the events, so the events that arrived are taken in first.
        self.pump_events(0)
        return bars[0].name

    def listen(self, event_type):
        """Starts recording accessibility events of this type from the program;
        returns the list they are added to as (role name, event type, the new
        value, or the source's name when it arrives)."""
        pyatspi = _atspi()
        seen = []

        def record(event):
            try:
                if event.host_application.get_process_id() == self.proc.pid:
                    data = event.any_data if isinstance(event.any_data, str) else event.source.name
                    seen.append((event.source.getRoleName(), event.type, data))
            except Exception:
                pass

        pyatspi.Registry.registerEventListener(record, event_type)
        self._listeners = getattr(self, "_listeners", []) + [(record, event_type)]
        return seen

    def pump_events(self, seconds=0.3):
        """Lets the recorded accessibility events arrive."""
        from gi.repository import GLib
        end = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= end:
                return
            time.sleep(POLL)


# ---------------------------------------------------------------- the X protocol

class XServer:
    """A connection of the driver's own to the desktop's X server, through
    python3-xlib: for drivers that act thousands of times, where a program
    started per step (xdotool, xwininfo) would cost more than the step.
    Keys and clicks go through XTest; window state is read from the server;
    ping() tells when a program has handled everything sent before.

    Windows come and go under a driver's feet: an error on one that has just
    gone is an answer ("not there"), never the end of the run."""

    def __init__(self, display_name):
        from Xlib import X, display, error
        from Xlib.ext import xtest
        self._X, self._error, self._xtest = X, error, xtest
        self.dpy = display.Display(display_name)
        self.dpy.set_error_handler(lambda *args: None)
        self.screen = self.dpy.get_default_screen()
        self.root = self.dpy.screen().root.id
        self._atoms = {}
        self.pings = 0
        # Pongs come back to the root window, as to a window manager.
        self._window(self.root).change_attributes(event_mask=X.StructureNotifyMask)
        self.dpy.sync()

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.dpy.intern_atom(name)
        return self._atoms[name]

    def _window(self, w):
        return self.dpy.create_resource_object("window", w)

    # ---- reading

    def children(self, w):
        try:
            return [c.id for c in self._window(w).query_tree().children]
        except self._error.XError:
            return []

    def attributes(self, w):
        """map_state and override_redirect of a window, None when it is gone."""
        try:
            return self._window(w).get_attributes()
        except self._error.XError:
            return None

    def size(self, w):
        try:
            g = self._window(w).get_geometry()
            return g.width, g.height
        except self._error.XError:
            return None

    def viewable(self, w):
        a = self.attributes(w)
        return a is not None and a.map_state == self._X.IsViewable

    def prop(self, w, name, kind):
        try:
            p = self._window(w).get_full_property(self.atom(name), kind)
        except self._error.XError:
            return None
        return p.value if p is not None else None

    def pid_of(self, w):
        v = self.prop(w, "_NET_WM_PID", self._X.AnyPropertyType)
        return int(v[0]) if v is not None and len(v) else None

    def title(self, w):
        v = self.prop(w, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if v is None:
            v = self.prop(w, "WM_NAME", self._X.AnyPropertyType)
        if v is None:
            return None
        return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)

    def wm_class(self, w):
        """Instance and class names."""
        v = self.prop(w, "WM_CLASS", self._X.AnyPropertyType)
        if not v:
            return ()
        v = v if isinstance(v, bytes) else v.encode()
        return tuple(n.decode() for n in v.split(b"\0")[:2])

    def walk(self, w=None):
        """w and every window under it."""
        stack = [self.root if w is None else w]
        while stack:
            w = stack.pop()
            yield w
            stack.extend(self.children(w))

    def selection_owner(self, name):
        owner = self.dpy.get_selection_owner(self.atom(name))
        return owner if isinstance(owner, int) else owner.id

    def focus(self):
        f = self.dpy.get_input_focus().focus
        return f if isinstance(f, int) else f.id

    def root_point(self, w, x, y):
        try:
            t = self._window(self.root).translate_coords(self._window(w), x, y)
            return t.x, t.y
        except self._error.XError:
            return x, y

    # ---- doing

    def _client_message(self, target, w, kind, data, mask):
        from Xlib.protocol import event
        e = event.ClientMessage(window=self._window(w), client_type=self.atom(kind),
                                data=(32, (list(data) + [0] * 5)[:5]))
        self._window(target).send_event(e, event_mask=mask)
        self.dpy.flush()

    def activate(self, w):
        # As a pager asks: source 2, so the window manager does not refuse it.
        X = self._X
        self._client_message(self.root, w, "_NET_ACTIVE_WINDOW", [2, 0, 0],
                             X.SubstructureNotifyMask | X.SubstructureRedirectMask)

    def close(self, w):
        # The window manager's close: WM_DELETE_WINDOW, as from the close box.
        self._client_message(w, w, "WM_PROTOCOLS", [self.atom("WM_DELETE_WINDOW"), 0], 0)

    def iconify(self, w):
        from Xlib import Xutil
        X = self._X
        self._client_message(self.root, w, "WM_CHANGE_STATE", [Xutil.IconicState],
                             X.SubstructureNotifyMask | X.SubstructureRedirectMask)

    def ping(self, w, timeout=10.0):
        """Sends the window a _NET_WM_PING and waits for its answer: the program
        has read everything sent before it. False when none came."""
        self.pings += 1
        token = 0x50000000 + self.pings
        ping = self.atom("_NET_WM_PING")
        self._client_message(w, w, "WM_PROTOCOLS", [ping, token, w], 0)

        def answered():
            while self.dpy.pending_events():
                e = self.dpy.next_event()
                if (e.type == self._X.ClientMessage and e.client_type == self.atom("WM_PROTOCOLS")
                        and e.data[1][0] == ping and e.data[1][1] == token):
                    return True
            return False

        try:
            return wait_until(answered, timeout=timeout, what="a pong", interval=0.0005)
        except WaitTimeout:
            return False

    def keycode(self, name):
        from Xlib import XK
        code = self.dpy.keysym_to_keycode(XK.string_to_keysym(name))
        if not code:
            raise ValueError(f"no key for {name!r} on this keyboard")
        return code

    def key(self, combo):
        """Presses and releases a key, "alt+c" holding Alt round it."""
        names = [{"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}.get(n, n) for n in combo.split("+")]
        codes = [self.keycode(n) for n in names]
        for c in codes:
            self._xtest.fake_input(self.dpy, self._X.KeyPress, c)
        for c in reversed(codes):
            self._xtest.fake_input(self.dpy, self._X.KeyRelease, c)
        self.dpy.flush()

    def move(self, x, y):
        self._xtest.fake_input(self.dpy, self._X.MotionNotify, x=x, y=y)
        self.dpy.flush()

    def click(self, x, y, button=1):
        self.move(x, y)
        self._xtest.fake_input(self.dpy, self._X.ButtonPress, button)
        self._xtest.fake_input(self.dpy, self._X.ButtonRelease, button)
        self.dpy.flush()

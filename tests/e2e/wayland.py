"""The same private desktop on Wayland: sway's headless backend as the
compositor, wtype for the keyboard, grim for screenshots and sway's own
messages for the windows. sway will not run as root, so under root the
compositor runs as nobody; the programs reach its socket by its path.

There is no pointer here (the tests work by keyboard and through AT-SPI) and
no notification area: sway offers no minimize, and no StatusNotifier watcher
runs."""

import json
import os
import re
import shutil
import subprocess

from desktop import App, Desktop, wait_until


def tools_missing():
    return [n for n in ("sway", "swaymsg", "wtype", "grim") if shutil.which(n) is None]


class WaylandDesktop(Desktop):
    def start_display(self):
        # The compositor's own runtime directory, private to the user it runs as.
        wl_dir = os.path.join(self.tmp, "compositor")
        os.makedirs(wl_dir, mode=0o700)
        config = os.path.join(wl_dir, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {self.WIDTH}x{self.HEIGHT}\n")
        argv = ["sway", "-c", config]
        if os.geteuid() == 0:
            os.chmod(self.tmp, 0o711)  # for nobody to reach its directory
            shutil.chown(wl_dir, "nobody", "nogroup")
            shutil.chown(config, "nobody", "nogroup")
            argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + argv
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": wl_dir, "XDG_RUNTIME_DIR": wl_dir,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        log = open(os.path.join(self.log_dir, "sway.log"), "ab")
        self.procs["sway"] = subprocess.Popen(argv, env=env, start_new_session=True, stdin=subprocess.DEVNULL,
                                              stdout=log, stderr=log)
        log.close()

        def sockets():
            if self.procs["sway"].poll() is not None:
                raise RuntimeError(f"sway ended with code {self.procs['sway'].returncode}; see sway.log")
            names = os.listdir(wl_dir)
            display = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return (display[0], ipc[0]) if display and ipc else None

        display, ipc = wait_until(sockets, timeout=20, what="sway's sockets")
        self.display = os.path.join(wl_dir, display)
        self.ipc = os.path.join(wl_dir, ipc)
        self.env["WAYLAND_DISPLAY"] = self.display
        wait_until(lambda: self.msg("get_outputs"), timeout=10, what="sway's output")
        # A keyboard that stays: with none, no window has the keyboard focus
        # between the keys typed (each run of wtype brings and takes its own).
        self._spawn("keyboard", ["wtype", "-s", str(24 * 3600 * 1000)])
        wait_until(lambda: any(i.get("type") == "keyboard" for i in self.msg("get_inputs") or []),
                   timeout=10, what="the lasting keyboard")

    def start_window_manager(self):
        pass  # the compositor is the window manager

    def start_tray(self):
        raise RuntimeError("no notification area on this desktop")

    def tray_running(self):
        return False

    def stop(self):
        from desktop import _stop_group
        for name in ("keyboard", "sway"):
            _stop_group(self.procs.pop(name, None))
        super().stop()

    # ------------------------------------------------------------ compositor

    def msg(self, kind, *command):
        out = subprocess.run(["swaymsg", "-s", self.ipc, "-r", "-t", kind, *command],
                             capture_output=True, text=True, timeout=10)
        if out.returncode != 0:
            raise RuntimeError(f"swaymsg -t {kind} {' '.join(command)}: {out.stderr.strip() or out.stdout.strip()}")
        return json.loads(out.stdout) if out.stdout.strip() else None

    def views(self):
        """Every window sway shows, tiled or floating."""
        out = []

        def walk(node):
            if node.get("pid"):
                out.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.msg("get_tree"))
        return out

    def screenshot(self, path, wid="root"):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["grim", path], env=self.env, capture_output=True, timeout=20, check=True)
        return path


# wtype's names for the modifiers xdotool-style key chords use.
_MODIFIERS = {"alt": "alt", "ctrl": "ctrl", "shift": "shift", "super": "logo"}


class WaylandApp(App):
    PLATFORM = "wayland"

    def windows(self, title, visible=True):
        return [v["id"] for v in self.d.views()
                if v["pid"] == self.proc.pid and v.get("name") == title and (v.get("visible") or not visible)]

    def view(self, con):
        return next((v for v in self.d.views() if v["id"] == con), None)

    def geometry(self, wid=None):
        """Where sway shows the window, and the size the program drew it.

        The two differ where sway tiles: a window of fixed size keeps its
        size and sway centres it in its tile. The size comes from AT-SPI
        where the window is a frame or dialog there, from sway otherwise."""
        v = self.view(wid or self.wid)
        if v is None:
            raise RuntimeError(f"no window {wid or self.wid}")
        r, w = v["rect"], v["window_rect"]
        tops = [a for a in self.accessible() if a is not None and a.name == v.get("name")]
        if not tops:  # a window that fills what sway gives it
            return (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
        from desktop import _atspi
        ext = tops[0].queryComponent().getExtents(_atspi().DESKTOP_COORDS)
        return (r["x"], r["y"], ext[2], ext[3])

    def wait_settled(self, wid, timeout=10):
        seen = []

        def still():
            seen.append(self.geometry(wid))
            return len(seen) >= 4 and len(set(seen[-4:])) == 1

        wait_until(still, timeout=timeout, what=f"window {wid} to settle")
        return seen[-1]

    def activate(self, wid=None):
        con = wid or self.wid
        self.d.msg("command", f"[con_id={con}] focus")
        wait_until(lambda: (self.view(con) or {}).get("focused"), what=f"window {con} to have the focus")

    def key(self, *keys, wid=None, activate=True):
        """Types key chords ("alt+c", "Return", "F1") into the focused window.

        Each run of wtype brings its own keyboard; the pause first lets the
        program take it up before the keys come."""
        if activate:
            self.activate(wid)
        argv = ["wtype", "-s", "250"]
        for chord in keys:
            *mods, key = chord.split("+")
            mods = [_MODIFIERS[m.lower()] for m in mods]
            for m in mods:
                argv += ["-M", m]
            argv += ["-k", key]
            for m in reversed(mods):
                argv += ["-m", m]
            argv += ["-s", "60"]
        subprocess.run(argv, env=self.d.env, check=True, timeout=20, capture_output=True)

    def close_window(self, wid=None):
        """The compositor's close, as its close button or key would ask it."""
        self.d.msg("command", f"[con_id={wid or self.wid}] kill")

    def press_button(self, name):
        """Presses a push button through AT-SPI, the way an assistive tool would."""
        button = self.find(name, "ROLE_PUSH_BUTTON")
        assert button is not None, f"no push button {name!r}"
        action = button.queryAction()
        action.doAction(0)

    def shot(self, name, wid=None):
        return super().shot(name, "root")

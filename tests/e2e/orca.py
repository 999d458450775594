"""The screen reader Orca on a private desktop, and what it says.

Orca speaks through speech-dispatcher and its espeak-ng module onto ALSA's
null device (set in the desktop's own home: without a sound card espeak-ng
stalls Orca's speech calls). Its debug log names each utterance on a
"SPEECH OUTPUT:" line. The log is written to a terminal, where Orca's Python
flushes every line, so the test can wait on what was said as it is said; it
also goes to orca.log among the desktop's logs. Orca is ended cleanly
(SIGTERM to its process group), which finishes the log.

Orca refuses to start while it sees another Orca of the same user anywhere
on the machine (the user's own screen reader among them), so the test's
Orca runs in a PID namespace of its own, with a /proc of its own: it sees
only itself there, and the user's Orca goes on untouched. Its view of the
programs' processes is lost with that; what Orca reads of them there
(their command lines) it does without.
"""

import html
import os
import pty
import re
import shutil
import signal
import subprocess
import threading

from desktop import wait_until, _stop_group

SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?=\s*(\[?\{.*\}\]?)?$)")
# What went to the synthesizer, Say All's reading included (which has no
# SPEECH OUTPUT line): SSML over one or more lines.
SENT = re.compile(r"SPEECH DISPATCHER: Speaking '<speak>(.*?)</speak>'", re.S)


def tools_missing():
    need = ["orca", "speech-dispatcher"]
    missing = [n for n in need if shutil.which(n) is None]
    if not os.path.isdir("/usr/lib/speech-dispatcher-modules") or not any(
            m.startswith("sd_espeak-ng") for m in os.listdir("/usr/lib/speech-dispatcher-modules")):
        missing.append("speech-dispatcher-espeak-ng")
    return missing


def own_pid_namespace():
    """The command that runs a program in a PID namespace of its own (and ends it with the command), for
    root or, in a user namespace where the user is still itself, for anyone else; None where this machine
    makes none."""
    if shutil.which("unshare") is None:
        return None
    user = [] if os.geteuid() == 0 else ["--user", "--map-current-user"]
    cmd = ["unshare"] + user + ["--pid", "--fork", "--mount-proc", "--kill-child"]
    try:
        made = subprocess.run(cmd + ["true"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=10).returncode == 0
    except subprocess.TimeoutExpired:
        made = False
    return cmd if made else None


class Orca:
    def __init__(self, desk):
        self.d = desk
        self.proc = None
        self.lines = []
        self._lock = threading.Lock()
        self.log_path = os.path.join(desk.log_dir, "orca.log")

    def start(self):
        self._start_speech()
        master, slave = pty.openpty()
        tty = os.ttyname(slave)
        env = dict(self.d.env)
        alone = own_pid_namespace()
        if alone is None:
            print("  note: no PID namespace can be made here: Orca will not start if another of this user runs")
        self.proc = subprocess.Popen((alone or []) + ["orca", "--debug", "--debug-file", tty], env=env,
                                     start_new_session=True, stdin=subprocess.DEVNULL, stdout=slave, stderr=slave)
        os.close(slave)
        self._reader = threading.Thread(target=self._drain, args=(master,), daemon=True)
        self._reader.start()
        wait_until(lambda: self.running() and self.said("Screen reader on"), timeout=30,
                   what=f"Orca to start (it said {self.spoken()})")
        return self

    def _start_speech(self):
        """speech-dispatcher of this desktop, onto ALSA's null device, ended with Orca."""
        home = self.d.env["HOME"]
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        config = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "alsa"\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                    "DefaultModule espeak-ng\n")
        socket = os.path.join(self.d.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        self.speechd = self.d._spawn("speech-dispatcher", ["speech-dispatcher", "--run-single", "--timeout", "0"])
        wait_until(lambda: os.path.exists(socket) or self.speechd.poll() is not None, timeout=15,
                   what="speech-dispatcher's socket")
        assert self.speechd.poll() is None, f"speech-dispatcher ended with code {self.speechd.returncode}"

    def _drain(self, fd):
        buf = b""
        with open(self.log_path, "ab") as log:
            while True:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                log.write(chunk)
                buf += chunk
                *done, buf = buf.split(b"\n")
                with self._lock:
                    self.lines.extend(line.decode(errors="replace").rstrip("\r") for line in done)
        os.close(fd)

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def mark(self):
        """A place in what was said, to read what comes after it."""
        with self._lock:
            return len(self.lines)

    def spoken(self, since=0, until=None):
        with self._lock:
            lines = self.lines[since:until]
        return [m.group(1) for m in map(SPEECH.search, lines) if m]

    def sent(self, since=0, until=None):
        """What Orca had the synthesizer speak, between marks, in plain words."""
        with self._lock:
            log = "\n".join(self.lines[since:until])
        plain = (html.unescape(re.sub(r"<[^>]*>", "", m.group(1))) for m in SENT.finditer(log))
        return [" ".join(p.split()) for p in plain]

    def said(self, text, since=0):
        """Whether Orca said `text` since the mark; a tuple of texts: any of them, for what
        Orca's versions word differently."""
        texts = text if isinstance(text, tuple) else (text,)
        return any(t in s for s in self.spoken(since) + self.sent(since) for t in texts)

    def focused_on(self, name, since=0):
        """Whether Orca took the object `name` for the one with the focus since the mark,
        spoken or not."""
        wanted = f"Request to set locus of focus to [{name}]"
        with self._lock:
            return any(wanted in line for line in self.lines[since:])

    def wait_said(self, text, since=0, timeout=20):
        wait_until(lambda: self.said(text, since), timeout=timeout,
                   what=f"Orca to say {text!r} (it said {self.spoken(since)}, read {self.sent(since)[-8:]})")

    def stop(self):
        """Ends Orca cleanly and waits for the rest of its log. The signal goes to its process group, which
        holds Orca and what started it in its namespace (that waits for Orca and passes no signal on)."""
        if self.proc is None:
            return
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(timeout=20)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
        _stop_group(self.proc, grace=3)
        self._reader.join(timeout=10)
        self.proc = None
        _stop_group(self.d.procs.pop("speech-dispatcher", None))

"""A private desktop for the black-box tests and the benchmark: an X server, a session bus, a
sound server with a null sink (PulseAudio, or PipeWire with pipewire-pulse and WirePlumber where
MINUTE_ALARM_SOUND_SERVER=pipewire), a recorder on its output; programs watched from outside."""
import array, contextlib, os, shutil, signal, subprocess, tempfile, threading, time
from Xlib import X, XK, display, error
from Xlib.protocol import event



def wait(get, timeout, what):  # what: a text, or what makes one when the time is up
    end = time.monotonic() + timeout
    while not (value := get()):
        if time.monotonic() > end:
            raise TimeoutError(f"no {what() if callable(what) else what} after {timeout} s")
        time.sleep(0.01)
    return value


def texts(pid=None, role=None, name=False):
    """Through AT-SPI, a program's texts of a role (box: text or name; else name); or the programs."""
    import pyatspi

    def walk(acc):
        if acc.getRoleName() == role:
            yield acc.queryText().getText(0, -1) if role == "text" and not name else acc.name
        for child in acc:
            yield from walk(child)
    apps = [app for app in pyatspi.Registry.getDesktop(0) if app]
    return [t for app in apps if app.get_process_id() == pid for t in walk(app)] if pid else apps


class Desktop:
    def __init__(self):
        self.tmp, self.procs = tempfile.mkdtemp(prefix="minute-alarm-"), []
        self.pipewire = os.environ.get("MINUTE_ALARM_SOUND_SERVER") == "pipewire"
        self.rate = 48000 if self.pipewire else 44100  # the null sink's: resampling blurs silence
        os.mkdir(run := os.path.join(self.tmp, "run"), 0o700)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("WAYLAND", "XDG_"))}
        self.env.update(HOME=self.tmp, XDG_RUNTIME_DIR=run, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        NO_AT_BRIDGE="0", GDK_BACKEND="x11")
        self.env["DISPLAY"] = ":" + self._address("Xvfb", "-displayfd", "{}", "-nolisten", "tcp")
        self.xvfb = self.procs[-1]
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._address(
            "dbus-daemon", "--session", "--nofork", "--print-address={}")
        self.start_sound()
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        self.x = display.Display()
        self.root = self.x.screen().root

    def _address(self, *args):  # of a server that writes it to a descriptor of ours
        read, write = os.pipe()
        self.spawn(*[a.replace("{}", str(write)) for a in args], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as f:
            return f.readline().strip()

    def spawn(self, *args, pass_fds=(), stdout=None, **env):
        log = open(os.path.join(self.tmp, f"{len(self.procs)}.log"), "w+")
        self.procs.append(subprocess.Popen(args, env={**self.env, **env}, stdout=stdout or log,
                                           stderr=log, pass_fds=pass_fds, start_new_session=True))
        self.procs[-1].log = log.name
        return self.procs[-1]

    def stop(self, proc, sig=signal.SIGTERM):
        for s in (sig, signal.SIGKILL):
            with contextlib.suppress(ProcessLookupError, subprocess.TimeoutExpired):
                os.killpg(proc.pid, s)
                return proc.wait(5)

    def start_sound(self):
        if self.pipewire:
            return self.start_pipewire()
        socket, conf = os.path.join(self.tmp, "pulse"), os.path.join(self.tmp, "pulse.pa")
        with open(conf, "w") as f:
            f.write(f"load-module module-native-protocol-unix socket={socket} auth-anonymous=1\n"
                    "load-module module-null-sink sink_name=null\nset-default-sink null\n"
                    "set-default-source null.monitor\n")  # so no recorder follows a new default
        self.env["PULSE_SERVER"] = "unix:" + socket
        self.pulse = self.spawn("pulseaudio", "-n", "-F", conf, "--exit-idle-time=-1")
        wait(lambda: self.pactl("info"), 10, "sound server")

    def start_pipewire(self):  # as Debian 12's GNOME and Debian 13 run it
        run = self.env["XDG_RUNTIME_DIR"]
        self.pulse = self.spawn("pipewire")  # stopped and started as PulseAudio is
        wait(lambda: os.path.exists(os.path.join(run, "pipewire-0")), 10, "PipeWire")
        # WirePlumber 0.4 (Debian 12) quits where its Bluetooth monitor finds no logind.
        os.makedirs(conf := os.path.join(self.tmp, ".config", "wireplumber", "bluetooth.lua.d"))
        with open(os.path.join(conf, "80-off.lua"), "w") as f:
            f.write("bluez_monitor.enabled = false\n")
        self.spawn("wireplumber")
        self.spawn("pipewire-pulse")
        self.env["PULSE_SERVER"] = "unix:" + os.path.join(run, "pulse", "native")
        wait(lambda: self.pactl("info"), 10, "pipewire-pulse")
        for args in (("load-module", "module-null-sink", "sink_name=null"),
                     ("set-default-sink", "null"), ("set-default-source", "null.monitor")):
            self.pactl(*args)
        wait(lambda: "null" in subprocess.run(["pactl", "get-default-sink"], env=self.env,
                                              capture_output=True, text=True).stdout, 10, "sink")

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True).returncode == 0

    def streams(self):  # playing into the server's sinks
        return subprocess.run(["pactl", "list", "short", "sink-inputs"], env=self.env,
                              capture_output=True, text=True).stdout.splitlines()

    def close(self):
        for proc in reversed(self.procs):
            self.stop(proc)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def keys(self, *keys, delay=40):
        self.xdotool("key", "--delay", str(delay), *keys)

    def title(self, win):
        with contextlib.suppress(error.BadWindow):
            name = win.get_full_property(self.x.intern_atom("_NET_WM_NAME"), X.AnyPropertyType)
            return name.value.decode() if name else ""

    def windows(self, pid=None, title=None):
        """Viewable top-level windows, those of a process or with a title when given."""
        found = []
        for win in self.root.query_tree().children:
            with contextlib.suppress(error.BadWindow):
                owner = win.get_full_property(self.x.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
                if (win.get_attributes().map_state == X.IsViewable
                        and pid in (None, owner and owner.value[0]) and title in (None, self.title(win))):
                    found.append(win)
        return found

    def close_window(self, win):  # as a window manager asks
        data = (32, [self.x.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])
        win.send_event(event.ClientMessage(window=win, client_type=self.x.intern_atom("WM_PROTOCOLS"),
                                           data=data))
        self.x.flush()

    def grab(self, keys, modifiers=X.AnyModifier, other=None):
        """Grabs keys for another client (a new one by default); returns those refused."""
        other, refused = other or display.Display(), []
        for key in keys:
            catch = error.CatchError(error.BadAccess)
            other.screen().root.grab_key(other.keysym_to_keycode(XK.string_to_keysym(key)), modifiers,
                                         True, X.GrabModeAsync, X.GrabModeAsync, onerror=catch)
            other.sync()
            refused += [key] if catch.get_error() else []
        return refused

    def focus_elsewhere(self):
        """Gives the focus to another client's window; returns what gives the keys it got."""
        win = self.root.create_window(300, 300, 200, 100, 0, 24, event_mask=X.KeyPressMask)
        win.map()
        self.x.sync()
        self.xdotool("windowfocus", "--sync", str(win.id))
        return lambda: [XK.keysym_to_string(self.x.keycode_to_keysym(e.detail, 0)) for e in
                        iter(lambda: self.x.pending_events() and self.x.next_event(), 0)
                        if e.type == X.KeyPress]

    def record(self, sink="null"):
        # Pinned (WirePlumber moves it to a new default); on PipeWire, no graph-pacing fragment.
        return Recorder(self.spawn("parec", "--raw", f"--latency-msec={40 if self.pipewire else 5}",
                                   "--format=s16le",
                                   f"--rate={self.rate}", "--channels=1", "-d", sink + ".monitor",
                                   "--property=node.dont-reconnect=true", stdout=subprocess.PIPE),
                        self.rate)


class Recorder:
    """Reads a sink's monitor; `onsets`: when each sound after `quiet` s of silence first came;
    `gaps`: the longest run of digital silence in each one's first `whole` s (ms): from 0.5 ms,
    a buffer the server found empty, heard as a click (the chime is never that silent)."""

    def __init__(self, proc, rate, threshold=2000, quiet=0.3, whole=0.8):
        self.proc, self.rate, self.onsets, self.gaps, self.samples = proc, rate, [], [], 0
        threading.Thread(target=self._read, args=(threshold, quiet * rate, whole * rate),
                         daemon=True).start()
        wait(lambda: self.samples, 5, "recorded samples")

    def _read(self, threshold, quiet, whole):
        last = began = -quiet - whole - 1
        carry, run = b"", 0
        while read := os.read(self.proc.stdout.fileno(), 4096):
            stamp, data = time.monotonic(), carry + read
            count = len(data) // 2
            carry = data[count * 2:]
            for i, v in enumerate(array.array("h", data[:count * 2]), self.samples):
                if i - began < whole:
                    run = run + 1 if v == 0 else 0
                    self.gaps[-1] = max(self.gaps[-1], run * 1000 / self.rate)
                if abs(v) > threshold:
                    if i - last > quiet:
                        self.onsets.append(stamp)
                        self.gaps.append(0)
                        began, run = i, 0
                    last = i
            self.samples += count

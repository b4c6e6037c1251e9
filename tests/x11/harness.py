"""A small X session for testing the real program: an Xvfb server, a window
manager and a tray host when asked for, the clock started in it, and ways to
find its windows, read their properties, shapes and pixels, and drive the
mouse and keyboard."""

import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display as xdisplay
from Xlib.ext import randr
from Xlib.ext import shape as xshape
from Xlib.error import BadWindow, XError

MIRVALE = os.environ.get("MIRVALE", "mirvale")


def viewable(window):
    """Whether the window is mapped, with its parents; False once it is gone."""
    try:
        return window.get_attributes().map_state == X.IsViewable
    except Exception:
        return False


def wait_for(predicate, timeout=5.0, step=0.05):
    """Polls until predicate() is truthy and returns its value, or None."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


def settled(read, timeout=5.0, step=0.1):
    """What read() returns once two reads step apart agree, or None: a
    figure that a paint or a clean-up under way may still change."""
    last = [read()]

    def same():
        now = read()
        agreed, last[0] = now == last[0], now
        return agreed
    return last[0] if wait_for(same, timeout, step) else None


# The window managers a session can run: wm=True is openbox. Each gets a home
# of its own in the session's directory, so no one's settings reach it; KWin
# runs without compositing, which only costs time under Xvfb, but for
# "kwin-composited" (OpenGL, drawn by Mesa's software renderer).
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "kwin": ["kwin_x11"],
    "kwin-composited": ["kwin_x11"],
    "icewm": ["icewm"],
}
WINDOW_MANAGER_ENV = {"kwin": {"KWIN_COMPOSE": "N"}, "kwin-composited": {"KWIN_COMPOSE": "O"}}


def end(proc, grace):
    """Asks a process still running to end, and kills it after grace
    seconds if it has not."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class XSession:
    """Xvfb on a display of its own, with a window manager (openbox, or the
    one named by wm) and trayer when asked. With sni=True it also runs a
    session bus with a StatusNotifierWatcher on it (sni_watcher.py), so the
    clock shows its tray icon as a StatusNotifierItem. With xfce=True the
    window manager is xfwm4 and the tray is xfce4-panel's, on a session bus
    of its own: the panel is the StatusNotifierWatcher and its host.
    server_args go to Xvfb (such as "-extension", "MIT-SHM")."""

    def __init__(self, wm=True, tray=False, size="800x600x24", extra_env=None, sni=False, xfce=False,
                 server_args=()):
        self.want_wm, self.want_tray, self.size = wm, tray, size
        self.server_args = list(server_args)
        self.want_sni, self.want_xfce = sni, xfce
        self.extra_env = extra_env or {}
        self.procs = {}
        self.clocks = []
        self.logs = []
        # Logs, screenshots and sockets of the session live here and go with
        # it; MIRVALE_KEEP_LOGS=1 keeps them to look at after a run.
        self.logdir = tempfile.mkdtemp(prefix="mirvale-x11-")

    # -- the session ------------------------------------------------------
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self.start_server()
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", **self.extra_env)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)   # the tray docks over XEmbed
        if "XDG_RUNTIME_DIR" not in self.env:
            self.env["XDG_RUNTIME_DIR"] = os.path.join(self.logdir, "xdg")
            os.mkdir(self.env["XDG_RUNTIME_DIR"], 0o700)
        if self.want_sni:
            self.start_bus()
            self.start_sni()
        if self.want_xfce:
            self.give_xfce_settings()
            self.start_bus()
            self.start_xfce()
        elif self.want_wm:
            self.start_wm()
        if self.want_tray:
            self.start_tray()

    def start_server(self):
        """Starts Xvfb on a display number of its own. Many sessions start and
        stop side by side, and a server that Xvfb's own choice of number hands
        out again can lose its socket to another, so every client would talk
        to the wrong server: numbers are drawn at random from a wide range, and
        the server is checked to be ours before it is used."""
        rng = random.Random(os.getpid() * 7919 + time.monotonic_ns())
        for attempt in range(10):
            number = rng.randrange(100, 30000)
            if os.path.exists("/tmp/.X%d-lock" % number):
                continue
            name = ":%d" % number
            proc = subprocess.Popen(["Xvfb", name, "-screen", "0", self.size, "-nolisten", "tcp", "-noreset",
                                     *self.server_args], stdout=subprocess.DEVNULL, stderr=self._log("xvfb"))
            # Connected only once the server listens: a failed attempt leaves
            # python-xlib's socket open behind it.
            listening = lambda: os.path.exists("/tmp/.X11-unix/X%d" % number)
            d = wait_for(lambda: proc.poll() is None and listening() and self._connect(name), 10)
            if d and self._is_ours(d, name):
                self.procs["xvfb"], self.name, self.d = proc, name, d
                self.root = d.screen().root
                return
            proc.kill()
            proc.wait()
        raise RuntimeError("Xvfb did not start")

    @staticmethod
    def _connect(name):
        # python-xlib keeps the event codes of every server's extensions in
        # one table for all its connections: after XWayland's, whose
        # extensions number their events otherwise, an Xvfb cannot be
        # connected to, nor the other way round. A new connection starts
        # from the core events alone.
        from Xlib.protocol import display as protocol_display, event as protocol_event
        protocol_display.Display.event_classes = protocol_event.event_class.copy()
        try:
            return xdisplay.Display(name)
        except Exception:
            return None

    def _is_ours(self, d, name):
        # A mark set through one connection must be seen through a new one.
        token = os.urandom(8).hex()
        mark = d.intern_atom("_MIRVALE_TEST_SESSION")
        d.screen().root.change_property(mark, Xatom.STRING, 8, token.encode())
        d.sync()
        other = self._connect(name)
        if not other:
            return False
        try:
            seen = other.screen().root.get_full_property(other.intern_atom("_MIRVALE_TEST_SESSION"), Xatom.STRING)
            return bool(seen) and seen.value.decode() == token
        finally:
            other.close()

    def stop(self):
        for clock in self.clocks:
            clock.kill()
        if getattr(self, "_bus", None) is not None:
            self._bus.close()
            self._bus = None
        for name in ("tray", "panel", "sni", "wm", "bus", "xvfb"):
            proc = self.procs.pop(name, None)
            if proc:
                end(proc, 3)
            if proc and proc.stdout:
                proc.stdout.close()
        for f in self.logs:
            f.close()
        self.logs = []
        if getattr(self, "d", None):
            try:
                self.d.close()
            except Exception:
                pass
            self.d = None
        if os.environ.get("MIRVALE_KEEP_LOGS"):
            print("session logs kept in", self.logdir, file=sys.stderr)
        else:
            shutil.rmtree(self.logdir, ignore_errors=True)

    def _log(self, name):
        f = open(os.path.join(self.logdir, name + ".log"), "ab")
        self.logs.append(f)
        return f

    def read_log(self, name):
        with open(os.path.join(self.logdir, name + ".log"), "rb") as f:
            return f.read().decode(errors="replace")

    def start_wm(self, probe=True):
        """Starts the window manager, and with probe, waits until it
        manages windows; without, only until it names itself (a test that
        waits for what it looks at, and must not have a probe window take
        the keyboard)."""
        name = "openbox" if self.want_wm is True else self.want_wm
        home = os.path.join(self.logdir, "home")
        os.makedirs(home, exist_ok=True)
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   **WINDOW_MANAGER_ENV.get(name, {}))
        self.procs["wm"] = subprocess.Popen(WINDOW_MANAGERS[name], env=env,
                                            stdout=self._log("wm"), stderr=subprocess.STDOUT)
        ok = wait_for(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"), 20)
        assert ok, "%s did not start:\n%s" % (name, self.read_log("wm")[-2000:])
        if not probe:
            return
        # A window manager names itself on the root window before it is
        # ready (openbox does), and a window mapped in between is dropped:
        # neither managed nor mapped. Map probe windows until one is managed.
        ok = wait_for(self._wm_manages_a_window, 20, step=0)
        assert ok, "%s does not manage windows" % name

    def _wm_manages_a_window(self, timeout=0.5):
        probe = self.root.create_window(0, 0, 10, 10, 0, self.d.screen().root_depth, X.InputOutput)
        probe.set_wm_name("probe")
        probe.map()
        self.d.flush()
        managed = wait_for(lambda: probe.id in (self.root_property("_NET_CLIENT_LIST") or []), timeout)
        probe.destroy()
        self.d.sync()
        return bool(managed)

    def start_tray(self):
        self.procs["tray"] = subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
             "--height", "24", "--SetDockType", "true", "--transparent", "false", "--tint", "0x808080"],
            env=self.env, stdout=self._log("tray"), stderr=subprocess.STDOUT)
        ok = wait_for(lambda: self.selection_owner("_NET_SYSTEM_TRAY_S0"), 10)
        assert ok, "trayer did not start"

    def start_bus(self):
        read_fd, write_fd = os.pipe()
        self.procs["bus"] = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=%d" % write_fd,
             "--address=unix:dir=" + self.logdir],
            pass_fds=(write_fd,), env=self.env, stdout=subprocess.DEVNULL, stderr=self._log("bus"))
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as f:
            address = f.readline().decode().strip()
        assert address, "dbus-daemon did not start"
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_sni(self, host_later=False):
        """Our StatusNotifierWatcher, with a host from the start, or with none
        until one registers (host_later), as a watcher a panel starts before
        its host."""
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_watcher.py")
        self.procs["sni"] = subprocess.Popen([sys.executable, script] + (["--host-later"] if host_later else []),
                                             env=self.env, stdout=subprocess.PIPE, stderr=self._log("sni"))
        assert self.procs["sni"].stdout.readline().strip() == b"ready", "the StatusNotifierWatcher did not start"

    def stop_sni(self):
        """The StatusNotifierWatcher gone, as when its panel quits."""
        proc = self.procs.pop("sni")
        proc.terminate()
        proc.wait(3)
        proc.stdout.close()
        wait_for(lambda: not self.bus().name_has_owner("org.kde.StatusNotifierWatcher"), 3)

    def restart_sni(self):
        """The StatusNotifierWatcher gone and back, as when a panel restarts."""
        self.stop_sni()
        self.start_sni()

    def give_xfce_settings(self):
        """One panel along the top: a separator that takes the room, and the
        notification area at the right end. Written where Xfce's settings
        daemon reads them, so the panel never asks how to set itself up,
        and with the session's own home: the daemon, which the bus starts
        with the bus's environment, writes there, and nothing of the
        session's is left in the user's."""
        home = os.path.join(self.logdir, "home")
        settings = os.path.join(home, ".config", "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(settings)
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "xfce4-panel.xml"), settings)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))

    def start_xfce(self):
        """xfwm4, then xfce4-panel, whose notification area is both the
        StatusNotifierWatcher and an XEmbed tray."""
        self.procs["wm"] = subprocess.Popen(["xfwm4", "--replace", "--compositor=off", "--sm-client-disable"],
                                            env=self.env, stdout=self._log("wm"), stderr=subprocess.STDOUT)
        assert wait_for(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"), 10), "xfwm4 did not start"
        assert wait_for(self._wm_manages_a_window, 15, step=0), "xfwm4 does not manage windows"
        self.procs["panel"] = subprocess.Popen(["xfce4-panel", "--sm-client-disable"], env=self.env,
                                               stdout=self._log("panel"), stderr=subprocess.STDOUT)
        ok = wait_for(lambda: self.bus().name_has_owner("org.kde.StatusNotifierWatcher")
                      and self.selection_owner("_NET_SYSTEM_TRAY_S0"), 15)
        assert ok, "xfce4-panel's notification area did not start:\n" + self.read_log("panel")[-2000:]

    def bus(self):
        """The session bus of the session, from this process (dbus-python)."""
        import dbus
        if getattr(self, "_bus", None) is None:
            self._bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        return self._bus

    def sni_items(self):
        """The StatusNotifierItems registered with the watcher, as bus names."""
        watcher = self.bus().get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        return [str(i) for i in watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                                            dbus_interface="org.freedesktop.DBus.Properties")]

    def sni_call(self, item, method, *args):
        """Calls a method of a StatusNotifierItem as its host does."""
        service, _, path = item.partition("/")
        obj = self.bus().get_object(service, "/" + path if path else "/StatusNotifierItem")
        return getattr(obj, method)(*args, dbus_interface="org.kde.StatusNotifierItem")

    def docked_icon(self, pid):
        """The mapped window of process pid embedded in the XEmbed tray host, or None."""
        return self.docked_window(lambda w: self.pid_of(w) == pid)

    def docked_window(self, is_it):
        """The first mapped window embedded in the XEmbed tray host for
        which is_it(window) holds, or None."""
        host = self.procs.get("tray")
        if not host:
            return None
        for top in self.windows():
            if self.pid_of(top) != host.pid:
                continue
            for w in self.windows(top):
                try:
                    if is_it(w) and w.get_attributes().map_state == X.IsViewable:
                        return w
                except (BadWindow, XError):
                    continue
        return None

    def kill_tray(self):
        proc = self.procs.pop("tray", None)
        if proc:
            proc.kill()
            proc.wait()
        wait_for(lambda: not self.selection_owner("_NET_SYSTEM_TRAY_S0"), 5)

    # -- X queries --------------------------------------------------------
    def atom(self, name):
        return self.d.intern_atom(name)

    def atom_name(self, atom):
        return self.d.get_atom_name(atom)

    def selection_owner(self, name):
        owner = self.d.get_selection_owner(self.atom(name))
        return owner if owner and owner != X.NONE and owner.id else None

    def root_property(self, name):
        return self.property(self.root, name)

    def property(self, window, name, type_=X.AnyPropertyType):
        try:
            reply = window.get_full_property(self.atom(name), type_)
        except (BadWindow, XError):
            return None
        return reply.value if reply else None

    def wm_state(self, window):
        atoms = self.property(window, "_NET_WM_STATE") or []
        return {self.atom_name(a) for a in atoms}

    def windows(self, window=None):
        """Every window below window (the root by default), depth first."""
        window = window or self.root
        try:
            children = window.query_tree().children
        except (BadWindow, XError):
            return []
        out = []
        for child in children:
            out.append(child)
            out.extend(self.windows(child))
        return out

    def title(self, window):
        try:
            name = self.property(window, "_NET_WM_NAME") or window.get_wm_name()
        except (BadWindow, XError):
            return None
        return name.decode() if isinstance(name, bytes) else name

    def pid_of(self, window):
        value = self.property(window, "_NET_WM_PID")
        return value[0] if value is not None and len(value) else None

    def find(self, title, pid=None, mapped=True):
        for w in self.windows():
            try:
                if self.title(w) != title:
                    continue
                if pid is not None and self.pid_of(w) != pid:
                    continue
                if mapped and w.get_attributes().map_state != X.IsViewable:
                    continue
                return w
            except (BadWindow, XError):
                continue
        return None

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        g = window.get_geometry()
        at = window.translate_coords(self.root, 0, 0)
        return (-at.x, -at.y, g.width, g.height)

    def shape(self, window):
        """The bounding shape's rectangles, in window coordinates."""
        reply = window.shape_get_rectangles(xshape.SK.Bounding)
        return [(r.x, r.y, r.width, r.height) for r in reply.rectangles]

    def shape_rows(self, window):
        """The bounding shape as {row: [(left, right), ...]}, each row's runs
        in order."""
        rows = {}
        for (x, y, w, h) in self.shape(window):
            for yy in range(y, y + h):
                rows.setdefault(yy, []).append((x, x + w))
        return {y: sorted(r) for y, r in rows.items()}

    def input_shape(self, window):
        reply = window.shape_get_rectangles(xshape.SK.Input)
        return [(r.x, r.y, r.width, r.height) for r in reply.rectangles]

    def pixels(self, x, y, w, h):
        """The screen's pixels as rows of (r, g, b)."""
        image = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        rows = []
        for j in range(h):
            row = []
            for i in range(w):
                b, g, r = data[(j * w + i) * 4: (j * w + i) * 4 + 3]
                row.append((r, g, b))
            rows.append(row)
        return rows

    def drawn_pixels(self, window):
        """How many of a window's pixels differ clearly from its corner: a
        tray icon's, from the host's background."""
        x, y, w, h = self.geometry(window)
        rows = self.pixels(x, y, w, h)
        background = rows[0][0]
        return sum(1 for row in rows for p in row if sum(abs(a - b) for a, b in zip(p, background)) > 60)

    def icon_drawn(self, icon):
        """Whether a docked icon shows its picture, not only the host's background."""
        return self.drawn_pixels(icon) > 60

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def popups(self, before):
        """Menu windows mapped since the windows in before were listed:
        override-redirect, so the window manager leaves them alone, and
        larger than the single pixel that holds the keyboard for a menu
        under Wine. A menu is a child of the root: a tray icon that docks
        meanwhile, override-redirect in IceWM's tray, is not one."""
        out = []
        try:
            top_level = self.root.query_tree().children
        except (BadWindow, XError):
            return out
        for w in top_level:
            try:
                a = w.get_attributes()
                g = w.get_geometry()
            except (BadWindow, XError):
                continue
            if w.id not in before and a.map_state == X.IsViewable and a.override_redirect and g.width * g.height > 1:
                out.append(w)
        return out

    def open_menu(self, how, timeout=5.0, before=None):
        """Opens a menu by how() (a click, keys, a call on the bus) and waits
        for it to map. Returns the menus mapped since (empty where none did
        within timeout) and the windows listed before, for menu_closed; a
        loop that opens a menu again passes the first list back in."""
        if before is None:
            before = {w.id for w in self.windows()}
        how()
        return wait_for(lambda: self.popups(before), timeout) or [], before

    def right_click_menu(self, x, y, timeout=5.0, before=None):
        return self.open_menu(lambda: self.click(x, y, button=3), timeout, before)

    def menu_closed(self, before, timeout=5.0):
        return wait_for(lambda: not self.popups(before), timeout)

    def active_window(self):
        value = self.root_property("_NET_ACTIVE_WINDOW")
        return value[0] if value is not None and len(value) else None

    def focused_window(self):
        """The id of the window with the X keyboard focus (or None and
        PointerRoot, as the numbers X gives them)."""
        focus = self.d.get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id

    def stacking(self):
        return list(self.root_property("_NET_CLIENT_LIST_STACKING") or [])

    def frame_of(self, window):
        """The top-level window that holds window: the window manager's frame."""
        while True:
            parent = window.query_tree().parent
            if parent.id == self.root.id:
                return window
            window = parent

    def stacked_above(self, upper, lower):
        """Whether upper shows above lower, as X stacks their frames."""
        order = [w.id for w in self.root.query_tree().children]
        return order.index(self.frame_of(upper).id) > order.index(self.frame_of(lower).id)

    def client_of(self, window):
        """The window manager's client window that holds window (itself when unmanaged)."""
        return window

    def focusable_window(self, title, x, y, w, h):
        """A plain top-level window that takes the focus when clicked, as a
        text editor would."""
        from Xlib import Xutil
        screen = self.d.screen()
        win = self.root.create_window(x, y, w, h, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                      background_pixel=screen.white_pixel,
                                      event_mask=X.ButtonPressMask | X.KeyPressMask)
        win.set_wm_name(title)
        win.set_wm_hints(flags=Xutil.InputHint, input=1)
        win.set_wm_normal_hints(flags=Xutil.USPosition, x=x, y=y)
        win.map()
        self.d.sync()
        wait_for(lambda: win.get_attributes().map_state == X.IsViewable)
        return win

    def set_screen_size(self, width, height):
        """Switches the screen to a mode of that size, as xrandr does. The
        mode belongs to this session's connection, which the X server takes
        it away with, so it is made here rather than by an xrandr command."""
        res = randr.get_screen_resources(self.root)
        output, crtc = res.outputs[0], res.crtcs[0]
        mode = next((m.id for m in res.modes if (m.width, m.height) == (width, height)), None)
        if mode is None:
            name = "%dx%d" % (width, height)
            info = dict(id=0, width=width, height=height, dot_clock=0, h_sync_start=0, h_sync_end=0, h_total=0,
                        h_skew=0, v_sync_start=0, v_sync_end=0, v_total=0, name_length=len(name), flags=0)
            mode = randr.create_mode(self.root, info, name).mode
            randr.add_output_mode(self.d, output, mode)
        rotation = randr.get_crtc_info(self.d, crtc, res.config_timestamp).rotation
        # The screen holds its monitor: it grows before the mode changes and
        # shrinks after.
        now = self.root.get_geometry()
        self._screen_size(max(width, now.width), max(height, now.height))
        randr.set_crtc_config(self.d, crtc, res.config_timestamp, 0, 0, mode, rotation, [output])
        self._screen_size(width, height)
        self.d.sync()

    def _screen_size(self, width, height):
        randr.set_screen_size(self.root, width, height, width * 254 // 960, height * 254 // 960)

    # -- input ------------------------------------------------------------
    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def move_mouse(self, x, y):
        # --sync waits for the pointer to move, which it never does when it
        # is already there: xdotool then gives up only after seconds.
        pointer = self.root.query_pointer()
        if (pointer.root_x, pointer.root_y) == (x, y):
            return
        self.xdotool("mousemove", "--sync", x, y)

    def click(self, x, y, button=1, repeat=1):
        self.move_mouse(x, y)
        self.xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def key(self, *keys):
        self.xdotool("key", "--delay", 60, *keys)

    # -- the clock --------------------------------------------------------
    def start_clock(self, *args, env=None, wait=True, prefix=()):
        clock = Clock(self, list(prefix) + [MIRVALE, *args], dict(self.env, **(env or {})))
        self.clocks.append(clock)
        if wait:
            assert clock.wait_window(), "the clock's window did not appear:\n" + clock.diagnose()
        return clock


class KWinWaylandSession(XSession):
    """KDE Plasma's compositor on Wayland, headless, with XWayland for X
    clients: what the clock meets in a Plasma session today. KWin is both
    the compositor and the X window manager; it draws each X window's whole
    image, blended by its alpha where it has one. The X display's sockets
    are made here and handed to KWin, so the number is the session's own.
    Input made with xdotool stays inside XWayland and never reaches KWin:
    activation there is asked for, not clicked."""

    def __init__(self, size=(1024, 768), **kwargs):
        super().__init__(wm=False, **kwargs)
        self.width, self.height = size

    def start_server(self):
        self.xdg = os.path.join(self.logdir, "xdg")
        os.mkdir(self.xdg, 0o700)
        self.extra_env = dict(self.extra_env, XDG_RUNTIME_DIR=self.xdg)
        rng = random.Random(os.getpid() * 7919 + time.monotonic_ns())
        for attempt in range(10):
            number = rng.randrange(100, 30000)
            if self._listen(number):
                break
        else:
            raise RuntimeError("no free display for XWayland")
        self.name = ":%d" % number
        env = dict(os.environ, XDG_RUNTIME_DIR=self.xdg, HOME=self.logdir, XDG_SESSION_TYPE="wayland",
                   KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        self.kwin_bus = self._bus_for(env)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.kwin_bus
        # The package gives kwin_wayland a file capability, which a process
        # in a container may not be allowed to take: exec then fails. A copy
        # has none, and KWin needs none under its virtual backend; its name
        # must stay kwin_wayland, which KWin checks before it uses its own
        # Qt platform.
        binary = os.path.join(self.logdir, "bin", "kwin_wayland")
        os.makedirs(os.path.dirname(binary))
        shutil.copy(shutil.which("kwin_wayland"), binary)
        fds = [s.fileno() for s in self._sockets]
        self.procs["kwin"] = subprocess.Popen(
            [binary, "--virtual", "--xwayland", "--socket", "wayland-mirvale", "--width", str(self.width),
             "--height", str(self.height), "--no-lockscreen", "--xwayland-fd", str(fds[0]), "--xwayland-fd",
             str(fds[1]), "--xwayland-display", self.name],
            pass_fds=fds, env=env, stdout=self._log("kwin"), stderr=subprocess.STDOUT)
        self.d = wait_for(lambda: self.procs["kwin"].poll() is None and self._connect(self.name), 20)
        if not self.d:
            log = self.read_log("kwin")[-2000:]
            self.stop()
            raise AssertionError("KWin did not start XWayland:\n" + log)
        self.root = self.d.screen().root
        assert wait_for(lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"), 20), "KWin manages no X windows"

    def _listen(self, number):
        """The display's two listening sockets, as an X server makes them,
        and its lock file; False when the number is taken."""
        lock, path = "/tmp/.X%d-lock" % number, "/tmp/.X11-unix/X%d" % number
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            return False
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        if os.path.exists(path):
            os.unlink(lock)
            return False
        self._lock, self._path, self._sockets = lock, path, []
        for address in (path, "\0" + path):
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.bind(address)
            sock.listen(64)
            self._sockets.append(sock)
        return True

    def _bus_for(self, env):
        read_fd, write_fd = os.pipe()
        self.procs["bus"] = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=%d" % write_fd,
             "--address=unix:dir=" + self.logdir],
            pass_fds=(write_fd,), env=env, stdout=subprocess.DEVNULL, stderr=self._log("bus"))
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as f:
            return f.readline().decode().strip()

    def stop(self):
        proc = self.procs.pop("kwin", None)
        for clock in self.clocks:
            clock.kill()
        if proc:
            end(proc, 5)
        for sock in getattr(self, "_sockets", []):
            sock.close()
        for path in (getattr(self, "_path", None), getattr(self, "_lock", None)):
            if path and os.path.exists(path):
                os.unlink(path)
        super().stop()

    def composited(self, x, y, w, h):
        """What KWin draws on the screen, as rows of (r, g, b): its own
        screenshot, not what XWayland holds."""
        import dbus
        bus = dbus.bus.BusConnection(self.kwin_bus)
        try:
            shot = bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
            read_fd, write_fd = os.pipe()
            info = shot.CaptureWorkspace({"native-resolution": True}, dbus.types.UnixFd(write_fd),
                                         dbus_interface="org.kde.KWin.ScreenShot2")
            os.close(write_fd)
            with os.fdopen(read_fd, "rb") as f:
                data = f.read()
        finally:
            bus.close()
        stride = int(info["stride"])
        return [[tuple(data[(j * stride) + i * 4 + k] for k in (2, 1, 0)) for i in range(x, x + w)]
                for j in range(y, y + h)]


class Clock:
    """The program under test, running in a session."""

    def __init__(self, session, argv, env):
        self.s = session
        self.log = session._log("clock")
        self.proc = subprocess.Popen(argv, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.window = None

    @property
    def pid(self):
        return self.proc.pid

    def wait_window(self, timeout=20):
        self.window = wait_for(lambda: self.s.find("Form1", pid=None), timeout)
        return self.window

    def geometry(self):
        return self.s.geometry(self.window)

    def diagnose(self):
        """What the process and the display look like, for a failure message."""
        lines = ["exit status: %s" % self.proc.poll(), "log: " + self.s.read_log("clock")[-2000:]]
        for w in self.s.windows():
            try:
                lines.append("window %#x %r pid=%s map=%s" % (w.id, self.s.title(w), self.s.pid_of(w),
                                                             w.get_attributes().map_state))
            except (BadWindow, XError):
                pass
        if self.proc.poll() is None:
            try:
                with open("/proc/%d/wchan" % self.pid) as f:
                    lines.append("wchan: " + f.read())
                trace = subprocess.run(["gdb", "-p", str(self.pid), "-batch", "-ex", "thread apply all bt 15"],
                                       capture_output=True, text=True, timeout=30).stdout
                lines.append(trace[-6000:])
            except (OSError, subprocess.SubprocessError):
                pass
        return "\n".join(lines)

    def centre(self):
        x, y, w, h = self.geometry()
        return x + 70, y + 70

    def painted(self):
        """Whether the window shows the dial: its blue ring at 12 and at 9
        o'clock, beyond the hands' reach, at any scale."""
        x, y, w, h = self.geometry()
        f = w / 139
        for i, j in ((69.5, 10.5), (10.5, 70.5)):
            r, g, b = self.s.pixels(x + int(i * f), y + int(j * f), 1, 1)[0][0]
            if not (b > 180 and r < 100 and g < 100):
                return False
        return True

    def signal(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)

    def wait(self, timeout=5):
        return self.proc.wait(timeout)

    def running(self):
        return self.proc.poll() is None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

"""The bell in the panels people use, not our stand-ins: lxqt-panel with its
StatusNotifier plugin alone, waybar under sway, xfce4-panel, and GNOME Shell
with its AppIndicator extension, each started after the clock, gone and
back, and restarted while its menu of the clock is open; the clock shows
its icon through each, and GNOME shows the check marks as they stand.
(trayer, the XEmbed tray, is test_tray's.)"""

import importlib.util
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import XSession, end, wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
HAVE_BUS = bool(shutil.which("dbus-daemon") and importlib.util.find_spec("dbus"))
if HAVE_BUS:
    import dbus
WITHIN = 1.0   # the icon shows within this of its host


def drawn(s, x, y, w, h, background=None):
    """How many pixels of the area stand out from its background (its top
    left pixel unless given)."""
    rows = s.pixels(x, y, w, h)
    background = background or rows[0][0]
    return sum(1 for row in rows for p in row if sum(abs(a - b) for a, b in zip(p, background)) > 120)


class Host:
    """A panel started in a session of ours, with the session bus the clock
    uses: started, stopped and restarted as a login or its user would."""

    def __init__(self, test, s):
        self.test, self.s = test, s
        self.proc = None

    def start(self):
        raise NotImplementedError

    def stop(self):
        if self.proc:
            end(self.proc, 3)
            self.proc = None
        wait_for(lambda: not self.s.bus().name_has_owner(WATCHER), 3)

    def bell_drawn(self):
        raise NotImplementedError

    def docked(self, clock):
        """Whether the clock's icon is docked in an XEmbed tray of the host's."""
        return False

    def watcher_up(self, timeout=20):
        return wait_for(lambda: self.s.bus().name_has_owner(WATCHER), timeout)

    def shows_the_bell(self, clock, what):
        """Waits for the host's watcher, then for the clock's item and the
        bell in the panel, each within a second."""
        self.test.assertTrue(self.watcher_up(), "%s: the host's watcher did not start" % what)
        started = time.monotonic()
        registered = wait_for(lambda: any(str(clock.pid) in i for i in self.s.sni_items()), WITHIN + 2, 0.02)
        took = time.monotonic() - started
        self.test.assertTrue(registered, "%s: the item did not register" % what)
        print("%s: the item registered %.2f s after the watcher came" % (what, took))
        self.test.assertLessEqual(took, WITHIN, what)
        self.test.assertTrue(wait_for(self.bell_drawn, 5), "%s: no bell in the panel" % what)
        self.test.assertTrue(wait_for(lambda: not self.docked(clock), 2), "%s: docked as well" % what)
        self.s.screenshot(os.path.join(self.s.logdir, "%s-%s.png" % (type(self).__name__, what.replace(" ", "-"))))


class Lxqt(Host):
    """lxqt-panel along the top with its StatusNotifier plugin alone: no
    XEmbed tray, and a 44 px slot for the bell."""

    SIZE = 44

    def start(self):
        config = os.path.join(self.s.logdir, "home", ".config", "lxqt")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "panel.conf"), "w") as f:
            f.write("[General]\n__userfile__=true\n\n[panel1]\nplugins=statusnotifier\nposition=Top\n"
                    "panelSize=%d\niconSize=%d\ndesktop=0\n\n[statusnotifier]\nalignment=Right\n"
                    "type=statusnotifier\n" % (self.SIZE, self.SIZE))
        home = os.path.join(self.s.logdir, "home")
        env = dict(self.s.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        self.proc = subprocess.Popen(["lxqt-panel"], env=env, stdout=self.s._log("lxqt"), stderr=subprocess.STDOUT)

    def bell_drawn(self):
        width = self.s.root.get_geometry().width
        return drawn(self.s, width - 60, 0, 60, self.SIZE) > 200

    def bell(self):
        """The bell's pixels on the screen, at the panel's right end."""
        width = self.s.root.get_geometry().width
        rows = self.s.pixels(width - 60, 0, 60, self.SIZE)
        return [(width - 60 + i, j) for j, row in enumerate(rows) for i, p in enumerate(row)
                if sum(abs(a - b) for a, b in zip(p, rows[0][0])) > 120]

    def right_click_bell(self):
        marked = self.bell()
        return self.s.right_click_menu(sum(x for x, _ in marked) // len(marked),
                                       sum(y for _, y in marked) // len(marked), 3)


class Waybar(Host):
    """waybar on sway, which runs headless-like in an X server of its own
    (wlroots' X11 backend: xdotool's pointer reaches it there), as a user
    of its own, since sway will not run as root. waybar's tray is the
    watcher and the host."""

    def __init__(self, test, s):
        super().__init__(test, s)
        self.out = XSession(wm=False, size="800x300x24")
        test.addCleanup(self.out.stop)
        self.out.start()
        # sway's own place, outside the session's (which only root enters):
        # its runtime directory and its configuration.
        self.home = tempfile.mkdtemp(prefix="mirvale-sway-")
        test.addCleanup(shutil.rmtree, self.home, True)
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.home, "sway.conf")
        with open(config, "w") as f:
            f.write("output * resolution 800x300 bg #336699 solid_color\n")
        if os.geteuid() == 0:
            for path in (self.home, self.runtime, config):
                shutil.chown(path, "nobody")
        command = ["sway", "-c", config]
        if os.geteuid() == 0:
            command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + command
        env = dict(self.s.env, DISPLAY=self.out.name, XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="x11",
                   WLR_RENDERER="pixman", HOME=self.home)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.sway = subprocess.Popen(command, env=env, stdout=self.s._log("sway"), stderr=subprocess.STDOUT)
        test.addCleanup(end, self.sway, 3)
        socket = os.path.join(self.runtime, "wayland-1")
        test.assertTrue(wait_for(lambda: os.path.exists(socket), 15), "sway did not start:\n" + s.read_log("sway"))
        with open(os.path.join(self.s.logdir, "waybar.json"), "w") as f:
            json.dump({"position": "top", "height": 28, "modules-right": ["tray"],
                       "tray": {"icon-size": 22, "spacing": 6}}, f)
        with open(os.path.join(self.s.logdir, "waybar.css"), "w") as f:
            f.write("* { font-size: 13px; } window#waybar { background: #202020; }\n")

    def start(self):
        env = dict(self.s.env, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY="wayland-1")
        env.pop("DISPLAY", None)
        self.proc = subprocess.Popen(["waybar", "-c", os.path.join(self.s.logdir, "waybar.json"),
                                      "-s", os.path.join(self.s.logdir, "waybar.css")],
                                     env=env, stdout=self.s._log("waybar"), stderr=subprocess.STDOUT)

    def bell_drawn(self):
        return drawn(self.out, 800 - 40, 0, 40, 28, background=(0x20, 0x20, 0x20)) > 60

    def right_click_bell(self):
        before = {w.id for w in self.out.windows()}
        self.out.click(800 - 17, 14, button=3)
        # The menu is a Wayland surface, drawn into sway's one X window:
        # it shows as pixels below the bar.
        return wait_for(lambda: drawn(self.out, 500, 40, 300, 60, background=(0x33, 0x66, 0x99)) > 500, 3), before


class Xfce(Host):
    """xfce4-panel under xfwm4, its notification area both the watcher (and
    host) and an XEmbed tray: the item is shown there, not a docked icon."""

    def __init__(self, test, s):
        super().__init__(test, s)
        s.procs["wm"] = subprocess.Popen(["xfwm4", "--replace", "--compositor=off", "--sm-client-disable"],
                                         env=s.env, stdout=s._log("wm"), stderr=subprocess.STDOUT)
        test.assertTrue(wait_for(lambda: s.root_property("_NET_SUPPORTING_WM_CHECK"), 10), "xfwm4 did not start")

    def start(self):
        self.proc = subprocess.Popen(["xfce4-panel", "--sm-client-disable"], env=self.s.env,
                                     stdout=self.s._log("panel"), stderr=subprocess.STDOUT)

    def bell_drawn(self):
        from test_xfce_panel import bell
        return self.proc is not None and bell(self.s, self.proc.pid) is not None

    def docked(self, clock):
        panel = self.proc.pid if self.proc else None
        for top in self.s.windows():
            if self.s.pid_of(top) == panel:
                for w in self.s.windows(top):
                    try:
                        if self.s.pid_of(w) == clock.pid and w.get_attributes().map_state == 2:
                            return True
                    except Exception:
                        continue
        return False

    def right_click_bell(self):
        from test_xfce_panel import settled_bell
        where = wait_for(lambda: settled_bell(self.s, self.proc.pid), 5)
        self.test.assertIsNotNone(where, "the bell is not in the panel")
        return self.s.right_click_menu(*where, 3)


class GnomeShell(Host):
    """GNOME Shell on X11 (it is the window manager too), with the
    AppIndicator extension, whose watcher and host come and go with the
    extension; its menus are read back through the shell's own Eval."""

    EXTENSION = "ubuntu-appindicators@ubuntu.com"

    def __init__(self, test, s):
        super().__init__(test, s)
        home = os.path.join(s.logdir, "home")
        self.env = dict(s.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        GSETTINGS_BACKEND="keyfile", XDG_SESSION_TYPE="x11", NO_AT_BRIDGE="1")
        # Where systemd's seats are, the shell asks logind on the system
        # bus: a bus of its own, with no one there, is enough.
        read_fd, write_fd = os.pipe()
        self.system_bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=%d" % write_fd,
             "--address=unix:dir=" + s.logdir], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as f:
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = f.readline().decode().strip()
        test.addCleanup(end, self.system_bus, 3)
        subprocess.run(["gsettings", "set", "org.gnome.shell", "enabled-extensions", "['%s']" % self.EXTENSION],
                       env=self.env, check=True)
        self.shell = subprocess.Popen(["gnome-shell", "--x11", "--replace", "--unsafe-mode"], env=self.env,
                                      stdout=self.s._log("gnome-shell"), stderr=subprocess.STDOUT)
        test.addCleanup(end, self.shell, 5)
        test.assertTrue(self.watcher_up(30) and wait_for(self.answers, 20),
                        "GNOME Shell did not start:\n" + s.read_log("gnome-shell")[-2000:])
        # It starts up into its overview, which takes the clicks meant for
        # windows: out of it, once it is up.
        test.assertTrue(wait_for(lambda: self.eval("imports.ui.main.layoutManager._startingUp") is False, 20))
        self.eval("imports.ui.main.overview.hide()")
        test.assertTrue(wait_for(lambda: self.eval("imports.ui.main.overview.visible") is False, 5))

    def answers(self):
        try:
            return self.eval("1") == 1
        except dbus.DBusException:
            return False

    def eval(self, script):
        shell = self.s.bus().get_object("org.gnome.Shell", "/org/gnome/Shell")
        ok, value = shell.Eval(script, dbus_interface="org.gnome.Shell")
        self.test.assertTrue(ok, value)
        return json.loads(value) if value else None

    def start(self):
        self.eval("imports.ui.main.extensionManager.enableExtension('%s')" % self.EXTENSION)

    def stop(self):
        if self.shell.poll() is None:
            self.eval("imports.ui.main.extensionManager.disableExtension('%s')" % self.EXTENSION)
            wait_for(lambda: not self.s.bus().name_has_owner(WATCHER), 3)

    @staticmethod
    def indicator():
        """The clock's icon in the shell's panel, as the extension keeps it."""
        return ("(() => { const area = imports.ui.main.panel.statusArea;"
                " const key = Object.keys(area).find(k => k.startsWith('appindicator-')); return key && area[key]; })()")

    def bell_drawn(self):
        box = self.eval("(() => { const a = %s; if (!a) return null; const [x, y] = a.get_transformed_position();"
                        " return [x, y, a.width, a.height]; })()" % self.indicator())
        if not box or None in box:   # not laid out yet
            return False
        x, y, w, h = (int(v) for v in box)
        return w > 0 and drawn(self.s, x, y, w, h) > 30

    def menu(self):
        """The menu as the shell shows it: (label, ticked, what is under it), "-" for a separator."""
        return self.eval("""(() => {
            const PopupMenu = imports.ui.popupMenu;
            const describe = menu => menu._getMenuItems().map(item => {
                if (item instanceof PopupMenu.PopupSeparatorMenuItem) return '-';
                const under = item.menu && item.menu !== menu ? describe(item.menu) : [];
                return [item.label.get_text(), item._ornament === PopupMenu.Ornament.CHECK, under];
            });
            const icon = %s;
            return icon ? describe(icon.menu) : null;
        })()""" % self.indicator())

    def ticked(self, label):
        """Whether the shell shows the item ticked; None where it shows no such item."""
        def find(items):
            for item in items or []:
                if item == "-":
                    continue
                found = item[1] if item[0] == label else find(item[2])
                if found is not None:
                    return found
            return None
        return find(self.menu())


def red_pixels(s, clock):
    x, y, w, h = clock.geometry()
    return sum(1 for row in s.pixels(x, y, w, h) for r, g, b in row if r > 200 and g < 60 and b < 60)


CLOCK_MENU = [["Option", False, [["Display second Hand", True, []], ["Always remain at Top", True, []]]],
              ["About Velkor Clock...", False, []], "-", ["Exit", False, []]]


class RealHosts:
    """The same cases for each host."""

    HOST = None
    NEEDS = ()
    WINDOW_MANAGER = True

    def setUp(self):
        missing = [p for p in self.NEEDS if not shutil.which(p) and not os.path.exists(p)]
        if missing or not HAVE_BUS:
            self.skipTest("needs " + ", ".join(missing or ["dbus-daemon and python3-dbus"]))
        self.s = XSession(wm=self.WINDOW_MANAGER, size="800x600x24")
        self.addCleanup(self.s.stop)
        self.s.start()
        if self.HOST is Xfce:
            self.s.give_xfce_settings()   # read by Xfce's settings daemon, which the bus starts
        self.s.start_bus()
        self.host = self.HOST(self, self.s)
        self.addCleanup(self.host.stop)

    def test_a_host_started_after_the_clock_shows_the_bell_and_one_that_comes_back_shows_it_again(self):
        if isinstance(self.host, GnomeShell):
            self.host.stop()   # the shell is the window manager: its extension starts late
        clock = self.s.start_clock()
        time.sleep(0.5)
        self.host.start()
        self.host.shows_the_bell(clock, "started after the clock")
        self.host.stop()
        time.sleep(0.3)
        self.assertTrue(clock.running())
        self.host.start()
        self.host.shows_the_bell(clock, "started again")

    def test_a_host_restarted_while_its_menu_of_the_clock_is_open(self):
        self.host.start()
        clock = self.s.start_clock()
        self.host.shows_the_bell(clock, "at the start")
        if isinstance(self.host, GnomeShell):
            self.host.eval("(%s).menu.open()" % self.host.indicator())
        else:
            menus, _ = self.host.right_click_bell()
            self.assertTrue(menus, "the host showed no menu of the clock")
        self.host.stop()
        self.host.start()
        self.host.shows_the_bell(clock, "restarted while its menu was open")
        self.assertTrue(clock.running())


@unittest.skipUnless(shutil.which("lxqt-panel"), "needs lxqt-panel")
class LxqtPanel(RealHosts, unittest.TestCase):
    HOST = Lxqt
    NEEDS = ("lxqt-panel",)

    def test_its_menu_of_the_clock_runs_the_items_and_the_bell_fills_its_slot(self):
        self.host.start()
        clock = self.s.start_clock()
        self.host.shows_the_bell(clock, "at the start")
        marked = self.host.bell()
        tall = max(y for _, y in marked) - min(y for _, y in marked) + 1
        print("the bell stands %d px tall in lxqt's %d px slot" % (tall, Lxqt.SIZE))
        self.assertGreaterEqual(tall, 30, "drawn from a small picture")
        self.assertTrue(wait_for(lambda: red_pixels(self.s, clock) > 10, 5))
        shown = red_pixels(self.s, clock)
        menus, _ = self.host.right_click_bell()
        self.assertTrue(menus, "no menu")
        self.assertEqual([m for m in menus if self.s.pid_of(m) == clock.pid], [], "the clock opened its own")
        self.s.key("o", "d")
        self.assertTrue(wait_for(lambda: red_pixels(self.s, clock) <= shown - 10, 5), "the second hand still shows")


@unittest.skipUnless(shutil.which("sway") and shutil.which("waybar"), "needs sway and waybar")
class WaybarUnderSway(RealHosts, unittest.TestCase):
    HOST = Waybar
    NEEDS = ("sway", "waybar", "setpriv")

    def test_its_menu_of_the_clock_runs_the_items(self):
        self.host.start()
        clock = self.s.start_clock()
        self.host.shows_the_bell(clock, "at the start")
        self.assertTrue(wait_for(lambda: red_pixels(self.s, clock) > 10, 5))
        shown = red_pixels(self.s, clock)
        menus, _ = self.host.right_click_bell()
        self.assertTrue(menus, "waybar showed no menu")
        self.host.out.screenshot(os.path.join(self.s.logdir, "waybar-menu.png"))
        self.assertEqual(self.s.popups(set()), [], "the clock opened its own")
        # Option opens its submenu to the left of the menu (waybar's menus
        # take no keys here): its first item, Display second Hand.
        out = self.host.out
        row = out.pixels(0, 31, 800, 1)[0]
        left = next(x for x in range(400, 800) if sum(row[x]) > 600)
        out.move_mouse(left + 40, 31)

        def submenu():
            return sum(1 for r in out.pixels(left - 150, 20, 140, 20) for p in r if sum(p) > 600) > 1000
        self.assertTrue(wait_for(submenu, 3), "no submenu")
        out.move_mouse(left - 60, 31)
        out.click(left - 100, 31)
        self.assertTrue(wait_for(lambda: red_pixels(self.s, clock) <= shown - 10, 5), "the second hand still shows")


class XfcePanel(RealHosts, unittest.TestCase):
    HOST = Xfce
    NEEDS = ("xfce4-panel", "xfwm4")
    WINDOW_MANAGER = False


@unittest.skipUnless(shutil.which("gnome-shell") and os.path.isdir(
    "/usr/share/gnome-shell/extensions/" + GnomeShell.EXTENSION), "needs gnome-shell and its AppIndicator extension")
class GnomeShellAppIndicator(RealHosts, unittest.TestCase):
    HOST = GnomeShell
    NEEDS = ("gnome-shell", "gsettings")
    WINDOW_MANAGER = False

    def test_the_shell_shows_each_check_mark_as_it_stands(self):
        clock = self.s.start_clock()
        self.host.shows_the_bell(clock, "at the start")
        # The extension itself can fail to set up an item it has put in
        # the panel ("While initalizing proxy for ...: Argument two may not
        # be null", seen on a loaded two-core machine): its icon then shows
        # with an empty menu until the extension starts again, which finds
        # the clock's item anew. Only that failure, named in its log, is
        # given the restart.
        if not wait_for(lambda: self.host.menu() == CLOCK_MENU, 10) and \
                "While initalizing proxy for org.kde.StatusNotifierItem-%d-" % clock.pid in \
                self.s.read_log("gnome-shell"):
            print("the extension failed to set up the clock's item; started again")
            self.host.stop()
            self.host.start()
            self.host.shows_the_bell(clock, "started again")
        self.assertTrue(wait_for(lambda: self.host.menu() == CLOCK_MENU, 10),
                        "%r; the panel's %s; the items %s; the shell's log ends:\n%s" % (
                            self.host.menu(), self.host.eval("Object.keys(imports.ui.main.panel.statusArea)"),
                            self.s.sni_items(), self.s.read_log("gnome-shell")[-3000:]))
        # Off and on from the dial's own menu: the shell is told, and shows it.
        cx, cy = clock.centre()
        for keys, ticked in ((("o", "d"), False), (("o", "d"), True), (("o", "a"), False)):
            menus, before = self.s.right_click_menu(cx, cy + 30, 3)
            self.assertTrue(menus, "the dial's menu did not open")
            self.s.key(*keys)
            self.assertTrue(self.s.menu_closed(before, 3))
            option = "Display second Hand" if keys[1] == "d" else "Always remain at Top"
            self.assertTrue(wait_for(lambda: self.host.ticked(option) is ticked, 5), self.host.menu())


if __name__ == "__main__":
    unittest.main()

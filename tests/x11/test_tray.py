"""The bell in the notification area, in a real X session: it docks into an
XEmbed tray host (trayer), brings the clock forward on a double click, opens
the clock menu on a right click, goes with the program, comes back when the
host restarts or starts late; and through a StatusNotifierItem host."""

import importlib.util
import shutil
import signal
import subprocess
import time
import unittest

from Xlib import X

from harness import XSession, settled, wait_for




def stray_windows(s, clock):
    """Mapped windows of the clock's process other than the clock and the
    icon docked in the host: an icon left on the screen by itself."""
    docked = s.docked_icon(clock.pid)
    out = []
    for w in s.windows():
        try:
            if (s.pid_of(w) == clock.pid and w.id != clock.window.id and (not docked or w.id != docked.id)
                    and w.get_attributes().map_state == X.IsViewable):
                out.append(w)
        except Exception:
            continue
    return out


def other_window(s):
    """Another application's window, made the active one."""
    proc = subprocess.Popen(["xmessage", "-geometry", "+10+300", "another window"], env=s.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = wait_for(lambda: s.find("xmessage", pid=proc.pid) or s.find("another window"), 5)
    if window is not None:
        s.xdotool("windowactivate", "--sync", window.id)
    return proc, window


class XEmbedTray(unittest.TestCase):
    def test_the_bell_docks_and_a_double_click_brings_the_clock_forward(self):
        with XSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            icon = wait_for(lambda: s.docked_icon(clock.pid), 3)
            self.assertIsNotNone(icon, "the icon did not dock into the tray host")
            x, y, w, h = s.geometry(icon)
            self.assertTrue(wait_for(lambda: s.icon_drawn(icon), 2), "the docked icon is blank")

            other, window = other_window(s)
            try:
                self.assertTrue(wait_for(lambda: s.active_window() not in (None, clock.window.id), 3))
                before = {w.id for w in s.windows()}
                s.click(x + w // 2, y + h // 2, button=1, repeat=2)
                self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 2),
                                "the clock is not the active window")
                self.assertFalse(s.popups(before), "a double click opens no menu")
            finally:
                other.kill()
                other.wait()

    def test_a_right_click_opens_the_menu_and_exit_ends_the_program_with_its_icon(self):
        with XSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            icon = wait_for(lambda: s.docked_icon(clock.pid), 3)
            self.assertIsNotNone(icon)
            x, y, w, h = s.geometry(icon)
            px, py = x + w // 2, y + h // 2
            menus, _ = s.right_click_menu(px, py, 2)
            self.assertTrue(menus, "no menu opened")
            mx, my, mw, mh = s.geometry(menus[0])
            # At the pointer, moved left as far as the screen's edge needs.
            self.assertTrue(mx - 2 <= px <= mx + mw + 2 and my - 2 <= py <= my + mh + 2,
                            ((mx, my, mw, mh), (px, py)))

            s.key("x")
            self.assertEqual(clock.wait(5), 0)
            self.assertIsNone(s.docked_icon(clock.pid))
            self.assertIsNone(s.procs["tray"].poll(), "the tray host still runs")

    def test_the_icon_comes_back_when_the_host_restarts_and_goes_on_sigterm(self):
        with XSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            self.assertTrue(wait_for(lambda: s.docked_icon(clock.pid), 3))
            s.kill_tray()
            time.sleep(0.3)
            self.assertEqual(stray_windows(s, clock), [], "an icon was left on the screen without its host")
            s.start_tray()
            started = time.monotonic()
            icon = wait_for(lambda: s.docked_icon(clock.pid), 2)
            self.assertIsNotNone(icon, "the icon did not come back within 2 s")
            print("re-docked %.2f s after the host took the tray" % (time.monotonic() - started))
            self.assertTrue(wait_for(lambda: s.icon_drawn(icon), 2))

            clock.signal(signal.SIGTERM)
            self.assertEqual(clock.wait(5), 0)
            self.assertIsNone(s.docked_icon(clock.pid))

    def test_with_no_host_at_start_the_clock_and_its_menu_work_and_the_icon_docks_later(self):
        with XSession(wm=True, tray=False) as s:
            clock = s.start_clock()
            time.sleep(0.5)
            self.assertTrue(clock.running())
            cx, cy = clock.centre()
            menus, before = s.right_click_menu(cx, cy + 30, 2)
            self.assertTrue(menus, "the clock's own menu did not open")
            s.key("Escape")
            self.assertTrue(s.menu_closed(before, 2))
            self.assertEqual(stray_windows(s, clock), [])

            s.start_tray()
            started = time.monotonic()
            icon = wait_for(lambda: s.docked_icon(clock.pid), 2)
            self.assertIsNotNone(icon, "the icon did not dock when the host started")
            print("docked %.2f s after a late host took the tray" % (time.monotonic() - started))
            self.assertTrue(wait_for(lambda: s.icon_drawn(icon), 2))


HAVE_SESSION_BUS = bool(shutil.which("dbus-daemon") and importlib.util.find_spec("dbus")
                        and importlib.util.find_spec("gi"))


@unittest.skipUnless(HAVE_SESSION_BUS, "needs dbus-daemon, python3-dbus and python3-gi")
class StatusNotifierTray(unittest.TestCase):
    """Where a StatusNotifierItem host runs, Qt shows the icon through it; the
    host's primary activation is the only way to bring the clock forward."""

    def test_the_hosts_activation_brings_the_clock_forward_and_its_context_menu_opens_the_menu(self):
        with XSession(wm=True, sni=True) as s:
            clock = s.start_clock()
            items = wait_for(s.sni_items, 3)
            self.assertEqual(len(items or []), 1, "the clock's item did not register")

            other, window = other_window(s)
            try:
                self.assertTrue(wait_for(lambda: s.active_window() not in (None, clock.window.id), 3))
                s.sni_call(items[0], "Activate", 700, 10)
                self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 2),
                                "the clock is not the active window")
            finally:
                other.kill()
                other.wait()

            s.move_mouse(400, 450)
            menus, _ = s.open_menu(lambda: s.sni_call(items[0], "ContextMenu", 400, 450), 2)
            self.assertTrue(menus, "no menu opened")
            mx, my, _, _ = s.geometry(menus[0])
            self.assertLessEqual(abs(mx - 400) + abs(my - 450), 2, "the menu opens at the pointer")
            s.key("x")
            self.assertEqual(clock.wait(5), 0)
            self.assertTrue(wait_for(lambda: not s.sni_items(), 2), "the item outlived the program")

    def test_the_token_a_host_gives_goes_with_the_next_activation_alone(self):
        """GNOME and KDE hand the item a startup identifier before they
        activate it: the clock sets it on its window, as X11 startup
        notification has it, so the window manager takes the activation for
        the user's, and tells the sequence it is over."""
        with XSession(wm=True, sni=True) as s:
            clock = s.start_clock()
            items = wait_for(s.sni_items, 3)
            self.assertEqual(len(items or []), 1, "the clock's item did not register")
            s.root.change_attributes(event_mask=X.PropertyChangeMask)
            s.d.sync()
            token = 'gnome-shell/Velkor "Clock"/1234-0-host_TIME%d' % int(time.time())
            s.sni_call(items[0], "ProvideXdgActivationToken", token)
            s.sni_call(items[0], "Activate", 10, 10)
            self.assertTrue(wait_for(lambda: self.startup_id(s, clock) == token, 3), self.startup_id(s, clock))
            self.assertEqual(self.startup_messages(s), ['remove: ID="%s"' % token.replace('"', '\\"')])
            # Used once: a later activation comes with none.
            s.sni_call(items[0], "Activate", 10, 10)
            time.sleep(0.5)
            self.assertEqual(self.startup_messages(s), [])
            self.assertTrue(clock.running())

    @staticmethod
    def startup_id(s, clock):
        value = s.property(clock.window, "_NET_STARTUP_ID")
        return value.decode() if value else None

    @staticmethod
    def startup_messages(s):
        """The startup-notification messages sent to the root since last asked."""
        begin, more = s.atom("_NET_STARTUP_INFO_BEGIN"), s.atom("_NET_STARTUP_INFO")
        messages, text = [], b""
        deadline = time.monotonic() + 1
        while time.monotonic() < deadline:
            while s.d.pending_events():
                e = s.d.next_event()
                if e.type != X.ClientMessage or e.client_type not in (begin, more):
                    continue
                if e.client_type == begin:
                    text = b""
                text += bytes(e.data[1])
                if b"\0" in text:
                    messages.append(text.split(b"\0")[0].decode())
                    text = b""
            time.sleep(0.05)
        return messages

    def test_a_flood_of_context_menu_calls_shows_one_menu_that_one_escape_closes(self):
        """Any program on the bus may call ContextMenu, and a panel may call
        it twice quickly: each call while the menu is open brings that menu
        forward rather than opening another inside it."""
        with XSession(wm=True, sni=True) as s:
            clock = s.start_clock()
            items = wait_for(s.sni_items, 3)
            self.assertEqual(len(items or []), 1, "the clock's item did not register")
            service, _, path = items[0].partition("/")
            item = s.bus().get_object(service, "/" + path if path else "/StatusNotifierItem")
            s.move_mouse(400, 300)
            menus, before = s.open_menu(lambda: s.sni_call(items[0], "ContextMenu", 400, 300), 3)
            self.assertEqual(len(menus), 1, "the first call opened no menu")
            most = 1
            for burst in range(6):
                for i in range(500):
                    item.ContextMenu(400, 300, dbus_interface="org.kde.StatusNotifierItem", ignore_reply=True)
                # Answered in order: once this is, the clock has had every call.
                item.Get("org.kde.StatusNotifierItem", "Id", dbus_interface="org.freedesktop.DBus.Properties")
                most = max(most, len(s.popups(before)))
            most = max(most, settled(lambda: len(s.popups(before))) or 0)
            self.assertEqual(most, 1, "menus opened inside the open one")
            self.assertTrue(clock.running())
            s.key("Escape")
            self.assertTrue(s.menu_closed(before, 3), "one Escape did not close the menu")
            time.sleep(0.5)
            self.assertEqual(s.popups(before), [], "another menu was waiting under it")
            menus, _ = s.open_menu(lambda: s.sni_call(items[0], "ContextMenu", 400, 300), 3)
            self.assertEqual(len(menus), 1, "the menu does not open again")

    def test_the_item_registers_again_with_a_watcher_that_starts_again(self):
        with XSession(wm=True, sni=True) as s:
            clock = s.start_clock()
            first = wait_for(s.sni_items, 3)
            self.assertEqual(len(first or []), 1)
            s.restart_sni()
            started = time.monotonic()
            self.assertEqual(wait_for(s.sni_items, 2), first, "the item did not register again")
            print("registered again %.2f s after the watcher started" % (time.monotonic() - started))
            self.assertTrue(clock.running())


@unittest.skipUnless(HAVE_SESSION_BUS, "needs dbus-daemon, python3-dbus and python3-gi")
class FollowsTheSession(unittest.TestCase):
    """The hosts of a session start in any order and come and go: the icon
    shows through whichever is there, within a second of its coming, a
    StatusNotifierItem host first."""

    WITHIN = 1.0

    def shows(self, what, how):
        started = time.monotonic()
        found = wait_for(how, self.WITHIN + 2, 0.02)
        took = time.monotonic() - started
        self.assertTrue(found, what)
        print("%s after %.2f s" % (what, took))
        self.assertLessEqual(took, self.WITHIN, what)
        return found

    def test_a_watcher_that_comes_after_the_clock_shows_the_item(self):
        with XSession(wm=True) as s:
            s.start_bus()   # a bus, with no watcher on it yet: the panel starts later
            clock = s.start_clock()
            time.sleep(0.5)
            s.start_sni()
            self.shows("the item registered", lambda: len(s.sni_items()) == 1)
            self.assertTrue(clock.running())

    def test_a_host_that_registers_after_its_watcher_takes_the_icon_from_the_tray(self):
        with XSession(wm=True, tray=True) as s:
            s.start_bus()
            s.start_sni(host_later=True)
            clock = s.start_clock()
            self.assertTrue(wait_for(lambda: s.docked_icon(clock.pid), 3), "no host yet: the icon docks")
            self.assertEqual(s.sni_items(), [])
            s.bus().get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher").RegisterStatusNotifierHost(
                "org.example.Host", dbus_interface="org.kde.StatusNotifierWatcher")
            self.shows("the item registered", lambda: len(s.sni_items()) == 1)
            self.assertTrue(wait_for(lambda: not s.docked_icon(clock.pid), 2), "the docked icon stayed too")

    def test_the_icon_moves_to_the_tray_when_the_watcher_goes_and_back_when_it_returns(self):
        with XSession(wm=True, tray=True, sni=True) as s:
            clock = s.start_clock()
            self.assertEqual(len(wait_for(s.sni_items, 3) or []), 1, "the item did not register")
            self.assertIsNone(s.docked_icon(clock.pid), "shown twice")
            s.stop_sni()
            icon = self.shows("the icon docked", lambda: s.docked_icon(clock.pid))
            self.assertTrue(wait_for(lambda: s.icon_drawn(icon), 2), "the docked icon is blank")
            s.start_sni()
            self.shows("the item registered again", lambda: len(s.sni_items()) == 1)
            self.assertTrue(wait_for(lambda: not s.docked_icon(clock.pid), 2), "the docked icon stayed too")

    def test_an_item_the_watcher_drops_registers_again_a_few_times_at_most(self):
        with XSession(wm=True, sni=True) as s:
            clock = s.start_clock()
            first = wait_for(s.sni_items, 3)
            self.assertEqual(len(first or []), 1)
            watcher = s.bus().get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
            for drop in range(3):
                watcher.DropItems(dbus_interface="org.mirvale.TestWatcher")
                self.assertTrue(wait_for(lambda: s.sni_items() == first, 3), "drop %d: not registered again" % drop)
            watcher.DropItems(dbus_interface="org.mirvale.TestWatcher")
            time.sleep(2)
            self.assertEqual(s.sni_items(), [], "a watcher that keeps dropping it is left alone")
            s.restart_sni()
            self.assertTrue(wait_for(lambda: s.sni_items() == first, 3), "a new watcher is not told")

    def test_with_neither_host_the_item_waits_for_whichever_comes(self):
        with XSession(wm=True, sni=True) as s:
            clock = s.start_clock()
            first = wait_for(s.sni_items, 3)
            self.assertEqual(len(first or []), 1)
            # The watcher gone, and no tray: the item stays, to register
            # with the watcher that comes back (a panel restarting) ...
            s.restart_sni()
            self.shows("the item registered again", lambda: s.sni_items() == first)
            # ... or to give way to an XEmbed tray that comes instead.
            s.stop_sni()
            time.sleep(0.3)   # the clock has seen the watcher go (either way, the icon must dock)
            s.start_tray()
            self.shows("the icon docked", lambda: s.docked_icon(clock.pid))

    def test_a_host_restarted_while_the_menu_is_open_leaves_the_menu_open_and_one_icon(self):
        with XSession(wm=True, tray=True, sni=True) as s:
            clock = s.start_clock()
            items = wait_for(s.sni_items, 3)
            self.assertEqual(len(items or []), 1)
            s.move_mouse(400, 300)
            menus, before = s.open_menu(lambda: s.sni_call(items[0], "ContextMenu", 400, 300), 3)
            self.assertEqual(len(menus), 1, "no menu opened")
            s.restart_sni()
            self.assertTrue(wait_for(lambda: len(s.sni_items()) == 1, 3), "the item did not register again")
            time.sleep(0.5)
            self.assertEqual(len(s.popups(before)), 1, "the menu closed, or another opened")
            self.assertIsNone(s.docked_icon(clock.pid), "the icon docked as well")
            # Gone while the menu is open, with a tray there: the icon docks
            # once the menu has closed (a docked icon closes an open menu).
            s.stop_sni()
            time.sleep(0.5)
            self.assertEqual(len(s.popups(before)), 1, "the watcher's going closed the menu")
            s.key("Escape")
            self.assertTrue(s.menu_closed(before, 3))
            self.shows("the icon docked", lambda: s.docked_icon(clock.pid))
            self.assertTrue(clock.running())


if __name__ == "__main__":
    unittest.main()

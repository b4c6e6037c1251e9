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


if __name__ == "__main__":
    unittest.main()

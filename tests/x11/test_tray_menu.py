"""The clock menu where the tray host shows it itself, as Xfce's panel and
Ubuntu's AppIndicator extension do: a host of our own (menu_host.py) reads
the menu the clock's StatusNotifierItem exports over D-Bus, and clicks in
it; the clock pops up no menu of its own meanwhile."""

import importlib.util
import shutil
import statistics
import subprocess
import time
import unittest

from harness import XSession, wait_for

HAVE_SESSION_BUS = bool(shutil.which("dbus-daemon") and importlib.util.find_spec("dbus")
                        and importlib.util.find_spec("gi"))
if HAVE_SESSION_BUS:
    import dbus
    from menu_host import AppliedMenu, Item, MenuHost

CLOCK_MENU = [
    ("_Option", False, [("_Display second Hand", True, []), ("_Always remain at Top", True, [])]),
    ("_About Velkor Clock...", False, []),
    "-",
    ("E_xit", False, []),
]


HAND = 10   # at least as many of the second hand's pixels show where no other hand covers it
# A time whose second hand stands clear of the others for half a minute: at
# 03:00:20 the hour hand points at 3 and the minute hand at 12, and the
# second hand, drawn below them, comes under the minute hand only at
# 03:01:00. At a time of day where it lay under the hour hand, a few of its
# pixels showed, and hiding it took fewer than HAND away.
AT_0300_20 = {"LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
              "FAKETIME": "@2026-12-22 03:00:20", "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}


def red_pixels(s, clock):
    """Pixels of the second hand's red on the dial (and of the few red ones
    in the pictures at the hours)."""
    x, y, w, h = clock.geometry()
    return sum(1 for row in s.pixels(x, y, w, h) for r, g, b in row if r > 200 and g < 60 and b < 60)


def about_dialogs(s, clock):
    return [w for w in s.windows() if s.title(w) == "About MyApp" and s.pid_of(w) == clock.pid
            and w.get_attributes().map_state == 2]


class Session:
    """A session with a watcher, the clock, its item, a host of our own for
    it and another application's window, which stays the active one."""

    def __init__(self, test, env=None):
        self.s = XSession(wm=True, sni=True)
        test.addCleanup(self.s.stop)
        self.s.start()
        self.clock = self.s.start_clock(env=env)
        items = wait_for(self.s.sni_items, 3)
        test.assertEqual(len(items or []), 1, "the clock's item did not register")
        self.host = MenuHost(self.s, items[0])
        test.addCleanup(self.host.close)
        self.other = subprocess.Popen(["xmessage", "-geometry", "+10+400", "another window"], env=self.s.env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(lambda: (self.other.kill(), self.other.wait()))
        window = wait_for(lambda: self.s.find("xmessage"), 5)   # xmessage gives no _NET_WM_PID
        test.assertIsNotNone(window)
        self.s.xdotool("windowactivate", "--sync", window.id)
        self.other_window = window.id
        self.before = {w.id for w in self.s.windows()}

    def clock_popups(self):
        return [w for w in self.s.popups(self.before) if self.s.pid_of(w) == self.clock.pid
                or self.s.pid_of(w) is None]


@unittest.skipUnless(HAVE_SESSION_BUS, "needs dbus-daemon, python3-dbus and python3-gi")
class HostShownMenu(unittest.TestCase):
    def test_the_host_reads_the_clock_menu_and_a_click_there_runs_the_item(self):
        t = Session(self, AT_0300_20)
        s, host = t.s, t.host
        self.assertEqual(host.item_properties["ItemIsMenu"], False)
        self.assertEqual(host.menu.Get("com.canonical.dbusmenu", "Version", dbus_interface=dbus.PROPERTIES_IFACE), 3)

        revision, root = host.layout()
        self.assertEqual(root.outline(), CLOCK_MENU)
        self.assertEqual(root.get("children-display"), "submenu")
        self.assertEqual(root.find("_Option").get("children-display"), "submenu")
        time.sleep(0.3)
        self.assertEqual(t.clock_popups(), [], "the clock opened a menu of its own")
        self.assertEqual(s.active_window(), t.other_window, "asking brought the clock forward")

        # A click on Display second Hand: the hand goes, the check with it,
        # and the host is told.
        self.assertTrue(wait_for(lambda: red_pixels(s, t.clock) > HAND, 5), "the dial shows no second hand")
        shown = red_pixels(s, t.clock)
        seen = len(host.updates)
        host.click(root.find("_Display second Hand").id)
        self.assertTrue(host.wait_for_update(seen), "the host was not told of the change")
        self.assertTrue(wait_for(lambda: red_pixels(s, t.clock) <= shown - HAND, 5), "the second hand still shows")
        hidden = red_pixels(s, t.clock)
        revision_after, root_after = host.layout()
        self.assertGreater(revision_after, revision)
        self.assertFalse(root_after.find("_Display second Hand").checked)
        self.assertTrue(root_after.find("_Always remain at Top").checked)
        self.assertEqual(root_after.find("E_xit").id, root.find("E_xit").id, "the items keep their ids")
        self.assertEqual(t.clock_popups(), [])

        # Changed from the dial's own menu, the check follows there too.
        seen = len(host.updates)
        cx, cy = t.clock.centre()
        self.assertTrue(s.right_click_menu(cx, cy + 30, 2, before=t.before)[0], "the dial's menu did not open")
        s.key("o", "d")
        self.assertTrue(host.wait_for_update(seen), "a change made on the dial was not told")
        self.assertTrue(host.layout()[1].find("_Display second Hand").checked)
        self.assertTrue(wait_for(lambda: red_pixels(s, t.clock) >= hidden + HAND, 5), "the second hand is back")

    def test_a_host_that_applies_only_what_it_is_told_shows_each_check_as_it_stands(self):
        t = Session(self)
        s, host = t.s, t.host
        shown = AppliedMenu(host)
        self.assertEqual(shown.shown(), CLOCK_MENU)

        def option(second_hand, on_top):
            return [("_Option", False, [("_Display second Hand", second_hand, []),
                                        ("_Always remain at Top", on_top, [])])] + CLOCK_MENU[1:]
        # Off from the host's own menu, then on again and the other off from
        # the dial's: each time the host shows what the menu is.
        _, root = host.layout()
        host.click(root.find("_Display second Hand").id)
        self.assertTrue(wait_for(lambda: host.pump() or shown.shown() == option(False, True), 5), shown.shown())
        cx, cy = t.clock.centre()
        for keys, expected in ((("o", "d"), option(True, True)), (("o", "a"), option(True, False))):
            self.assertTrue(s.right_click_menu(cx, cy + 30, 2, before=t.before)[0], "the dial's menu did not open")
            s.key(*keys)
            self.assertTrue(wait_for(lambda: host.pump() or shown.shown() == expected, 5), shown.shown())

    def test_calls_the_menu_does_not_have_are_refused_and_change_nothing(self):
        t = Session(self)
        host = t.host
        _, root = host.layout()
        bad = [
            ("GetLayout", (dbus.Int32(4242), dbus.Int32(-1), dbus.Array([], signature="s"))),
            ("Event", (dbus.Int32(4242), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))),
            ("AboutToShow", (dbus.Int32(-3),)),
            ("GetProperty", (dbus.Int32(root.find("E_xit").id), "no-such-property")),
        ]
        for method, args in bad:
            with self.subTest(method=method, args=args), self.assertRaises(dbus.DBusException):
                host.call(method, *args)
        malformed = [("Event", "ssvu", ("E_xit", "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))),
                     ("GetLayout", "i", (dbus.Int32(0),)),
                     ("AboutToShow", "s", ("0",))]
        for method, signature, args in malformed:
            with self.subTest(method=method, signature=signature), self.assertRaises(dbus.DBusException) as e:
                host.call_as(method, signature, *args)
            self.assertEqual(e.exception.get_dbus_name(), "org.freedesktop.DBus.Error.InvalidArgs")
        # Clicks on what cannot be chosen: the root, the separator, the submenu.
        separator = next(c for c in root.children if c.separator)
        for item_id in (0, separator.id, root.find("_Option").id):
            host.click(item_id)
        time.sleep(0.5)
        self.assertTrue(t.clock.running())
        self.assertEqual(host.layout()[1].outline(), CLOCK_MENU)
        self.assertEqual(t.clock_popups(), [])
        self.assertEqual(t.s.active_window(), t.other_window)

    def test_a_request_takes_time_in_its_size_and_one_beyond_the_limit_is_refused(self):
        """Time as a ratio to a request of ten ids and ten names, each ratio
        held to the ratio of the requests' sizes: no worse than linear. The
        names and ids a host sends are each looked up once (they cost ids x
        names before: 100,000 of each took two minutes)."""
        t = Session(self)
        host = t.host

        def group(ids, names):
            ids = dbus.Array(ids, signature="i")
            names = dbus.Array(names, signature="s")
            started = time.monotonic()
            try:
                answer = host.call_as("GetGroupProperties", "aias", ids, names)
            except dbus.DBusException as e:
                answer = e.get_dbus_name()
            return time.monotonic() - started, answer

        def timed(n, runs):
            names = ["property-%06d" % i for i in range(n)]
            results = [group(list(range(n)), names) for _ in range(runs)]
            return statistics.median(took for took, _ in results), results[0][1]
        small, answer = timed(10, 15)
        self.assertEqual(len(answer), 7, "the menu's seven items, the root among them")
        for n, refused in ((4096, False), (100000, True)):
            with self.subTest(ids_and_names=n):
                took, answer = timed(n, 3)
                print("GetGroupProperties of %d ids and names: %.1f ms, %.0f times ten's %.2f ms"
                      % (n, took * 1000, took / small, small * 1000))
                if refused:
                    self.assertEqual(answer, "org.freedesktop.DBus.Error.LimitsExceeded")
                else:
                    self.assertEqual(len(answer), 7, "each item once")
                self.assertLess(took / small, n / 10, "slower than linear in the request's size")

        # A group of clicks chooses once, as one click on the menu does; a
        # group beyond the limit is refused whole.
        _, root = host.layout()
        second_hand = root.find("_Display second Hand").id
        click = (dbus.Int32(second_hand), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))
        with self.assertRaises(dbus.DBusException) as e:
            host.call_as("EventGroup", "a(isvu)", dbus.Array([click] * 100000, signature="(isvu)"))
        self.assertEqual(e.exception.get_dbus_name(), "org.freedesktop.DBus.Error.LimitsExceeded")
        seen = len(host.updates)
        self.assertEqual(host.call_as("EventGroup", "a(isvu)", dbus.Array([click] * 4096, signature="(isvu)")), [])
        self.assertTrue(host.wait_for_update(seen))
        time.sleep(0.5)
        self.assertFalse(host.layout()[1].find("_Display second Hand").checked, "not one toggle, or an even number")

        # Whatever depth or parent a host names: the whole tree for every
        # negative depth, a refusal for an item the menu has not.
        whole = host.layout()[1].outline()
        for depth in (-2147483648, -2147483647, -2, 2147483647):
            _, layout = host.call("GetLayout", dbus.Int32(0), dbus.Int32(depth), dbus.Array([], signature="s"))
            self.assertEqual(Item(layout).outline(), whole, depth)
        for parent in (-2147483648, 2147483647):
            with self.assertRaises(dbus.DBusException):
                host.call("GetLayout", dbus.Int32(parent), dbus.Int32(-2147483648), dbus.Array([], signature="s"))
        self.assertTrue(t.clock.running())

    def test_about_opens_the_dialog_with_the_tick_stopped(self):
        t = Session(self)
        _, root = t.host.layout()
        t.host.click(root.find("_About Velkor Clock...").id)
        self.assertTrue(wait_for(lambda: about_dialogs(t.s, t.clock), 5), "the About dialog did not open")
        x, y, w, h = t.clock.geometry()
        first = t.s.pixels(x, y, w, h)
        time.sleep(1.3)
        self.assertEqual(t.s.pixels(x, y, w, h), first, "the hands moved")
        self.assertEqual(t.clock_popups(), [])

    def test_exit_ends_the_program_and_takes_the_item_away(self):
        t = Session(self)
        _, root = t.host.layout()
        t.host.click(root.find("E_xit").id)
        self.assertEqual(t.clock.wait(5), 0)
        self.assertTrue(wait_for(lambda: not t.s.sni_items(), 2), "the item outlived the program")


if __name__ == "__main__":
    unittest.main()

"""The clock, its About dialog and its menu as a screen reader finds them on
the accessibility bus (AT-SPI), in a real X session with openbox; and the
keys that open the clock menu from the keyboard."""

import datetime
import time
import unittest

from a11y import PROGRAM_ENV, Accessibility
from fakeclock import FakeTime
from harness import XSession, wait_for
import dial

SCREEN = "1280x1024x24"   # the clock and the About dialog side by side


def start(s, fake, **env):
    return s.start_clock(env=dict(PROGRAM_ENV, LANG="C.UTF-8", **fake.env(), **env))


def right_click_menu(s, clock):
    cx, cy = clock.centre()
    menus, before = s.right_click_menu(cx, cy + 30)
    assert menus, "no menu opened"
    return before, menus[0]


def focused_items(events):
    """The menu items a reader was told took the focus, in turn."""
    return [(e["source"]["name"], "checked" in e["source"]["states"], [a["key"] for a in e["source"]["actions"]])
            for e in events if e["type"] == "focus:" and e["source"] and e["source"]["role"] == "menu-item"]


class Clock(unittest.TestCase):
    def test_a_clock_named_for_itself_whose_value_is_the_time_its_hands_show(self):
        with FakeTime() as fake, XSession(wm=True, size=SCREEN) as s, Accessibility(s) as a11y:
            fake.set(datetime.datetime(2026, 12, 22, 10, 8, 40))
            clock = start(s, fake)
            found = a11y.window(clock.pid, "Velkor Clock")
            self.assertTrue(found, a11y.tree(clock.pid))
            path, window = found
            # AT-SPI has no role for a clock: Qt's clock role reaches it as
            # an unknown one that calls itself a clock.
            self.assertEqual((window["role"], window["role_name"]), ("unknown", "clock"))
            self.assertEqual(window["description"], "10:08", "the time it shows, in hours and minutes")
            self.assertEqual(window["children"], [], "the face is read as its time, not as its labels")
            self.assertEqual(s.title(clock.window), "Form1", "the caption stays")

            # Nothing is told while the minute stays; at the next one, the
            # new time, which the face shows too.
            time.sleep(2.2)
            told = [e for e in a11y.events() if e["type"].endswith("accessible-description")]
            self.assertEqual(told, [], "a change told every second")
            fake.set(datetime.datetime(2026, 12, 22, 10, 8, 59, 500000))
            event = a11y.wait_event(lambda e: e["type"] == "object:property-change:accessible-description")
            self.assertTrue(event, "the change of minute was not told")
            self.assertEqual((event["source"]["name"], event["source"]["description"]), ("Velkor Clock", "10:09"))
            self.assertEqual(a11y.window(clock.pid, "Velkor Clock")[1]["description"], "10:09")
            self.assertTrue(dial.shows(dial.Face(s, clock.window), 10, 9))

    def test_the_time_in_the_locales_own_format(self):
        with FakeTime() as fake, XSession(wm=True) as s, Accessibility(s) as a11y:
            fake.set(datetime.datetime(2026, 12, 22, 22, 8, 40))
            clock = start(s, fake, LC_TIME="en_US.UTF-8")
            found = a11y.window(clock.pid, "Velkor Clock")
            self.assertTrue(found)
            self.assertEqual(found[1]["description"], "10:08 PM")

    def test_the_tray_items_title_is_the_clocks_name_and_its_tip_stays(self):
        with XSession(wm=True, sni=True) as s:
            clock = s.start_clock()
            items = wait_for(s.sni_items, 10)
            self.assertTrue(items, "no StatusNotifierItem")
            service, _, path = items[0].partition("/")
            item = s.bus().get_object(service, "/" + path if path else "/StatusNotifierItem")
            get = lambda name: item.Get("org.kde.StatusNotifierItem", name,  # noqa: E731
                                        dbus_interface="org.freedesktop.DBus.Properties")
            self.assertEqual(str(get("Title")), "Velkor Clock")
            self.assertEqual(str(get("ToolTip")[2]), "Form1")
            self.assertTrue(clock.running())


class AboutDialog(unittest.TestCase):
    def test_its_texts_in_reading_order_and_OK_pressed_by_the_reader_starts_the_hands(self):
        with FakeTime() as fake, XSession(wm=True, size=SCREEN) as s, Accessibility(s) as a11y:
            fake.set(datetime.datetime(2026, 12, 22, 10, 8, 40))
            clock = start(s, fake)
            self.assertTrue(a11y.window(clock.pid, "Velkor Clock"))
            a11y.listen()
            right_click_menu(s, clock)
            s.key("a")
            found = a11y.window(clock.pid, "About MyApp")
            self.assertTrue(found, a11y.tree(clock.pid))
            path, about = found
            self.assertEqual(about["role"], "dialog")
            self.assertEqual([(c["role"], c["name"]) for c in about["children"]], [
                ("label", "Velkor Mirvale v1.1"),
                ("label", "\u00a9 2026 the Mirvale developers. MIT License."),
                ("label", "E mail : clock@mirvale.example"),
                ("image", "Picture of the Velkor Clock"),
                ("label", "DEDICATED TO:"),
                ("image", "Photograph for the dedication"),
                ("push-button", "OK"),
                ("label", "Velkor"),
            ])
            # Each where it shows: top to bottom, left to right in a row.
            dx, dy, dw, dh = about["extents"]
            places = [c["extents"] for c in about["children"]]
            self.assertEqual(places, sorted(places, key=lambda e: (e[1], e[0])))
            for x, y, w, h in places:
                self.assertTrue(dx <= x and dy <= y and x + w <= dx + dw + 2 and y + h <= dy + dh, (x, y, w, h))
            ok = about["children"][6]
            self.assertIn("focused", ok["states"])
            self.assertIn("Press", [a["name"] for a in ok["actions"]])

            # Opened, it said so as any dialog does.
            activated = a11y.wait_event(lambda e: e["type"] == "window:activate" and e["source"]["role"] == "dialog")
            self.assertTrue(activated, a11y.heard)
            self.assertEqual(activated["source"]["name"], "About MyApp")

            # The hands stand still meanwhile, and the clock's time with them.
            fake.set(datetime.datetime(2026, 12, 22, 10, 9, 30))
            time.sleep(1.5)
            self.assertEqual(a11y.window(clock.pid, "Velkor Clock")[1]["description"], "10:08")

            self.assertTrue(a11y.press(clock.pid, path + [6]))
            self.assertTrue(wait_for(lambda: not s.find("About MyApp", pid=clock.pid), 3), "the dialog stays open")
            self.assertTrue(wait_for(lambda: a11y.window(clock.pid, "Velkor Clock", 1)[1]["description"] == "10:09", 3),
                            "the tick did not start again")
            self.assertTrue(dial.shows(dial.Face(s, clock.window), 10, 9))


class Menu(unittest.TestCase):
    def test_items_are_read_with_their_check_marks_and_access_keys(self):
        with FakeTime() as fake, XSession(wm=True) as s, Accessibility(s) as a11y:
            clock = start(s, fake)
            self.assertTrue(a11y.window(clock.pid, "Velkor Clock"))
            before, _ = right_click_menu(s, clock)
            a11y.listen()
            # Through the menu and its submenu, then out of it.
            s.key("Down", "Right", "Down", "Escape", "Down", "Down")
            self.assertTrue(a11y.wait_event(lambda e: e["type"] == "focus:" and e["source"]["name"] == "Exit"))
            self.assertEqual(focused_items(a11y.heard), [
                ("Option", False, ["Alt+O"]),
                ("Display second Hand", True, ["Alt+D"]),
                ("Always remain at Top", True, ["Alt+A"]),
                ("About Velkor Clock...", False, ["Alt+A"]),
                ("Exit", False, ["Alt+x"]),
            ])
            s.key("Escape")
            self.assertTrue(s.menu_closed(before, 3))

            # The second hand hidden, its item is read without its check mark.
            right_click_menu(s, clock)
            s.key("o", "d")
            self.assertTrue(s.menu_closed(before, 3))
            right_click_menu(s, clock)
            a11y.listen()
            s.key("Down", "Right")
            self.assertTrue(a11y.wait_event(lambda e: e["type"] == "focus:" and e["source"]["name"] == "Display second Hand"))
            self.assertEqual(focused_items(a11y.heard)[-1], ("Display second Hand", False, ["Alt+D"]))
            s.key("Escape", "Escape")


class Keyboard(unittest.TestCase):
    def test_the_menu_key_and_shift_f10_open_the_menu_at_the_dials_centre_and_escape_closes_it(self):
        with FakeTime() as fake, XSession(wm=True) as s, Accessibility(s) as a11y:
            clock = start(s, fake)
            self.assertTrue(a11y.window(clock.pid, "Velkor Clock"))
            x, y, _, _ = clock.geometry()
            cx, cy = clock.centre()
            s.click(cx, cy + 30)   # the user gives the clock the keyboard
            self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 3), "the click gave no keyboard")
            for keys in ("Menu", "shift+F10"):
                with self.subTest(keys=keys):
                    a11y.listen()
                    menus, before = s.open_menu(lambda: s.key(keys), 3)
                    self.assertTrue(menus, "no menu opened")
                    mx, my, _, _ = s.geometry(menus[0])
                    self.assertLessEqual(abs(mx - (x + 69)) + abs(my - (y + 70)), 2, "not at the dial's centre")
                    first = a11y.wait_event(lambda e: e["type"] == "focus:")
                    self.assertTrue(first and first["source"]["name"] == "Option", "the first item has no focus")
                    s.key("Escape")
                    self.assertTrue(s.menu_closed(before, 3), "Escape left the menu open")
            self.assertIn("_NET_WM_STATE_ABOVE", s.wm_state(clock.window), "Escape changed something")
            self.assertTrue(clock.running())


if __name__ == "__main__":
    unittest.main()

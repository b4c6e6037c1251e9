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


def face_of(window):
    """The clock's face: what holds the keyboard in the clock's window and
    reads the time its hands show."""
    faces = [c for c in window["children"] if c["role"] == "label"]
    assert len(window["children"]) == 1 and faces, window["children"]
    return faces[0]


class Clock(unittest.TestCase):
    def test_a_frame_named_for_the_clock_whose_face_reads_the_time_its_hands_show(self):
        with FakeTime() as fake, XSession(wm=True, size=SCREEN) as s, Accessibility(s) as a11y:
            fake.set(datetime.datetime(2026, 12, 22, 10, 8, 40))
            clock = start(s, fake)
            found = a11y.window(clock.pid, "Velkor Clock")
            self.assertTrue(found, a11y.tree(clock.pid))
            path, window = found
            # AT-SPI has no clock: a frame, as a screen reader reads a
            # window's title from, holding the face, a label of the time.
            self.assertEqual(window["role"], "frame")
            face = face_of(window)
            self.assertEqual((face["name"], face["description"]), ("10:08", "10:08"),
                             "the time it shows, in hours and minutes")
            self.assertEqual(face["extents"], window["extents"], "the face is the whole window")
            self.assertEqual(s.title(clock.window), "Form1", "the caption stays")

            # Nothing is told while the minute stays; at the next one, the
            # new time, with the text itself, which the face shows too.
            time.sleep(2.2)
            told = [e for e in a11y.events() if e["type"].startswith("object:property-change")]
            self.assertEqual(told, [], "a change told every second")
            a11y.listen()
            fake.set(datetime.datetime(2026, 12, 22, 10, 8, 59, 500000))
            for kind in ("name", "description"):
                with self.subTest(kind=kind):
                    event = a11y.wait_event(lambda e: e["type"] == "object:property-change:accessible-" + kind)
                    self.assertTrue(event, "the change of minute was not told")
                    self.assertEqual((event["any_data"], event["source"]["role"]), ("10:09", "label"))
            self.assertEqual(face_of(a11y.window(clock.pid, "Velkor Clock")[1])["name"], "10:09")
            self.assertTrue(dial.shows(dial.Face(s, clock.window), 10, 9))

    def test_the_face_has_the_keyboard_whenever_the_clock_has_it(self):
        with FakeTime() as fake, XSession(wm=True) as s, Accessibility(s) as a11y:
            clock = start(s, fake)
            self.assertTrue(a11y.window(clock.pid, "Velkor Clock"))
            face = face_of(a11y.window(clock.pid, "Velkor Clock")[1])
            self.assertIn("focusable", face["states"])
            self.assertNotIn("focused", face["states"], "the clock started without the keyboard")
            a11y.listen()
            cx, cy = clock.centre()
            s.click(cx, cy + 30)
            event = a11y.wait_event(lambda e: e["type"] == "focus:")
            self.assertTrue(event, "no focus was told")
            self.assertEqual(event["source"]["role"], "label")
            _, window = a11y.window(clock.pid, "Velkor Clock")
            self.assertIn("focused", face_of(window)["states"])
            self.assertNotIn("focused", window["states"], "only one object has the keyboard")
            self.assertIn("active", window["states"])

    def test_the_time_in_the_locales_own_format(self):
        with FakeTime() as fake, XSession(wm=True) as s, Accessibility(s) as a11y:
            fake.set(datetime.datetime(2026, 12, 22, 22, 8, 40))
            clock = start(s, fake, LC_TIME="en_US.UTF-8")
            found = a11y.window(clock.pid, "Velkor Clock")
            self.assertTrue(found)
            self.assertEqual(face_of(found[1])["name"], "10:08 PM")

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
            self.assertEqual(face_of(a11y.window(clock.pid, "Velkor Clock")[1])["name"], "10:08")

            self.assertTrue(a11y.press(clock.pid, path + [6]))
            self.assertTrue(wait_for(lambda: not s.find("About MyApp", pid=clock.pid), 3), "the dialog stays open")
            self.assertTrue(wait_for(lambda: face_of(a11y.window(clock.pid, "Velkor Clock", 1)[1])["name"] == "10:09", 3),
                            "the tick did not start again")
            self.assertTrue(dial.shows(dial.Face(s, clock.window), 10, 9))


class Menu(unittest.TestCase):
    def test_items_are_read_with_their_check_marks_and_access_keys(self):
        with FakeTime() as fake, XSession(wm=True) as s, Accessibility(s) as a11y:
            clock = start(s, fake)
            self.assertTrue(a11y.window(clock.pid, "Velkor Clock"))
            before, _ = right_click_menu(s, clock)
            a11y.listen()
            # Through the menu and its submenu, then out of it, back to the
            # item that opened it.
            s.key("Down", "Right", "Down", "Escape", "Down", "Down")
            self.assertTrue(a11y.wait_event(lambda e: e["type"] == "focus:" and e["source"]["name"] == "Exit"))
            self.assertEqual(focused_items(a11y.heard), [
                ("Option", False, ["Alt+O"]),
                ("Display second Hand", True, ["Alt+D"]),
                ("Always remain at Top", True, ["Alt+A"]),
                ("Option", False, ["Alt+O"]),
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


def focus_on(a11y, name):
    return a11y.wait_event(lambda e: e["type"] == "focus:" and e["source"]["name"] == name)


class Keyboard(unittest.TestCase):
    def test_the_menu_key_and_shift_f10_open_the_menu_at_the_dials_centre_on_its_first_item_alone(self):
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
                    self.assertTrue(focus_on(a11y, "Option"), "the first item has no focus")
                    self.assertEqual(len(s.popups(before)), 1, "a submenu opened with the menu")
                    # The keys act on the menu shown, at each level.
                    s.key("Down")
                    self.assertTrue(focus_on(a11y, "About Velkor Clock..."), a11y.heard)
                    s.key("Up", "Right")
                    self.assertTrue(focus_on(a11y, "Display second Hand"), a11y.heard)
                    self.assertTrue(wait_for(lambda: len(s.popups(before)) == 2, 3), "Right opened no submenu")
                    a11y.listen()
                    s.key("Left")
                    self.assertTrue(focus_on(a11y, "Option"), "Left left no item chosen")
                    self.assertTrue(wait_for(lambda: len(s.popups(before)) == 1, 3), "Left left the submenu open")
                    s.key("Escape")
                    self.assertTrue(s.menu_closed(before, 3), "Escape left the menu open")
            self.assertIn("_NET_WM_STATE_ABOVE", s.wm_state(clock.window), "Escape changed something")
            self.assertTrue(clock.running())

    def test_the_keyboard_menu_changes_an_option_by_the_arrows_or_by_the_access_keys(self):
        with FakeTime() as fake, XSession(wm=True) as s, Accessibility(s) as a11y:
            clock = start(s, fake)
            self.assertTrue(a11y.window(clock.pid, "Velkor Clock"))
            cx, cy = clock.centre()
            s.click(cx, cy + 30)
            self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 3), "the click gave no keyboard")
            # Each way turns "Always remain at Top" over: off, then on again.
            for on, keys in ((False, ("Menu", "o", "a")), (True, ("shift+F10", "Right", "Down", "Return"))):
                with self.subTest(keys=keys):
                    a11y.listen()
                    menus, before = s.open_menu(lambda: s.key(keys[0]), 3)
                    self.assertTrue(menus and focus_on(a11y, "Option"), "no menu on its first item")
                    s.key(*keys[1:])
                    self.assertTrue(s.menu_closed(before, 3), "the choice left the menu open")
                    above = lambda: "_NET_WM_STATE_ABOVE" in s.wm_state(clock.window)  # noqa: E731
                    self.assertTrue(wait_for(lambda: above() == on, 3), "the option did not change")
                    self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 3),
                                    "the clock lost the keyboard")


class Validator(unittest.TestCase):
    # What accerciser's basic checks still find, all in Qt's own objects for
    # a popup menu and its items: they read as focused, and offer actions,
    # without being focusable, and a popup menu is focused with its item.
    QT_MENUS = {"actionable menu item is not focusable or selectable",
                "actionable popup menu is not focusable or selectable",
                "actionable separator is not focusable or selectable",
                "menu item has focused state without focusable state",
                "popup menu has focused state without focusable state",
                "more than one focused widget"}

    def test_accercisers_checks_find_nothing_of_the_clocks_own(self):
        with FakeTime() as fake, XSession(wm=True, size=SCREEN) as s, Accessibility(s) as a11y:
            clock = start(s, fake)
            self.assertTrue(a11y.window(clock.pid, "Velkor Clock"))
            cx, cy = clock.centre()
            s.click(cx, cy + 30)
            self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 3), "the click gave no keyboard")
            self.assertEqual(a11y.validate(clock.pid), [], "the clock with the keyboard")

            a11y.listen()
            menus, before = s.open_menu(lambda: s.key("shift+F10"), 3)
            self.assertTrue(menus and focus_on(a11y, "Option"))
            s.key("Right")
            self.assertTrue(focus_on(a11y, "Display second Hand"))
            app = a11y.tree(clock.pid)
            self.assertEqual([(w["role"], w["name"]) for w in app["children"]],
                             [("frame", "Velkor Clock"), ("popup-menu", "ClockMenu")],
                             "the open menu is among the program's windows, named, its submenu under its item")
            found = a11y.validate(clock.pid)
            self.assertEqual([e for e in found if e["text"] not in self.QT_MENUS], [], "the menu open")
            s.key("Escape", "Escape")
            self.assertTrue(s.menu_closed(before, 3))

            right_click_menu(s, clock)
            s.key("a")
            self.assertTrue(a11y.window(clock.pid, "About MyApp"))
            self.assertEqual(a11y.validate(clock.pid), [], "the About dialog open")


class Properties(unittest.TestCase):
    """Qt 6.4's adaptor read a property's name of every Properties call,
    and GetAll has none: one call ended the program."""

    def test_getall_on_any_object_is_answered_and_the_clock_runs_on(self):
        import dbus
        with FakeTime() as fake, XSession(wm=True) as s, Accessibility(s) as a11y:
            fake.set(datetime.datetime(2026, 12, 22, 10, 8, 40))
            clock = start(s, fake)
            self.assertTrue(a11y.window(clock.pid, "Velkor Clock"))
            bus = dbus.bus.BusConnection(a11y._bus_address())
            try:
                owner = next(n for n in bus.list_names() if n.startswith(":") and bus.get_object(
                    "org.freedesktop.DBus", "/org/freedesktop/DBus").GetConnectionUnixProcessID(
                        n, dbus_interface="org.freedesktop.DBus") == clock.pid)
                def properties_of(path):
                    return dbus.Interface(bus.get_object(owner, path, introspect=False),
                                          "org.freedesktop.DBus.Properties")
                root = "/org/a11y/atspi/accessible/root"
                properties = properties_of(root)
                app = properties.GetAll("org.a11y.atspi.Accessible", timeout=10)
                self.assertEqual((str(app["Name"]), int(app["ChildCount"])), ("mirvale", 1))
                self.assertEqual(str(properties.GetAll("org.a11y.atspi.Application", timeout=10)["ToolkitName"]), "Qt")
                _, frame = bus.get_object(owner, root, introspect=False).GetChildAtIndex(
                    0, dbus_interface="org.a11y.atspi.Accessible", timeout=10)
                self.assertEqual(str(properties_of(frame).GetAll("org.a11y.atspi.Accessible", timeout=10)["Name"]),
                                 "Velkor Clock")
                self.assertEqual(dict(properties.GetAll("org.a11y.atspi.Component", timeout=10)), {},
                                 "an interface without properties")
                # A call short of a property's name other than GetAll is refused.
                for call in (lambda: properties.Get("org.a11y.atspi.Accessible", timeout=10),
                             lambda: properties.GetAll(timeout=10)):
                    with self.assertRaises(dbus.DBusException) as refused:
                        call()
                    self.assertIn(refused.exception.get_dbus_name(),
                                  ("org.freedesktop.DBus.Error.InvalidArgs", "org.freedesktop.DBus.Error.UnknownMethod"))
            finally:
                bus.close()
            self.assertTrue(clock.running(), "the clock ended")
            self.assertEqual(face_of(a11y.window(clock.pid, "Velkor Clock")[1])["name"], "10:08")


if __name__ == "__main__":
    unittest.main()

"""The clock as Orca, the screen reader Linux desktops ship, presents it to a
user who cannot see it: what Orca says (its debug log's speech and braille
lines) when the clock is found, clicked, brought forward from the tray,
ticks into a new minute, is read in flat review, and when its menu and its
About dialog are used from the keyboard. Orca runs on the session's own
display, bus and home (screenreader.py)."""

import datetime
import time
import unittest

from a11y import Accessibility
from fakeclock import FakeTime
from harness import XSession, wait_for
from screenreader import ScreenReader

SCREEN = "1280x1024x24"   # the clock and the About dialog side by side
TEN_OH_EIGHT = datetime.datetime(2026, 12, 22, 10, 8, 20)


def start(s, fake, **env):
    fake.set(TEN_OH_EIGHT)
    return s.start_clock(env=dict(fake.env(), LANG="C.UTF-8", **env))


def elsewhere(s, reader=None):
    """The keyboard given to another program's window, as when the user
    works in an editor: a window Orca knows nothing of. With Orca on, the
    reader clicks: Orca lets go of the clock as it loses the keyboard only
    where it has heard of the press that took it away."""
    editor = s.focusable_window("editor", 20, 20, 200, 100)
    (reader or s).click(60, 60)
    assert wait_for(lambda: s.active_window() == editor.id, 5), "the editor did not take the keyboard"
    return editor


def click_dial(clicker, clock):
    """A click on the dial by the session, or with Orca on by the reader,
    which lets Orca take the press in before the clock gets it."""
    cx, cy = clock.centre()
    clicker.click(cx, cy + 30)


def read_with_the_keyboard(test, s, fake, reader, time_said="10:08", **env):
    """The clock started, Orca with it, and the clock given the keyboard by
    a click on the dial, once Orca has read it: its name and its time."""
    clock = start(s, fake, **env)
    reader.start_orca()
    click_dial(reader, clock)
    test.assertTrue(reader.wait_said_all("Velkor Clock", time_said), reader.said())
    return clock


class Found(unittest.TestCase):
    def test_a_clock_started_before_the_screen_reader_is_read_once_it_is_on_and_again_after_off_and_on(self):
        # Where the launcher publishes the bus on the root window (an X
        # session), and where programs find it by the session bus alone.
        for published in (True, False):
            with self.subTest(published=published), FakeTime() as fake, XSession(wm=True) as s, \
                    ScreenReader(s) as reader:
                if not published:
                    reader.unpublish_bus()
                clock = start(s, fake)
                for turn in ("on", "on again"):
                    reader.start_orca()
                    elsewhere(s, reader)
                    reader.mark()
                    click_dial(reader, clock)
                    self.assertTrue(reader.wait_said_all("Velkor Clock", "10:08"),
                                    "turned %s: %s" % (turn, reader.said()))
                    reader.stop_orca()
                    reader.set_status(False)
                    # Off, the clock's objects tell nothing, to whoever listens
                    # (that a window came forward, Qt's application tells
                    # whatever the status).
                    with Accessibility(s, own_bus=False) as a11y:
                        elsewhere(s)
                        a11y.listen()
                        click_dial(s, clock)
                        self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 5))
                        time.sleep(1)
                        told = [e["type"] for e in a11y.events() if not e["type"].startswith("window:")]
                        self.assertEqual(told, [], "told with the screen reader off")
                self.assertTrue(clock.running())

    def test_a_click_on_the_dial_and_the_trays_double_click_say_the_clock_and_its_time(self):
        with FakeTime() as fake, XSession(wm=True, tray=True) as s, ScreenReader(s) as reader:
            clock = start(s, fake)
            icon = wait_for(lambda: s.docked_icon(clock.pid), 5)
            self.assertIsNotNone(icon, "the icon did not dock")
            reader.start_orca()

            def double_click_icon():
                x, y, w, h = s.geometry(icon)
                reader.click(x + w // 2, y + h // 2, repeat=2)

            for how, act in (("a click on the dial", lambda: click_dial(reader, clock)),
                             ("the tray's double click", double_click_icon)):
                with self.subTest(how):
                    editor = elsewhere(s, reader)
                    reader.mark()
                    act()
                    self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 5), "no keyboard")
                    self.assertTrue(reader.wait_said_all("Velkor Clock", "10:08"), reader.said())
                    editor.destroy()


class Minute(unittest.TestCase):
    def test_the_new_minute_is_said_once_in_the_users_locale_while_the_clock_has_the_keyboard(self):
        with FakeTime() as fake, XSession(wm=True) as s, ScreenReader(s) as reader:
            read_with_the_keyboard(self, s, fake, reader, "10:08 AM", LC_TIME="en_US.UTF-8")
            # Once what the click brought is said, nothing but the time.
            self.assertTrue(reader.quiet(1), "Orca kept talking")
            reader.mark()
            fake.set(datetime.datetime(2026, 12, 22, 10, 8, 59, 500000))
            self.assertTrue(reader.wait_said(lambda line: "10:09" in line), "the new minute was not said")
            time.sleep(2)
            self.assertEqual(reader.said(), ["10:09 AM"], "said more than the time, or more than once")

            # Without the keyboard, the clock says nothing as it ticks.
            elsewhere(s, reader)
            reader.mark()
            fake.set(datetime.datetime(2026, 12, 22, 10, 9, 59, 500000))
            time.sleep(2.5)
            self.assertFalse([line for line in reader.said() if "10:10" in line], reader.said())


class Review(unittest.TestCase):
    def test_braille_flat_review_and_the_title_show_the_clock_and_its_time(self):
        with FakeTime() as fake, XSession(wm=True) as s, ScreenReader(s) as reader:
            read_with_the_keyboard(self, s, fake, reader)
            self.assertTrue(wait_for(lambda: any("Velkor Clock frame 10:08" in line
                                                 for line in reader.lines("BRAILLE LINE")), 10),
                            reader.lines("BRAILLE LINE"))
            # Orca's keys: the current line of flat review (the keypad's 8),
            # then the title bar (Orca's key and the keypad's Enter).
            for keys, said in (("KP_Up", "10:08"), ("KP_Insert+KP_Enter", "Velkor Clock")):
                with self.subTest(keys=keys):
                    reader.mark()
                    s.key(keys)
                    self.assertTrue(reader.wait_said(lambda line: line == said), reader.said())


class KeyboardMenu(unittest.TestCase):
    def test_the_keyboard_menu_turns_always_remain_at_top_off_and_leaving_a_menu_reads_the_clock(self):
        with FakeTime() as fake, XSession(wm=True) as s, ScreenReader(s) as reader:
            clock = read_with_the_keyboard(self, s, fake, reader)
            above = lambda: "_NET_WM_STATE_ABOVE" in s.wm_state(clock.window)  # noqa: E731
            self.assertTrue(above())
            # Each key, and what Orca says of where it leads.
            for key, said in (("shift+F10", "Option"), ("Right", "Display second Hand checked"),
                              ("Down", "Always remain at Top checked"), ("Return", "Velkor Clock")):
                with self.subTest(key=key):
                    reader.mark()
                    s.key(key)
                    self.assertTrue(reader.wait_said(lambda line: line.startswith(said)), reader.said())
            self.assertTrue(wait_for(lambda: not above(), 3), "the clock stayed on top")
            self.assertTrue(reader.wait_said_all("10:08"), "the clock read again without its time")

            # Escape from the menu reads the clock again, with its time.
            reader.mark()
            s.key("Menu")
            self.assertTrue(reader.wait_said(lambda line: line.startswith("Option")), reader.said())
            reader.mark()
            s.key("Escape")
            self.assertTrue(reader.wait_said_all("Velkor Clock", "10:08"), reader.said())
            self.assertFalse(above(), "Escape changed the option")


class About(unittest.TestCase):
    def test_closing_about_gives_the_keyboard_back_to_the_clock_which_orca_reads(self):
        with FakeTime() as fake, XSession(wm=True, size=SCREEN) as s, ScreenReader(s) as reader:
            clock = read_with_the_keyboard(self, s, fake, reader)
            for closer in ("Return", "Escape", "click OK"):
                with self.subTest(closer=closer):
                    reader.mark()
                    s.key("shift+F10")
                    self.assertTrue(reader.wait_said(lambda line: line.startswith("Option")), reader.said())
                    s.key("a")
                    self.assertTrue(reader.wait_said_all("About MyApp dialog", "OK push button"), reader.said())
                    about = wait_for(lambda: s.find("About MyApp", pid=clock.pid), 5)
                    self.assertTrue(about)
                    reader.mark()
                    if closer == "click OK":
                        x, y, _, _ = s.geometry(about)
                        reader.click(x + 168 + 42, y + 144 + 19)
                    else:
                        s.key(closer)
                    self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 5),
                                    "the keyboard did not come back to the clock")
                    self.assertTrue(reader.wait_said_all("Velkor Clock", "10:08"), reader.said())


if __name__ == "__main__":
    unittest.main()

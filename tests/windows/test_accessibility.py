"""mirvale.exe under Wine as a screen reader finds it: from another process,
through Active Accessibility (a11y_reader.exe), as far as Wine's oleacc
carries it; and the keys that open the clock menu from the keyboard."""

import json
import os
import queue
import subprocess
import sys
import threading
import time
import unittest

from winesession import WineSession, menu_item, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import dial  # noqa: E402

READER = os.environ.get("MIRVALE_A11Y_READER", "a11y_reader.exe")
AT_1008_37 = {"LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
              "FAKETIME": "@2026-12-22 10:08:37", "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}

# The system's roles (oleacc.h).
CLOCK, DIALOG, STATIC_TEXT, GRAPHIC, PUSH_BUTTON = 61, 18, 41, 40, 43


def read(s, caption):
    """What the client area of the program's window of that caption says,
    or None while it says nothing."""
    answer = s.wine(READER, caption)
    return json.loads(answer.stdout) if answer.returncode == 0 and answer.stdout.strip() else None


class Listener:
    """A reader out of the program's process that hears each object take
    the focus, as the system tells it (a11y_reader.exe --listen)."""

    def __init__(self, s):
        self.s = s
        self.lines = queue.Queue()
        self.heard = []

    def __enter__(self):
        self.proc = subprocess.Popen(["wine", READER, "--listen"], env=self.s.env, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=lambda: [self.lines.put(line.strip()) for line in self.proc.stdout], daemon=True).start()
        assert self.lines.get(timeout=60) == "ready", "the reader did not start"
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()

    def forget(self):
        self.take()
        self.heard = []

    def take(self):
        while True:
            try:
                self.heard.append(json.loads(self.lines.get_nowait()))
            except queue.Empty:
                return self.heard

    def wait(self, match, timeout=5):
        """The first object heard since forget() for which match holds."""
        return wait_for(lambda: next((o for o in self.take() if match(o)), None), timeout, 0.1)


def foreground(s):
    """The caption of the window that has the keyboard, as the system says."""
    return json.loads(s.wine(READER, "--foreground").stdout)["caption"]


def elsewhere(s):
    """The keyboard given to another program, as when the user types in it."""
    editor = s.focusable_window("editor", 400, 300, 200, 100)
    s.click(450, 350)
    assert wait_for(lambda: s.active_window() == editor.id, 3), "the editor did not take the keyboard"
    assert wait_for(lambda: foreground(s) != "Form1", 3)
    return editor


def the_clock(o):
    return (o["role"], o["name"]) == (CLOCK, "Velkor Clock")


class Accessibility(unittest.TestCase):
    def test_the_clock_and_its_about_dialog_read_from_another_process(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock(env=AT_1008_37)
            told = wait_for(lambda: read(s, "Form1"), 10)
            self.assertTrue(told, "the clock's window answered nothing")
            self.assertEqual((told["role"], told["name"]), (CLOCK, "Velkor Clock"))
            self.assertIn("10:08", told["value"], "the time, in the user's locale")
            self.assertNotIn("37", told["value"])
            self.assertEqual(told["children"], [])

            cx, cy = clock.centre()
            before = {w.id for w in s.windows()}
            s.click(cx + 5, cy + 25, button=3)
            menus = wait_for(lambda: s.popups(before), 3)
            self.assertTrue(menus, "no menu opened")
            s.click(*menu_item(s, menus[0], 1, 4))
            about = wait_for(lambda: read(s, "About MyApp"), 5)
            self.assertTrue(about, "the About dialog answered nothing")
            self.assertEqual((about["role"], about["name"]), (DIALOG, "About MyApp"))
            self.assertEqual([(c["role"], c["name"]) for c in about["children"]], [
                (STATIC_TEXT, "Velkor Mirvale v1.1"),
                (STATIC_TEXT, "\u00a9 2026 the Mirvale developers. MIT License."),
                (STATIC_TEXT, "E mail : clock@mirvale.example"),
                (GRAPHIC, "Picture of the Velkor Clock"),
                (STATIC_TEXT, "DEDICATED TO:"),
                (GRAPHIC, "Photograph for the dedication"),
                (PUSH_BUTTON, "OK"),
                (STATIC_TEXT, "Velkor"),
            ])
            # On the screen where the dialog shows them: OK at its place in
            # the client area, which opens at (156, 129).
            self.assertEqual(about["children"][6]["place"], [156 + 168, 129 + 144, 84, 39])

            still = dial.Face(s, clock.window).data
            time.sleep(1.2)
            self.assertEqual(dial.Face(s, clock.window).data, still, "the hands move while the dialog is open")
            self.assertEqual(s.wine(READER, "About MyApp", "press", "7").returncode, 0)
            self.assertTrue(wait_for(lambda: not s.find("About MyApp"), 3), "OK pressed by the reader left it open")
            self.assertTrue(wait_for(lambda: dial.Face(s, clock.window).data != still, 2.5),
                            "the hands stand still after OK")

    def test_the_menu_key_and_shift_f10_open_the_menu_at_the_dials_centre(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock()
            # The user gives the clock the keyboard (as Alt+Tab would: a click
            # on the dial starts Wine's move loop, which the next key ends).
            s.xdotool("windowactivate", "--sync", clock.window.id)
            self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 3))
            x, y, _, _ = clock.geometry()
            for keys in ("Menu", "shift+F10"):
                with self.subTest(keys=keys):
                    before = {w.id for w in s.windows()}
                    s.key(keys)
                    menus = wait_for(lambda: s.popups(before), 3)
                    self.assertTrue(menus, "no menu opened")
                    mx, my, _, _ = s.geometry(menus[0])
                    self.assertLessEqual(abs(mx - (x + 69)) + abs(my - (y + 70)), 2, "not at the dial's centre")
                    s.key("Escape")
                    self.assertTrue(wait_for(lambda: not s.popups(before), 3), "Escape left the menu open")
            self.assertTrue(clock.running())


class Keyboard(unittest.TestCase):
    def test_a_reader_hears_the_clock_take_the_keyboard_with_its_time(self):
        with WineSession(wm=True) as s, Listener(s) as reader:
            clock = s.start_clock(env=AT_1008_37)
            elsewhere(s)
            reader.forget()
            s.xdotool("windowactivate", "--sync", clock.window.id)
            told = reader.wait(the_clock)
            self.assertTrue(told, reader.heard)
            self.assertIn("10:08", told["value"])

    def test_the_keyboard_menu_opens_on_its_first_item_and_turns_always_remain_at_top_off(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock()
            s.xdotool("windowactivate", "--sync", clock.window.id)
            self.assertTrue(wait_for(lambda: s.active_window() == clock.window.id, 3))
            above = lambda: "_NET_WM_STATE_ABOVE" in s.wm_state(clock.window)  # noqa: E731
            self.assertTrue(wait_for(above, 3))
            # From the first item: its submenu, the second item there, chosen.
            before = {w.id for w in s.windows()}
            s.key("shift+F10")
            self.assertTrue(wait_for(lambda: s.popups(before), 3), "no menu opened")
            s.key("Right", "Down", "Return")
            self.assertTrue(wait_for(lambda: not s.popups(before), 3), "the keys did not choose an item")
            self.assertTrue(wait_for(lambda: not above(), 3), "Always remain at Top was not turned off")

    def test_closing_about_gives_the_keyboard_back_to_the_clock_and_a_reader_hears_it(self):
        # A tray host, as a desktop has: without one, Wine's own tray window
        # is where the window manager sends the keyboard from a window gone.
        with WineSession(wm=True, tray=True) as s, Listener(s) as reader:
            clock = s.start_clock(env=AT_1008_37)
            s.xdotool("windowactivate", "--sync", clock.window.id)
            self.assertTrue(wait_for(lambda: foreground(s) == "Form1", 3))
            for closer in ("Return", "Escape", "click OK"):
                with self.subTest(closer=closer):
                    before = {w.id for w in s.windows()}
                    s.key("shift+F10")
                    self.assertTrue(wait_for(lambda: s.popups(before), 3), "no menu opened")
                    s.key("a")
                    about = wait_for(lambda: s.find("About MyApp"), 5)
                    self.assertTrue(about and wait_for(lambda: foreground(s) == "About MyApp", 3))
                    reader.forget()
                    if closer == "click OK":
                        x, y, _, _ = s.geometry(about)
                        s.click(x + 168 + 42, y + 144 + 19)
                    else:
                        s.key(closer)
                    self.assertTrue(wait_for(lambda: not s.find("About MyApp"), 3), "the dialog stayed")
                    self.assertTrue(wait_for(lambda: foreground(s) == "Form1", 3), foreground(s))
                    self.assertTrue(reader.wait(the_clock), reader.heard)
                    # Wine 8 asks the window manager for no window's
                    # activation: the X keyboard focus is the window
                    # manager's, and it gives it to no window here. The
                    # system's keyboard, a screen reader's, is the clock's.
                    s.xdotool("windowactivate", "--sync", clock.window.id)


if __name__ == "__main__":
    unittest.main()

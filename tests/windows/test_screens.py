"""mirvale.exe when the screens change. Wine's own display settings, which
are Windows' (ChangeDisplaySettingsEx), tell every window: a clock off the
smaller screen comes back onto it by the least move, one wholly on it
stays. Where the screen changes with no word to the program (xrandr on
Xvfb reaches Wine's list of monitors, not its windows), a second start or
a double click on its icon brings it back onto the screen."""

import os
import time
import unittest

from Xlib.ext import randr

from winesession import WineSession, wait_for

DISPLAY_MODE = os.environ.get("MIRVALE_DISPLAY_MODE", "display_mode.exe")
DIAL = (4, 5, 135, 136)   # the dial's bounds in the window: left, top, right, bottom


def dial_within(geometry, width, height):
    x, y, _, _ = geometry
    left, top, right, bottom = DIAL
    return x + left >= 0 and y + top >= 0 and x + right <= width and y + bottom <= height


def offer_modes(s, *sizes):
    """Modes of these sizes for the screen's one output, as a monitor's
    list of them: what the display settings choose from."""
    res = randr.get_screen_resources(s.root)
    for width, height in sizes:
        name = "%dx%d" % (width, height)
        info = dict(id=0, width=width, height=height, dot_clock=0, h_sync_start=0, h_sync_end=0, h_total=0,
                    h_skew=0, v_sync_start=0, v_sync_end=0, v_total=0, name_length=len(name), flags=0)
        randr.add_output_mode(s.d, res.outputs[0], randr.create_mode(s.root, info, name).mode)
    s.d.sync()


def place(s, clock, at):
    s.xdotool("windowmove", clock.window.id, *at)
    assert wait_for(lambda: clock.geometry()[:2] == at, 3), clock.geometry()


class ScreenChange(unittest.TestCase):
    def test_the_display_settings_bring_the_dial_back_by_the_least_move_and_a_visible_one_stays(self):
        # Where the clock stands on 1600 x 1200, where it must stand once
        # the display is 1024 x 768.
        cases = [
            ("at the lower right", (1400, 1000), (1024 - DIAL[2], 768 - DIAL[3])),
            ("off the right edge only", (950, 20), (1024 - DIAL[2], 20)),
            ("wholly inside what remains", (100, 80), (100, 80)),
        ]
        with WineSession(wm=True, size="1600x1200x24") as s:
            offer_modes(s, (1024, 768))
            clock = s.start_clock()
            for name, start, end in cases:
                with self.subTest(name):
                    place(s, clock, start)
                    self.assertEqual(s.wine(DISPLAY_MODE, "1024", "768").returncode, 0)
                    self.assertTrue(wait_for(lambda: clock.geometry()[:2] == end, 3), clock.geometry())
                    # Back to the larger display, nothing moves: the dial is
                    # wholly on it. (Nor did it move on from where it went.)
                    self.assertEqual(s.wine(DISPLAY_MODE, "1600", "1200").returncode, 0)
                    time.sleep(1.0)
                    self.assertEqual(clock.geometry()[:2], end)
            self.assertTrue(clock.running())

    def test_where_the_program_is_not_told_a_second_start_or_a_double_click_brings_it_back(self):
        for how in ("a second start", "a double click on the icon"):
            with self.subTest(how), WineSession(wm=True, tray=True, size="1600x1200x24") as s:
                clock = s.start_clock()
                place(s, clock, (1400, 1000))
                s.set_screen_size(1024, 768)
                # The window manager may keep a corner of it on the screen;
                # the dial stays off it, for all that the program heard.
                time.sleep(1.0)
                self.assertFalse(dial_within(clock.geometry(), 1024, 768), clock.geometry())
                if how == "a second start":
                    self.assertEqual(s.start_clock(wait=False).wait(20), 0)
                else:
                    icon = wait_for(lambda: s.docked_icon_of_wine(), 10)
                    self.assertIsNotNone(icon, "the icon did not dock")
                    x, y, w, h = s.geometry(icon)
                    s.click(x + w // 2, y + h // 2, repeat=2)
                self.assertTrue(wait_for(lambda: dial_within(clock.geometry(), 1024, 768), 3), clock.geometry())
                self.assertEqual(clock.geometry()[:2], (1024 - DIAL[2], 768 - DIAL[3]), "not by the least move")


if __name__ == "__main__":
    unittest.main()

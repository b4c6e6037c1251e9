"""The clock when the screens change under it: a screen that shrinks (RANDR,
as xrandr does) and a monitor that goes. The clock moves by the least
distance that puts its dial wholly on a screen again, within a second, and
not at all while the dial is wholly visible."""

import subprocess
import time
import unittest

from harness import XSession, wait_for

DIAL = (4, 5, 135, 136)   # the dial's bounds in the window: left, top, right, bottom


def dial_within(geometry, area):
    x, y, _, _ = geometry
    ax, ay, aw, ah = area
    left, top, right, bottom = DIAL
    return x + left >= ax and y + top >= ay and x + right <= ax + aw and y + bottom <= ay + ah


def xrandr(s, *args):
    subprocess.run(["xrandr", *args], env=s.env, check=True, stdout=subprocess.DEVNULL)


class ScreenChange(unittest.TestCase):
    def check(self, s, clock, start, end, change, area):
        """The clock at start, then the change: it must stand at end, its dial
        within area (x, y, width, height)."""
        s.xdotool("windowmove", clock.window.id, *start)
        self.assertTrue(wait_for(lambda: clock.geometry()[:2] == start, 3), clock.geometry())
        changed = time.monotonic()
        change()
        if end != start:
            # The window manager may move it first, by a way of its own.
            self.assertTrue(wait_for(lambda: clock.geometry()[:2] == end, 2), clock.geometry())
            took = time.monotonic() - changed
            print("in place %.2f s after the change" % took)
            self.assertLess(took, 1.0)
        time.sleep(1.0)
        self.assertEqual(clock.geometry()[:2], end)
        self.assertTrue(dial_within(clock.geometry(), area))

    def test_a_shrinking_screen_brings_the_dial_back_by_the_least_move_and_a_visible_one_stays(self):
        # Where the clock stands on 800 x 600, where it must stand once the
        # screen is 400 x 300.
        cases = [
            ("at the lower right", (640, 440), (400 - DIAL[2], 300 - DIAL[3])),
            ("off the right edge only", (380, 20), (400 - DIAL[2], 20)),
            ("wholly inside what remains", (100, 80), (100, 80)),
        ]
        for name, start, end in cases:
            with self.subTest(name), XSession(wm=True, size="800x600x24") as s:
                clock = s.start_clock()
                self.check(s, clock, start, end, lambda: s.set_screen_size(400, 300), (0, 0, 400, 300))
                # Back to the old size, nothing moves: the dial is wholly visible.
                self.check(s, clock, end, end, lambda: s.set_screen_size(800, 600), (0, 0, 800, 600))
                self.assertTrue(clock.running())

    def test_a_monitor_gone_brings_the_dial_onto_the_one_left(self):
        cases = [
            ("on the monitor that goes", (600, 300), (400 - DIAL[2], 300)),
            ("across both, wholly visible", (330, 300), (400 - DIAL[2], 300)),
            ("on the monitor that stays", (100, 80), (100, 80)),
        ]
        for name, start, end in cases:
            with self.subTest(name), XSession(wm=True, size="800x600x24") as s:
                xrandr(s, "--setmonitor", "left", "400/100x600/100+0+0", "screen")
                xrandr(s, "--setmonitor", "right", "400/100x600/100+400+0", "none")
                clock = s.start_clock()
                self.check(s, clock, start, end, lambda: xrandr(s, "--delmonitor", "right"), (0, 0, 400, 600))


if __name__ == "__main__":
    unittest.main()

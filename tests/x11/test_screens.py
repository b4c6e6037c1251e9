"""The clock when the screen changes size under it (RANDR, as xrandr does):
moved by the least distance that puts its dial wholly on the screen again,
within a second, and not moved at all while the dial is wholly visible."""

import time
import unittest

from harness import XSession, wait_for

DIAL = (4, 5, 135, 136)   # the dial's bounds in the window: left, top, right, bottom


def dial_on_screen(geometry, width, height):
    x, y, _, _ = geometry
    left, top, right, bottom = DIAL
    return x + left >= 0 and y + top >= 0 and x + right <= width and y + bottom <= height


class ScreenChange(unittest.TestCase):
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
                s.xdotool("windowmove", clock.window.id, *start)
                self.assertTrue(wait_for(lambda: clock.geometry()[:2] == start, 3), clock.geometry())
                changed = time.monotonic()
                s.set_screen_size(400, 300)
                if end != start:
                    # The window manager may move it first, by a way of its own.
                    self.assertTrue(wait_for(lambda: clock.geometry()[:2] == end, 2), clock.geometry())
                    took = time.monotonic() - changed
                    print("%s: in place %.2f s after the screen shrank" % (name, took))
                    self.assertLess(took, 1.0)
                time.sleep(1.0)
                self.assertEqual(clock.geometry()[:2], end)
                self.assertTrue(dial_on_screen(clock.geometry(), 400, 300))
                # Back to the old size, nothing moves: the dial is wholly visible.
                s.set_screen_size(800, 600)
                time.sleep(1.0)
                self.assertEqual(clock.geometry()[:2], end)
                self.assertTrue(clock.running())


if __name__ == "__main__":
    unittest.main()

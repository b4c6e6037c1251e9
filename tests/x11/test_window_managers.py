"""What depends on the window manager, under openbox, KWin and IceWM: the
Always-on-top option, and the About dialog's title bar."""

import time
import unittest

from harness import XSession, wait_for

WINDOW_MANAGERS = ("openbox", "kwin", "icewm")
ABOVE = "_NET_WM_STATE_ABOVE"


def switch_the_band(s, clock):
    """Option, then Always remain at Top, from the clock menu."""
    before = {w.id for w in s.windows()}
    cx, cy = clock.centre()
    s.click(cx, cy + 30, button=3)
    assert wait_for(lambda: s.popups(before)), "no menu opened"
    s.key("o", "a")
    wait_for(lambda: not s.popups(before))


class AlwaysOnTop(unittest.TestCase):
    def test_the_option_takes_the_clock_out_of_the_top_band_and_puts_it_back(self):
        for wm in WINDOW_MANAGERS:
            with self.subTest(wm), XSession(wm=wm) as s:
                clock = s.start_clock()
                editor = s.focusable_window("editor", 520, 40, 200, 150)
                s.click(620, 110)   # the user works in the other window
                self.assertTrue(wait_for(lambda: s.active_window() == editor.id, 3))
                self.assertTrue(wait_for(lambda: ABOVE in s.wm_state(clock.window), 3), s.wm_state(clock.window))
                self.assertTrue(s.stacked_above(clock.window, editor), "the clock starts above other windows")

                switch_the_band(s, clock)
                self.assertTrue(wait_for(lambda: ABOVE not in s.wm_state(clock.window), 2), s.wm_state(clock.window))
                s.click(620, 110)
                self.assertTrue(wait_for(lambda: s.stacked_above(editor, clock.window), 3),
                                "an activated window stays under the clock")
                time.sleep(1.2)   # a tick applies the band again
                self.assertNotIn(ABOVE, s.wm_state(clock.window))
                self.assertTrue(s.stacked_above(editor, clock.window))
                layer = s.property(clock.window, "_WIN_LAYER")
                self.assertIn(None if layer is None else list(layer), (None, [4]), "IceWM's normal layer")

                switch_the_band(s, clock)
                self.assertTrue(wait_for(lambda: ABOVE in s.wm_state(clock.window), 2))
                self.assertTrue(wait_for(lambda: s.stacked_above(clock.window, editor), 3))


if __name__ == "__main__":
    unittest.main()

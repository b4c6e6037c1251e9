"""The clock menu and dragging, in a real X session."""

import time
import unittest

from Xlib import X, protocol

import dial
from harness import XSession, wait_for


# The clock starts at 03:00:40 and runs on: for the few seconds a test
# takes, the second hand points down to the left, clear of the other hands
# and of a menu opened below and right of the centre.
AT_0300_40 = {"LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
              "FAKETIME": "@2026-12-22 03:00:40", "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}


def second_hand_pixels(s, clock):
    """How many strongly red pixels the lower left of the face shows."""
    x, y, _, _ = clock.geometry()
    rows = s.pixels(x + 30, y + 72, 39, 40)
    return sum(1 for row in rows for (r, g, b) in row if r > 200 and g < 80 and b < 80)


class Menu(unittest.TestCase):
    def test_right_press_opens_the_menu_at_the_pointer_and_keys_reach_its_items(self):
        with XSession(wm=True) as s:
            clock = s.start_clock(env=AT_0300_40)
            cx, cy = clock.centre()
            menus, before = s.right_click_menu(cx, cy + 30)
            self.assertTrue(menus, "no menu opened")
            mx, my, mw, mh = s.geometry(menus[0])
            self.assertLessEqual(abs(mx - cx) + abs(my - (cy + 30)), 2, "the menu opens at the pointer")

            # Option, then Always remain at Top, from the keyboard: the band
            # goes at once, and a tick, which applies the band the check mark
            # gives, leaves it off.
            s.key("o", "a")
            self.assertTrue(wait_for(lambda: "_NET_WM_STATE_ABOVE" not in s.wm_state(clock.window), 2))
            self.assertTrue(s.menu_closed(before), "the menu closes after a choice")
            self.assertTrue(dial.second_hand_moved(s, clock.window), "no tick")
            self.assertNotIn("_NET_WM_STATE_ABOVE", s.wm_state(clock.window))

            # Option, then Display second Hand.
            self.assertTrue(s.right_click_menu(cx, cy + 30, before=before)[0], "no menu opened")
            self.assertGreater(second_hand_pixels(s, clock), 10)
            s.key("o", "d")
            self.assertTrue(wait_for(lambda: second_hand_pixels(s, clock) == 0, 3), "second hand still shown")
            self.assertTrue(s.menu_closed(before), "the menu closes after a choice")

            # Exit from the keyboard ends the program.
            self.assertTrue(s.right_click_menu(cx, cy + 30, before=before)[0], "no menu opened")
            s.key("x")
            self.assertEqual(clock.wait(5), 0)

    def test_escape_dismisses_the_menu_and_changes_nothing(self):
        with XSession(wm=True) as s:
            clock = s.start_clock(env=AT_0300_40)
            cx, cy = clock.centre()
            menus, before = s.right_click_menu(cx, cy + 30)
            self.assertTrue(menus)
            s.key("Escape")
            self.assertTrue(s.menu_closed(before))
            self.assertIn("_NET_WM_STATE_ABOVE", s.wm_state(clock.window))
            self.assertGreater(second_hand_pixels(s, clock), 10)
            self.assertTrue(clock.running())


class Drag(unittest.TestCase):
    def drag(self, s, clock, dx, dy, steps, button=1):
        cx, cy = clock.centre()
        s.move_mouse(cx, cy + 30)
        s.xdotool("mousedown", button)
        for i in range(1, steps + 1):
            s.xdotool("mousemove", cx + dx * i // steps, cy + 30 + dy * i // steps)
        s.xdotool("mouseup", button)

    def test_a_drag_moves_the_window_by_the_distance_moved(self):
        cases = [("with a window manager", True, 10), ("fast, in two jumps", True, 2),
                 ("with no window manager", False, 10), ("fast, no window manager", False, 1)]
        for name, wm, steps in cases:
            with self.subTest(name), XSession(wm=wm) as s:
                clock = s.start_clock()
                x0, y0, _, _ = clock.geometry()
                self.drag(s, clock, 120, -60, steps)
                self.assertTrue(wait_for(lambda: clock.geometry()[:2] == (x0 + 120, y0 - 60), 2),
                                (x0, y0, clock.geometry()))

    def test_the_middle_button_drags_too_and_a_label_is_part_of_the_dial(self):
        with XSession(wm=True) as s:
            clock = s.start_clock()
            x0, y0, _, _ = clock.geometry()
            # A press on the "Velkor Clock" label.
            s.move_mouse(x0 + 60, y0 + 52)
            s.xdotool("mousedown", 2)
            s.xdotool("mousemove", x0 + 90, y0 + 92)
            s.xdotool("mouseup", 2)
            self.assertTrue(wait_for(lambda: clock.geometry()[:2] == (x0 + 30, y0 + 40), 2))

    def test_a_drag_whose_release_never_reaches_the_clock_keeps_no_click_from_it(self):
        # Minimised mid-drag, the window loses the pointer grab, and the
        # release goes elsewhere; back on the screen, the first right click
        # opens the menu.
        with XSession(wm=True) as s:
            clock = s.start_clock()
            cx, cy = clock.centre()
            x0, y0, _, _ = clock.geometry()
            s.move_mouse(cx, cy + 30)
            s.xdotool("mousedown", 1)
            s.xdotool("mousemove", cx + 20, cy + 40)
            # Minimised only once the drag is under way: the clock follows the pointer.
            self.assertTrue(wait_for(lambda: clock.geometry()[:2] == (x0 + 20, y0 + 10), 3))
            iconic = protocol.event.ClientMessage(window=clock.window, client_type=s.atom("WM_CHANGE_STATE"),
                                                  data=(32, [3, 0, 0, 0, 0]))
            s.root.send_event(iconic, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
            s.d.flush()
            self.assertTrue(wait_for(lambda: clock.window.get_attributes().map_state != X.IsViewable, 3))
            s.xdotool("mouseup", 1)
            time.sleep(0.3)
            s.xdotool("windowactivate", clock.window.id)
            self.assertTrue(wait_for(lambda: clock.window.get_attributes().map_state == X.IsViewable, 3))
            cx, cy = clock.centre()
            menus, before = s.right_click_menu(cx, cy + 30, 2)
            self.assertTrue(menus, "the first right click opened no menu")
            s.key("Escape")
            self.assertTrue(s.menu_closed(before))


class Band(unittest.TestCase):
    def test_switching_the_band_keeps_the_same_window_mapped_in_place(self):
        with XSession(wm=True) as s:
            clock = s.start_clock()
            window, place = clock.window.id, clock.geometry()
            cx, cy = clock.centre()
            before = {w.id for w in s.windows()}   # once: a menu may map the same window each time
            for i in range(20):
                self.assertTrue(s.right_click_menu(cx, cy + 30, before=before)[0])
                s.key("o", "a")
                s.menu_closed(before)
                above = "_NET_WM_STATE_ABOVE" in s.wm_state(clock.window)
                self.assertEqual(above, i % 2 == 1, i)
            self.assertEqual(s.find("Form1").id, window)
            self.assertEqual(clock.geometry(), place)

    def test_ticks_never_take_the_focus(self):
        with XSession(wm=True) as s:
            clock = s.start_clock()
            editor = s.focusable_window("editor", 10, 10, 200, 150)
            s.click(100, 80)    # the user works in the other window
            self.assertTrue(wait_for(lambda: s.active_window() == editor.id), s.active_window())
            self.assertTrue(dial.second_hand_moved(s, clock.window, 5), "not five ticks")
            self.assertEqual(s.active_window(), editor.id)


if __name__ == "__main__":
    unittest.main()

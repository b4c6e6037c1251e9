"""The About dialog in a real X session with openbox: where it opens, how it
looks, every way of closing it, and what the clock does meanwhile."""

import os
import time
import unittest

from harness import XSession, viewable, wait_for

# A screen wide enough that the clock, at the centre, and the dialog, at
# (156, 129), do not overlap, so the hands can be watched while it is open.
SCREEN = "1280x1024x24"
PLACE = (156, 129, 318, 209)
OK = (168 + 42, 144 + 19)        # the middle of OK in the client area




def choose(s, clock, key):
    """Right click on the dial and press an item's access key."""
    cx, cy = clock.centre()
    menus, before = s.right_click_menu(cx, cy + 30)
    assert menus, "no menu opened"
    s.key(key)
    s.menu_closed(before)


def dialogs(s, pid):
    return [w for w in s.windows() if s.title(w) == "About MyApp" and s.pid_of(w) == pid and viewable(w)]


def open_about(s, clock):
    choose(s, clock, "a")
    found = wait_for(lambda: dialogs(s, clock.pid), 5)
    assert found, "the About dialog did not open"
    return found[0]


def dial(s, clock):
    x, y, w, h = clock.geometry()
    return s.pixels(x, y, w, h)


def hands_still(s, clock, seconds=1.3):
    first = dial(s, clock)
    time.sleep(seconds)
    return dial(s, clock) == first


def hands_move(s, clock, timeout=2.5):
    first = dial(s, clock)
    return bool(wait_for(lambda: dial(s, clock) != first, timeout, 0.1))


def close_button(s, window):
    """The screen centre of the rightmost button on the title bar: with
    openbox's layout that is the close box."""
    frame = s.frame_of(window)
    top = s.property(window, "_NET_FRAME_EXTENTS")[2]
    fx, fy, _, _ = s.geometry(frame)
    best = None
    for w in s.windows(frame):
        g = w.get_geometry()
        if not viewable(w) or g.width > 20 or g.height > 20 or g.width < 8:
            continue
        x, y, width, height = s.geometry(w)
        if y + height <= fy + top and (best is None or x > best[0]):
            best = (x, y, width, height)
    assert best, "no title bar button found"
    return best[0] + best[2] // 2, best[1] + best[3] // 2


def tray_icons(s, pid):
    return [w for w in s.windows() if s.pid_of(w) == pid and viewable(w) and s.title(w) not in ("Form1", "About MyApp")]


class AboutDialog(unittest.TestCase):
    def test_opens_as_a_fixed_dialog_with_its_client_area_at_its_place(self):
        with XSession(wm=True, size=SCREEN) as s:
            clock = s.start_clock()
            about = open_about(s, clock)
            self.assertEqual(s.geometry(about), PLACE)
            self.assertEqual(s.title(about), "About MyApp")

            # A title bar, no resizing, no taskbar button, no owner.
            left, right, top, bottom = s.property(about, "_NET_FRAME_EXTENTS")
            self.assertGreater(top, 10)
            hints = about.get_wm_normal_hints()
            self.assertEqual((hints.min_width, hints.min_height, hints.max_width, hints.max_height),
                             (318, 209, 318, 209))
            actions = {s.atom_name(a) for a in s.property(about, "_NET_WM_ALLOWED_ACTIONS")}
            self.assertIn("_NET_WM_ACTION_CLOSE", actions)
            self.assertFalse(actions & {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                        "_NET_WM_ACTION_MAXIMIZE_VERT"}, actions)
            self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", s.wm_state(about))
            icon = s.property(about, "_NET_WM_ICON")
            self.assertTrue(icon is not None and list(icon[:2]) == [32, 32], "the dialog's 32 x 32 icon")
            owner = s.property(about, "WM_TRANSIENT_FOR")
            self.assertFalse(owner is not None and clock.window.id in list(owner))
            self.assertEqual(s.active_window(), about.id, "the dialog takes the keyboard")
            stacking = s.stacking()
            self.assertGreater(stacking.index(clock.window.id), stacking.index(about.id),
                               "the top-most clock stays in front of the dialog")

            # The etched rule, and the dialog's grey around it.
            x, y = PLACE[0], PLACE[1]
            column = [row[0] for row in s.pixels(x + 200, y + 57, 1, 6)]
            self.assertEqual(column, [(240, 240, 240), (240, 240, 240), (128, 128, 128), (255, 255, 255),
                                      (255, 255, 255), (240, 240, 240)])
            s.screenshot(os.path.join(s.logdir, "about.png"))

            # Moved away and closed, it opens at its place again.
            s.xdotool("windowmove", about.id, 400, 300)
            self.assertTrue(wait_for(lambda: s.geometry(about)[:2] != PLACE[:2], 3))
            s.key("Escape")
            self.assertTrue(wait_for(lambda: not dialogs(s, clock.pid), 3))
            self.assertEqual(s.geometry(open_about(s, clock)), PLACE)

    def test_every_way_of_closing_starts_the_hands_again(self):
        with XSession(wm=True, size=SCREEN) as s:
            clock = s.start_clock()

            def click_ok(about):
                x, y, _, _ = s.geometry(about)
                s.click(x + OK[0], y + OK[1])

            def click_close_box(about):
                s.click(*close_button(s, about))

            ways = [("Enter", lambda a: s.key("Return")), ("Escape", lambda a: s.key("Escape")),
                    ("Space on the focused OK", lambda a: s.key("space")), ("click on OK", click_ok),
                    ("close box", click_close_box), ("Alt+F4", lambda a: s.key("alt+F4"))]
            for name, close in ways:
                with self.subTest(way=name):
                    about = open_about(s, clock)
                    self.assertTrue(hands_still(s, clock), "the hands move while the dialog is open")
                    close(about)
                    self.assertTrue(wait_for(lambda: not dialogs(s, clock.pid), 3), "the dialog stays open")
                    self.assertTrue(hands_move(s, clock), "the hands stand still after closing")
            self.assertTrue(clock.running())

    def test_about_again_keeps_one_dialog_and_the_hands_still(self):
        # A dialog minimised by the window manager comes back by itself:
        # test_window_managers.
        with XSession(wm=True, size=SCREEN) as s:
            clock = s.start_clock()
            about = open_about(s, clock)
            again = open_about(s, clock)
            self.assertEqual(len(dialogs(s, clock.pid)), 1)
            self.assertEqual(again.id, about.id)
            self.assertTrue(hands_still(s, clock))
            s.key("Return")
            self.assertTrue(hands_move(s, clock))

    def test_exit_while_the_dialog_is_open_ends_the_program_and_its_tray_icon(self):
        with XSession(wm=True, tray=True, size=SCREEN) as s:
            clock = s.start_clock()
            self.assertTrue(wait_for(lambda: tray_icons(s, clock.pid), 5), "no tray icon")
            open_about(s, clock)
            choose(s, clock, "x")
            self.assertEqual(clock.wait(3), 0)
            self.assertFalse(dialogs(s, clock.pid))
            self.assertFalse(tray_icons(s, clock.pid))


if __name__ == "__main__":
    unittest.main()

"""mirvale.exe under Wine in a real X session (Xvfb, openbox, trayer): the
window, its band and its menu, the tray icon, dragging, the About dialog and
the end, as on Linux."""

import os
import signal
import subprocess
import sys
import time
import unittest

import winesession
from winesession import WineSession, menu_item, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import dial  # noqa: E402
from harness import viewable  # noqa: E402
from test_desktops import ask  # noqa: E402

NAME_HOLDER = os.environ.get("MIRVALE_NAME_HOLDER", "name_holder.exe")
SESSION_NAME = "org.mirvale.Mirvale"
DOUBLE_CLICK_TIME = 0.6   # Windows' 500 ms, and some
TRAY_REPORT = os.environ.get("MIRVALE_TRAY_REPORT", "tray_report.exe")

# The clock at 10:08:37, running on: for the few seconds a test takes the
# second hand points down to the left, clear of the menu opened below and
# right of the centre.
AT_1008_37 = {"LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
              "FAKETIME": "@2026-12-22 10:08:37", "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}


class ClockWindow(unittest.TestCase):
    def test_a_round_window_above_others_with_no_taskbar_entry_and_the_time(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock(env=AT_1008_37)
            self.assertEqual(clock.geometry()[2:], (139, 141))
            self.assertTrue(wait_for(lambda: {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"} <= s.wm_state(clock.window)),
                            s.wm_state(clock.window))
            # The same rows and runs as the clock has on Linux.
            rows = s.shape_rows(clock.window)
            self.assertEqual(sorted(rows), list(range(5, 136)))
            self.assertEqual(rows[5], [(61, 78)])
            self.assertEqual(rows[70], [(4, 135)])
            self.assertEqual(rows[135], [(61, 78)])
            # The hands show the time the clock was started at.
            self.assertTrue(wait_for(lambda: dial.shows(dial.Face(s, clock.window), 10, 8), 3),
                            "the face does not show 10:08")

    def test_ticks_never_take_the_focus_and_the_band_goes_from_the_menu(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock(env=AT_1008_37)
            editor = s.focusable_window("editor", 60, 60, 300, 200)
            s.click(300, 200)   # the user works in the other window, over the clock
            self.assertTrue(wait_for(lambda: s.active_window() == editor.id, 3), s.active_window())
            self.assertTrue(dial.second_hand_moved(s, clock.window, 3), "not three ticks")
            self.assertEqual(s.active_window(), editor.id, "a tick took the focus")
            stacking = s.stacking()
            self.assertGreater(stacking.index(clock.window.id), stacking.index(editor.id), "the clock is not above")

            # Option, then Always remain at Top: the band goes at once and
            # the ticks keep it off.
            cx, cy = clock.centre()
            before = {w.id for w in s.windows()}
            s.click(cx + 5, cy + 25, button=3)
            menus = wait_for(lambda: s.popups(before), 3)
            self.assertTrue(menus, "no menu opened")
            mx, my, _, _ = s.geometry(menus[0])
            self.assertLessEqual(abs(mx - (cx + 5)) + abs(my - (cy + 25)), 4, "the menu opens at the pointer")
            s.move_mouse(*menu_item(s, menus[0], 0, 4))   # Option opens its submenu
            opened = set(before) | {m.id for m in menus}
            submenu = wait_for(lambda: s.popups(opened), 3)
            self.assertTrue(submenu, "the Option submenu did not open")
            s.click(*menu_item(s, submenu[0], 1, 2))
            self.assertTrue(wait_for(lambda: "_NET_WM_STATE_ABOVE" not in s.wm_state(clock.window), 3))
            self.assertTrue(dial.second_hand_moved(s, clock.window), "no tick")   # which applies the band again
            self.assertNotIn("_NET_WM_STATE_ABOVE", s.wm_state(clock.window))

    def test_a_drag_moves_the_window_by_the_distance_moved(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock()
            x0, y0, _, _ = clock.geometry()
            cx, cy = clock.centre()
            s.move_mouse(cx, cy + 30)
            s.xdotool("mousedown", 1)
            for i in range(1, 11):
                s.xdotool("mousemove", cx + 12 * i, cy + 30 + 6 * i)
            s.xdotool("mouseup", 1)
            self.assertTrue(wait_for(lambda: clock.geometry()[:2] == (x0 + 120, y0 + 60), 3),
                            (x0, y0, clock.geometry()))

    def test_escape_during_a_drag_puts_the_clock_back(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock()
            before = clock.geometry()
            cx, cy = clock.centre()
            s.move_mouse(cx, cy + 30)
            s.xdotool("mousedown", 1)
            for i in range(1, 6):
                s.xdotool("mousemove", cx + 12 * i, cy + 30 + 6 * i)
            self.assertTrue(wait_for(lambda: clock.geometry()[:2] == (before[0] + 60, before[1] + 30), 3))
            s.key("Escape")
            self.assertTrue(wait_for(lambda: clock.geometry() == before, 3), clock.geometry())
            s.xdotool("mouseup", 1)

    def test_a_click_quicker_than_the_move_moves_nothing_and_leaves_the_clock_where_it_was(self):
        # A tap, with another window active: the press and the release come
        # at nearly the same instant, and the move would start once the
        # release has gone by. Under Wine the window manager's move then
        # followed the pointer with no button held, until the next click.
        with WineSession(wm=True) as s:
            clock = s.start_clock()
            editor = s.focusable_window("editor", 400, 300, 300, 200)
            for hold_ms in (0, 5, 10, 20, 50, 100):
                with self.subTest(hold_ms=hold_ms):
                    s.click(500, 400)
                    self.assertTrue(wait_for(lambda: s.active_window() == editor.id, 3))
                    before = clock.geometry()
                    cx, cy = clock.centre()
                    s.move_mouse(cx, cy + 30)
                    s.xdotool("mousedown", 1, *(("sleep", hold_ms / 1000) if hold_ms else ()), "mouseup", 1)
                    for i in range(1, 6):
                        s.move_mouse(cx + 10 * i, cy + 30 + 5 * i)
                    self.assertFalse(wait_for(lambda: clock.geometry() != before, 0.6), clock.geometry())


def choose(s, clock, item):
    """A right press on the dial and a click on a top-level item of the
    clock menu: 1 About, 3 Exit."""
    cx, cy = clock.centre()
    before = {w.id for w in s.windows()}
    s.click(cx + 5, cy + 25, button=3)
    menus = wait_for(lambda: s.popups(before), 3)
    assert menus, "no menu opened"
    s.click(*(menu_item_exit(s, menus[0]) if item == 3 else menu_item(s, menus[0], item, 4)))


def face_pixels(s, clock):
    x, y, w, h = clock.geometry()
    return s.pixels(x, y, w, h)


class About(unittest.TestCase):
    def test_about_opens_in_its_place_with_the_hands_stopped_and_ok_or_the_close_box_starts_them(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock()
            for close in ("Return", "close box"):
                with self.subTest(close=close):
                    choose(s, clock, 1)
                    about = wait_for(lambda: s.find("About MyApp"), 5)
                    self.assertIsNotNone(about, "the About dialog did not open")
                    x, y, w, h = s.geometry(about)
                    self.assertEqual((x, y, w, h), (156, 129, 318, 209), "the client area's place and size")
                    first = face_pixels(s, clock)
                    time.sleep(1.5)
                    self.assertEqual(face_pixels(s, clock), first, "the hands moved while About was open")
                    if close == "Return":
                        s.key("Return")
                    else:
                        ClockWindowClose.send(s, about)
                    self.assertTrue(wait_for(lambda: s.find("About MyApp") is None, 3), "the dialog is still open")
                    again = face_pixels(s, clock)
                    self.assertTrue(wait_for(lambda: face_pixels(s, clock) != again, 2.5), "the hands did not move again")
            choose(s, clock, 3)
            self.assertEqual(clock.wait(10), 0)

    def test_about_minimised_by_the_window_manager_comes_back_at_once(self):
        # openbox offers minimising to every dialog, whatever its hints; the
        # About dialog has no taskbar button, so minimised it would be lost.
        from Xlib import X
        with WineSession(wm=True) as s:
            clock = s.start_clock()
            choose(s, clock, 1)
            about = wait_for(lambda: s.find("About MyApp"), 5)
            self.assertIsNotNone(about, "the About dialog did not open")
            s.xdotool("windowminimize", about.id)
            self.assertTrue(wait_for(lambda: about.get_attributes().map_state == X.IsViewable and
                                     s.property(about, "WM_STATE")[0] == 1, 5), "the dialog did not come back")
            choose(s, clock, 1)   # About again: the same dialog, still there
            self.assertTrue(wait_for(lambda: s.find("About MyApp") is not None, 3))
            self.assertEqual(sum(s.title(w) == "About MyApp" for w in s.windows()), 1)
            s.key("Return")
            self.assertTrue(wait_for(lambda: s.find("About MyApp") is None, 3), "the dialog is still open")


class ClockWindowClose:
    @staticmethod
    def send(s, window):
        """What a window manager's close button sends."""
        from Xlib import X, protocol
        event = protocol.event.ClientMessage(window=window, client_type=s.atom("WM_PROTOCOLS"),
                                             data=(32, [s.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        s.d.flush()


class End(unittest.TestCase):
    def test_the_close_box_and_the_end_of_the_session_end_the_program_with_status_zero_and_its_icon(self):
        for how in ("close", "end of session"):
            with self.subTest(how=how), WineSession(wm=True, tray=True) as s:
                clock = s.start_clock()
                self.assertTrue(wait_for(lambda: s.docked_icon_of_wine(), 10), "the icon did not dock")
                if how == "close":
                    ClockWindowClose.send(s, clock.window)
                else:
                    s.wine("wineboot", "--end-session")   # the log-off's WM_QUERYENDSESSION and WM_ENDSESSION
                self.assertEqual(clock.wait(10), 0)
                self.assertTrue(wait_for(lambda: s.docked_icon_of_wine() is None, 5), "the icon outlived the program")


class Tray(unittest.TestCase):
    def test_the_icon_docks_a_double_click_brings_the_clock_forward_and_exit_takes_it(self):
        with WineSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            icon = wait_for(lambda: s.docked_icon_of_wine(), 10)
            self.assertIsNotNone(icon, "the icon did not dock")
            x, y, w, h = s.geometry(icon)
            # Out of the top band, under another window the user works in.
            out_of_the_top_band(s, clock)
            self.assertTrue(wait_for(lambda: "_NET_WM_STATE_ABOVE" not in s.wm_state(clock.window), 3))
            editor = s.focusable_window("editor", 0, 0, 300, 250)
            s.click(250, 200)
            self.assertTrue(wait_for(lambda: s.active_window() == editor.id, 3))
            self.assertTrue(wait_for(lambda: s.stacking().index(editor.id) > s.stacking().index(clock.window.id), 3))
            # Wine lets the clock take the keyboard only where the window
            # manager takes its word for the time of the click, which was
            # on another program's window (the shell's icon); it comes
            # above the other window all the same.
            s.click(x + w // 2, y + h // 2, repeat=2)
            self.assertTrue(wait_for(lambda: s.stacking().index(clock.window.id) > s.stacking().index(editor.id), 3),
                            "a double click on the icon did not bring the clock forward")

            # A right click opens the clock menu at the pointer; Exit ends
            # the program, and its icon goes with it.
            before = {w.id for w in s.windows()}
            s.click(x + w // 2, y + h // 2, button=3)
            menus = wait_for(lambda: s.popups(before), 3)
            self.assertTrue(menus, "no menu opened from the icon")
            s.click(*menu_item_exit(s, menus[0]))
            self.assertEqual(clock.wait(10), 0)
            self.assertTrue(wait_for(lambda: s.docked_icon_of_wine() is None, 5), "the icon outlived the program")

    def test_the_menu_opened_from_the_icon_takes_the_keyboard_from_the_program_in_use(self):
        # The user types in another program and right-clicks the bell: the
        # menu's Escape and access keys must reach the menu, not that
        # program, and the keyboard goes back to it when the menu closes.
        # A session each: a click on the icon the instant the first menu
        # has closed, as no user clicks, can come before the keyboard's
        # return to the other program in the eyes of the X server.
        for key in ("Escape", "x"):
            with self.subTest(key=key), WineSession(wm=True, tray=True) as s:
                clock = s.start_clock()
                icon = wait_for(lambda: s.docked_icon_of_wine(), 10)
                self.assertIsNotNone(icon, "the icon did not dock")
                x, y, w, h = s.geometry(icon)
                editor = s.focusable_window("editor", 300, 300, 300, 200)
                s.click(400, 400)
                self.assertTrue(wait_for(lambda: s.active_window() == editor.id, 3))
                before = {w.id for w in s.windows()}
                s.click(x + w // 2, y + h // 2, button=3)
                self.assertTrue(wait_for(lambda: s.popups(before), 3), "no menu opened from the icon")
                self.assertTrue(wait_for(lambda: s.focused_window() != editor.id, 3),
                                "the keyboard stayed with the other program")
                s.key(key)
                if key == "Escape":
                    self.assertTrue(wait_for(lambda: not s.popups(before), 3), "Escape did not close the menu")
                    self.assertTrue(wait_for(lambda: s.focused_window() == editor.id, 3),
                                    "the keyboard did not go back")
                else:
                    self.assertEqual(clock.wait(10), 0, "E&xit's access key did not end the program")

    def test_the_menu_from_the_icon_takes_the_keyboard_just_after_a_click_in_another_window(self):
        # The user clicks in the program in use and at once right-clicks the
        # bell, sooner than the clock's next tick: the menu takes the
        # keyboard all the same, round after round.
        with WineSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            icon = wait_for(lambda: s.docked_icon_of_wine(), 10)
            self.assertIsNotNone(icon, "the icon did not dock")
            x, y, w, h = s.geometry(icon)
            editor = s.focusable_window("editor", 300, 300, 300, 200)
            last = 0
            for round, gap in enumerate((0, 0.3, 0, 0.3, 0, 0.1)):
                with self.subTest(round=round, gap=gap):
                    # Wine sees no click in the other program: two right
                    # clicks on the bell within the double-click time (half
                    # a second) are a double click to it.
                    time.sleep(max(0.0, last + DOUBLE_CLICK_TIME - time.monotonic()))
                    s.click(400 + round, 400)
                    self.assertTrue(wait_for(lambda: s.focused_window() == editor.id, 3))
                    time.sleep(gap)
                    before = {w.id for w in s.windows()}
                    s.click(x + w // 2, y + h // 2, button=3)
                    last = time.monotonic()
                    self.assertTrue(wait_for(lambda: s.popups(before), 3), "no menu opened from the icon")
                    self.assertTrue(wait_for(lambda: s.focused_window() != editor.id, 3),
                                    "the keyboard stayed with the other program")
                    s.key("Escape")
                    self.assertTrue(wait_for(lambda: not s.popups(before), 3), "Escape did not close the menu")
                    self.assertTrue(wait_for(lambda: s.focused_window() == editor.id, 3),
                                    "the keyboard did not go back")
            self.assertTrue(clock.running())


    def test_a_menu_asked_for_while_one_is_open_brings_that_one_forward(self):
        # Another program reporting right presses on the icon, as the shell
        # does, while the menu is open: each is answered at once, and no
        # menu opens inside the open one, which one Escape closes.
        with WineSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            icon = wait_for(lambda: s.docked_icon_of_wine(), 10)
            self.assertIsNotNone(icon, "the icon did not dock")
            x, y, w, h = s.geometry(icon)
            before = {w.id for w in s.windows()}
            s.click(x + w // 2, y + h // 2, button=3)
            self.assertEqual(len(wait_for(lambda: s.popups(before), 3) or []), 1, "no menu opened from the icon")
            report = subprocess.run(["wine", TRAY_REPORT, "20"], env=s.env, timeout=120,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.assertEqual(report.returncode, 0, "a report waited on a menu opened inside the open one")
            s.click(x + w // 2, y + h // 2, button=3)   # and the user's own, on the icon
            time.sleep(0.5)
            self.assertEqual(len(s.popups(before)), 1)
            s.key("Escape")
            self.assertTrue(wait_for(lambda: not s.popups(before), 3), "one Escape did not close the menu")
            time.sleep(0.5)
            self.assertEqual(s.popups(before), [], "another menu was waiting under it")
            self.assertTrue(clock.running())


class ComingBack(unittest.TestCase):
    def test_a_minimised_or_hidden_clock_comes_back_on_a_second_start_and_a_double_click_on_its_icon(self):
        hidden = {
            "minimised": lambda s, clock: ask(s, clock.window, "WM_CHANGE_STATE", 3),
            "hidden to show the desktop": lambda s, clock: ask(s, s.root, "_NET_SHOWING_DESKTOP", 1),
        }
        with WineSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            icon = wait_for(lambda: s.docked_icon_of_wine(), 10)
            self.assertIsNotNone(icon, "the icon did not dock")
            x, y, w, h = s.geometry(icon)
            editor = s.focusable_window("editor", 300, 300, 200, 150)
            ways = {
                "a second start": lambda: self.assertEqual(s.start_clock(wait=False).wait(20), 0),
                "a double click on the icon": lambda: s.click(x + w // 2, y + h // 2, repeat=2),
            }
            for case, hide in hidden.items():
                for way, bring in ways.items():
                    with self.subTest(case, way=way):
                        # The user back in the other program, as from the
                        # taskbar, the desktop's windows shown.
                        ask(s, s.root, "_NET_SHOWING_DESKTOP", 0)
                        ask(s, editor, "_NET_ACTIVE_WINDOW", 2)
                        self.assertTrue(wait_for(lambda: s.active_window() == editor.id and viewable(editor), 3))
                        hide(s, clock)
                        self.assertTrue(wait_for(lambda: not viewable(clock.window), 3), "the clock was not hidden")
                        bring()
                        self.assertTrue(wait_for(lambda: viewable(clock.window), 3), "the clock did not come back")
                        self.assertTrue(wait_for(lambda: s.stacked_above(clock.window, editor), 3),
                                        "the clock is not in front")
            self.assertEqual(len(clocks(s)), 1)


class OneClock(unittest.TestCase):
    def test_a_second_start_brings_the_first_forward_and_two_at_once_leave_one(self):
        with WineSession(wm=True) as s:
            clock = s.start_clock()
            editor = s.focusable_window("editor", 0, 0, 400, 400)
            s.click(200, 200)
            self.assertTrue(wait_for(lambda: s.active_window() == editor.id, 3))
            # Out of the top band and under the editor, as the user may leave it.
            out_of_the_top_band(s, clock)
            s.click(200, 200)
            self.assertTrue(wait_for(lambda: s.stacking().index(editor.id) > s.stacking().index(clock.window.id), 3))

            second = s.start_clock(wait=False)
            self.assertEqual(second.wait(20), 0)
            self.assertTrue(wait_for(lambda: s.stacking().index(clock.window.id) > s.stacking().index(editor.id), 3),
                            "the first clock did not come forward")
            self.assertTrue(clock.running())
            self.assertEqual(len(clocks(s)), 1)

            clock.kill()
            self.assertTrue(wait_for(lambda: not clocks(s), 10))
            both = [s.start_clock(wait=False) for _ in range(2)]
            self.assertTrue(wait_for(lambda: sum(c.running() for c in both) == 1, 20),
                            [c.proc.poll() for c in both])
            self.assertEqual([c.proc.poll() for c in both if not c.running()], [0])
            self.assertTrue(wait_for(lambda: len(clocks(s)) == 1, 10))


    def test_a_start_the_running_clock_does_not_answer_says_so_and_fails(self):
        # Another program holding the clock's name in the session, or the
        # clock stopped: the start waits a short time for the answer, then
        # says so in one line and ends with status 1, leaving what runs
        # as it was.
        with WineSession(wm=True) as s:
            with self.subTest("another program holds the name"):
                holder = subprocess.Popen(["wine", NAME_HOLDER, SESSION_NAME], env=s.env, stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                try:
                    self.assertEqual(holder.stdout.readline().strip(), "held")
                    self.assertNotAnswered(s)
                finally:
                    holder.stdin.close()
                    self.assertEqual(holder.wait(20), 0)
            with self.subTest("the clock is stopped"):
                clock = s.start_clock()
                clock.signal(signal.SIGSTOP)
                try:
                    self.assertNotAnswered(s)
                finally:
                    clock.signal(signal.SIGCONT)
                # Going on, it is the one clock, and answers the next start.
                self.assertEqual(s.wine(winesession.EXE).returncode, 0)
                self.assertTrue(clock.running())
                self.assertEqual(len(clocks(s)), 1)

    def assertNotAnswered(self, s):
        started = time.monotonic()
        result = s.wine(winesession.EXE)
        took = time.monotonic() - started
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.replace("\r", "").splitlines()[-1:],
                         ["mirvale: another clock holds this session and does not answer"], result.stderr)
        self.assertLess(took, 15)


def out_of_the_top_band(s, clock):
    """Option, then Always remain at Top, from the clock menu."""
    cx, cy = clock.centre()
    before = {w.id for w in s.windows()}
    s.click(cx + 5, cy + 25, button=3)
    menu = wait_for(lambda: s.popups(before), 3)
    s.move_mouse(*menu_item(s, menu[0], 0, 4))
    submenu = wait_for(lambda: s.popups(before | {m.id for m in menu}), 3)
    s.click(*menu_item(s, submenu[0], 1, 2))


def clocks(s):
    """The clock windows on the screen."""
    return [w for w in s.windows() if s.title(w) == "Form1" and viewable(w)]


def menu_item_exit(s, menu):
    # Exit is the last item, under the separator.
    x, y, w, h = s.geometry(menu)
    return x + w // 2, y + h - 12


if __name__ == "__main__":
    unittest.main()

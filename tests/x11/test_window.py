"""The clock's window in a real X session: undecorated, on top, without a
taskbar button, cut round, and gone with status 0 when asked to close."""

import signal
import time
import unittest

from harness import XSession, wait_for


class ClockWindow(unittest.TestCase):
    def test_window_is_an_undecorated_top_most_circle_without_a_taskbar_button(self):
        with XSession(wm=True) as s:
            clock = s.start_clock()
            x, y, w, h = clock.geometry()
            self.assertEqual((w, h), (139, 141))
            self.assertTrue(wait_for(lambda: {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                              "_NET_WM_STATE_SKIP_PAGER"} <= s.wm_state(clock.window)),
                            s.wm_state(clock.window))
            # Undecorated: the window manager's frame is no larger than the window.
            frame = s.property(clock.window, "_NET_FRAME_EXTENTS")
            self.assertTrue(frame is None or list(frame) == [0, 0, 0, 0], frame)

    def test_outline_covers_exactly_the_dial(self):
        with XSession(wm=True) as s:
            clock = s.start_clock()
            wait_for(lambda: s.shape(clock.window) != [(0, 0, 139, 141)])
            rows = {}
            for (rx, ry, rw, rh) in s.shape(clock.window):
                for yy in range(ry, ry + rh):
                    rows.setdefault(yy, []).append((rx, rx + rw))
            self.assertNotIn(4, rows)
            self.assertEqual(rows[5], [(61, 78)])
            self.assertEqual(rows[70], [(4, 135)])
            self.assertEqual(rows[135], [(61, 78)])
            self.assertNotIn(136, rows)
            self.assertEqual(sorted(rows), list(range(5, 136)))
            # Where no input shape of its own is set, X takes input only
            # inside the bounding shape.
            self.assertIn(s.input_shape(clock.window), ([(0, 0, 139, 141)], s.shape(clock.window)))

    def test_a_press_on_a_cut_away_corner_reaches_the_window_below(self):
        with XSession(wm=False) as s:
            clock = s.start_clock()
            x, y, _, _ = clock.geometry()
            # With no window manager the press goes to whatever X finds under
            # the pointer: the root, through the cut-away corner.
            s.move_mouse(x + 2, y + 2)
            under = s.root.query_pointer().child
            self.assertNotEqual(under, clock.window.id)
            s.move_mouse(x + 70, y + 70)
            pointer = s.root.query_pointer()
            self.assertIn(pointer.child.id, {clock.window.id} | {w.id for w in s.windows(clock.window)})

    def test_close_and_signals_end_the_program_with_status_zero_and_its_tray_icon(self):
        # Status 0 comes only from the Unload event, which deletes the icon
        # and ends the program; a signal left to kill it gives -signal.
        for how in ("SIGTERM", "SIGINT", "SIGHUP", "close"):
            with self.subTest(how=how), XSession(wm=True, tray=True) as s:
                clock = s.start_clock()
                self.assertTrue(wait_for(lambda: s.docked_icon(clock.pid), 3), "the icon did not dock")
                started = time.monotonic()
                if how == "close":
                    self._wm_close(s, clock)
                else:
                    clock.signal(getattr(signal, how))
                self.assertEqual(clock.wait(5), 0)
                took = time.monotonic() - started
                print("%s: ended with status 0 after %.3f s" % (how, took))
                self.assertLess(took, 1.0)
                self.assertIsNone(s.docked_icon(clock.pid), "the tray icon outlived the program")

    def test_the_x_server_going_away_ends_the_program_without_a_crash(self):
        for tray in (False, True):
            with self.subTest(tray=tray), XSession(wm=True, tray=tray) as s:
                clock = s.start_clock()
                # Under way: the dial painted, and the icon docked and drawn.
                self.assertTrue(wait_for(clock.painted), "the dial was not painted")
                if tray:
                    icon = wait_for(lambda: s.docked_icon(clock.pid), 3)
                    self.assertTrue(icon and wait_for(lambda: s.icon_drawn(icon), 2), "the icon is blank")
                started = time.monotonic()
                server = s.procs.pop("xvfb")
                server.kill()
                server.wait()
                status = clock.wait(5)
                took = time.monotonic() - started
                print("X server killed%s: ended with status %s after %.3f s" % (" (tray host)" if tray else "", status, took))
                self.assertLess(took, 2.0)
                self.assertGreaterEqual(status, 0, "ended by a signal: a crash")
                log = s.read_log("clock")
                self.assertNotIn("Sanitizer", log)
                # Its own last words, naming the display, as when it cannot
                # start there; none of Qt's or Xlib's. (Under the sanitizers,
                # LeakSanitizer's list of suppressions used comes after.)
                self.assertEqual(status, 1)
                words = "mirvale: lost display %s: its X server closed the connection or went away\n" % s.name
                self.assertIn(words, log)
                after = log[log.index(words) + len(words):]
                self.assertTrue(not after.strip() or after.lstrip("-\n").startswith("Suppressions used:"), after)
                self.assertNotIn("XIO", log)
                self.assertNotIn("X11 connection broke", log)

    @staticmethod
    def _wm_close(s, clock):
        # What a window manager's close button sends: WM_DELETE_WINDOW.
        from Xlib import X, protocol
        event = protocol.event.ClientMessage(
            window=clock.window, client_type=s.atom("WM_PROTOCOLS"),
            data=(32, [s.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        clock.window.send_event(event)
        s.d.flush()


if __name__ == "__main__":
    unittest.main()

"""What depends on the window manager, under openbox, KWin and IceWM: the
Always-on-top option, the About dialog's title bar, and a window manager
that comes after the clock."""

import time
import unittest

from Xlib import X, display as xdisplay, protocol

import dial
from harness import XSession, settled, wait_for
from test_about import SCREEN, PLACE, dialogs, hands_still, open_about

WINDOW_MANAGERS = ("openbox", "kwin", "icewm")
ABOVE = "_NET_WM_STATE_ABOVE"
# Those that go by the Motif function hints for minimising; openbox and KWin
# offer it to every dialog that takes the keyboard, whatever its hints.
HONOUR_MOTIF_MINIMISE = {"icewm"}


def switch_the_band(s, clock):
    """Option, then Always remain at Top, from the clock menu."""
    cx, cy = clock.centre()
    # IceWM can keep a click on a window that is not active when the pointer
    # has only just come onto it: the click comes a moment later, as a hand's would.
    s.move_mouse(cx, cy + 30)
    time.sleep(0.2)
    menus, before = s.right_click_menu(cx, cy + 30)
    assert menus, "no menu opened"
    s.key("o", "a")
    s.menu_closed(before)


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
                # A tick applies the band the check mark gives.
                self.assertTrue(dial.second_hand_moved(s, clock.window), "no tick")
                self.assertNotIn(ABOVE, s.wm_state(clock.window))
                self.assertTrue(s.stacked_above(editor, clock.window))
                layer = s.property(clock.window, "_WIN_LAYER")
                self.assertIn(None if layer is None else list(layer), (None, [4]), "IceWM's normal layer")

                switch_the_band(s, clock)
                self.assertTrue(wait_for(lambda: ABOVE in s.wm_state(clock.window), 2))
                self.assertTrue(wait_for(lambda: s.stacked_above(clock.window, editor), 3))


class MapWatch:
    """The maps and unmaps of a window, as another client sees them."""

    def __init__(self, s, window):
        self.d = xdisplay.Display(s.name)
        self.d.create_resource_object("window", window.id).change_attributes(event_mask=X.StructureNotifyMask)
        self.d.sync()
        self.seen = []

    def take(self):
        while self.d.pending_events():
            e = self.d.next_event()
            if e.type in (X.MapNotify, X.UnmapNotify):
                self.seen.append("map" if e.type == X.MapNotify else "unmap")
        return self.seen

    def close(self):
        self.d.close()


class AboutDialog(unittest.TestCase):
    def test_no_minimise_or_maximise_and_a_minimised_dialog_comes_straight_back(self):
        for wm in WINDOW_MANAGERS:
            with self.subTest(wm), XSession(wm=wm, size=SCREEN) as s:
                clock = s.start_clock()
                about = open_about(s, clock)
                # Moved and closed, with a title bar and its menu; nothing else.
                self.assertEqual(list(s.property(about, "_MOTIF_WM_HINTS")), [3, 0x24, 0x1a, 0, 0])
                actions = {s.atom_name(a) for a in s.property(about, "_NET_WM_ALLOWED_ACTIONS")}
                self.assertIn("_NET_WM_ACTION_CLOSE", actions)
                self.assertFalse(actions & {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                            "_NET_WM_ACTION_RESIZE"}, actions)
                if wm in HONOUR_MOTIF_MINIMISE:
                    self.assertNotIn("_NET_WM_ACTION_MINIMIZE", actions)

                # What a minimise button does, where one is offered.
                watch = MapWatch(s, about)
                started = time.monotonic()
                event = protocol.event.ClientMessage(window=about, client_type=s.atom("WM_CHANGE_STATE"),
                                                     data=(32, [3, 0, 0, 0, 0]))   # IconicState
                s.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
                s.d.flush()
                if "_NET_WM_ACTION_MINIMIZE" in actions:
                    self.assertTrue(wait_for(lambda: watch.take()[-2:] == ["unmap", "map"], 2), watch.seen)
                    print("%s: the dialog is back %.2f s after it was minimised" % (wm, time.monotonic() - started))
                    self.assertLess(time.monotonic() - started, 1.0)
                else:
                    time.sleep(0.5)
                    self.assertNotIn("unmap", watch.take())
                watch.close()
                self.assertTrue(wait_for(lambda: dialogs(s, clock.pid) == [about], 1))
                self.assertTrue(wait_for(lambda: s.geometry(about) == PLACE, 2), s.geometry(about))
                self.assertTrue(hands_still(s, clock), "the tick stays stopped while the dialog is open")
                self.assertEqual(open_about(s, clock).id, about.id)


class LateWindowManager(unittest.TestCase):
    def test_a_window_manager_that_comes_after_the_clock_is_asked_again(self):
        # A session's autostart may start the clock before the window
        # manager takes the screen. Once it does, the clock is what it asks
        # to be at its start: above other windows, on every workspace, with
        # no taskbar entry, and with the keyboard left where it was; and
        # placed by the window manager, not left in the corner where Qt
        # put it with nobody to place it, wherever that window manager puts
        # a clock started after it. (openbox's smart placement puts the
        # two in different places, with what it has seen of other windows.)
        for wm in WINDOW_MANAGERS:
            for typing in (True, False):
                with self.subTest(wm, typing=typing), XSession(wm=False) as s:
                    if typing:
                        editor = s.focusable_window("editor", 300, 300, 200, 150)
                        editor.set_input_focus(X.RevertToParent, X.CurrentTime)
                        s.d.sync()
                    clock = s.start_clock()
                    self.assertEqual(clock.geometry()[:2], (0, 0), "with nobody to place it, it is where Qt put it")
                    s.want_wm = wm
                    s.start_wm(probe=False)   # a probe window would take the keyboard from the editor
                    self.assertTrue(wait_for(lambda: ABOVE in s.wm_state(clock.window), 5), s.wm_state(clock.window))
                    self.assertTrue(wait_for(lambda: clock.window.get_attributes().map_state == X.IsViewable, 3))
                    self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", s.wm_state(clock.window))
                    self.assertNotIn("_NET_WM_STATE_DEMANDS_ATTENTION", s.wm_state(clock.window))
                    self.assertEqual(list(s.property(clock.window, "_NET_WM_DESKTOP")), [0xFFFFFFFF])
                    if typing:
                        # The clock does not take the keyboard (openbox, as
                        # it starts, takes it from the editor for a window
                        # of its own).
                        self.assertNotEqual(s.focused_window(), clock.window.id)
                        self.assertNotEqual(s.active_window(), clock.window.id)
                        other = s.focusable_window("other", 0, 0, 600, 500)
                        s.click(550, 450)
                        self.assertTrue(wait_for(lambda: s.active_window() == other.id, 3))
                        self.assertTrue(s.stacked_above(clock.window, other), "the clock is not kept above")
                        continue
                    placed = settled(clock.geometry)[:2]
                    clock.kill()
                    self.assertTrue(wait_for(lambda: not s.find("Form1"), 3))
                    usual = settled(s.start_clock().geometry)[:2]
                    print("%s: placed at %s, and at %s when started after it" % (wm, placed, usual))
                    self.assertTrue(placed == usual or placed != (0, 0), (placed, usual))

if __name__ == "__main__":
    unittest.main()

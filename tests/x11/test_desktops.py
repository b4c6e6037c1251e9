"""The clock as part of the desktop, under each window manager of the test
set (openbox, KWin, IceWM, xfwm4) and under KWin on Wayland through
XWayland: round wherever a compositor draws it, the keyboard left where the
user types, on every workspace, back from wherever the window manager put
it by a double click on its icon, and one clock however often it is
started."""

import subprocess
import time
import unittest

from Xlib import X, protocol

import harness
from harness import KWinWaylandSession, XSession, viewable, wait_for
from test_about import open_about

WINDOW_MANAGERS = ("openbox", "kwin", "icewm", "xfwm4")
# Where a compositor draws each window's whole image.
COMPOSITED = ("kwin-composited", "kwin_wayland")
ABOVE = "_NET_WM_STATE_ABOVE"
EVERY_WORKSPACE = 0xFFFFFFFF
# Rounds of three clocks started at once.
ROUNDS = {"openbox": 3, "kwin_wayland": 6}
WHITE = (255, 255, 255)


def session(wm, **kwargs):
    """KWin on Wayland, or an Xvfb with the window manager; xfwm4 runs with
    the rest of Xfce's session: a bus, and the panel."""
    if wm == "kwin_wayland":
        return KWinWaylandSession(**kwargs)
    if wm == "xfwm4":
        return XSession(xfce=True, **kwargs)
    return XSession(wm=wm, **kwargs)


def ask(s, window, kind, *data):
    """A request to the window manager, as a pager or the user's tools send one."""
    event = protocol.event.ClientMessage(window=window, client_type=s.atom(kind), data=(32, (list(data) + [0] * 5)[:5]))
    s.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    s.d.flush()


def give_focus(s, wm, window):
    """The user turns to a window: a click, or under Wayland, where xdotool's
    clicks never reach the compositor, the request a panel would make."""
    if wm == "kwin_wayland":
        ask(s, window, "_NET_ACTIVE_WINDOW", 2)
    else:
        x, y, w, h = s.geometry(window)
        s.click(x + w // 2, y + h // 2)
    return wait_for(lambda: s.active_window() == window.id, 3)


def own_pixels(window, w, h):
    """The window's own pixels, as (b, g, r, a) rows: XWayland keeps them too."""
    data = window.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    return lambda x, y: tuple(data[(y * w + x) * 4:(y * w + x) * 4 + 4])


def ticked(s, clock, times):
    """Whether the face changed that many times: as many ticks drawn."""
    x, y, w, h = clock.geometry()
    last = clock.window.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    for _ in range(times):
        now = wait_for(lambda: clock.window.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data != last, 2.5)
        if not now:
            return False
        last = clock.window.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    return True


def task_buttons(s):
    """How many buttons IceWM's taskbar shows (each a window of its task
    pane); None elsewhere."""
    pane = s.find("TaskPane")
    return None if pane is None else sum(1 for w in pane.query_tree().children if viewable(w))


def clocks(s):
    return [w for w in s.windows() if s.title(w) == "Form1" and viewable(w)]


class OnTheDesktop(unittest.TestCase):
    def test_round_the_keyboard_left_alone_and_on_every_workspace(self):
        for wm in ("openbox", "kwin-composited", "icewm", "xfwm4", "kwin_wayland"):
            with self.subTest(wm), session(wm) as s:
                if wm == "kwin-composited":
                    self.assertTrue(wait_for(lambda: s.selection_owner("_NET_WM_CM_S0"), 10), "KWin composites not")
                ask(s, s.root, "_NET_NUMBER_OF_DESKTOPS", 2)   # KWin starts with one
                editor = s.focusable_window("editor", 20, 20, 300, 200)
                self.assertTrue(give_focus(s, wm, editor))

                # Started while the user types in the editor, the clock
                # leaves the keyboard there, as it comes up and as it ticks,
                # and asks for no attention: IceWM would show a taskbar
                # button for a window that does.
                buttons = task_buttons(s)
                clock = s.start_clock()
                self.assertTrue(wait_for(lambda: ABOVE in s.wm_state(clock.window), 3), s.wm_state(clock.window))
                self.assertTrue(ticked(s, clock, 2))
                self.assertEqual(s.active_window(), editor.id, "the clock took the keyboard")
                self.assertNotIn("_NET_WM_STATE_DEMANDS_ATTENTION", s.wm_state(clock.window))
                self.assertEqual(task_buttons(s), buttons)

                # Round by its alpha where a compositor draws the window's
                # whole image, by its shape alone elsewhere: over the editor,
                # the cut-away corner shows the editor.
                x, y, w, h = clock.geometry()
                if wm in COMPOSITED:
                    self.assertEqual(clock.window.get_geometry().depth, 32)
                    own = own_pixels(clock.window, w, h)
                    self.assertEqual((own(1, 1)[3], own(70, 70)[3]), (0, 255))
                else:
                    self.assertEqual(clock.window.get_geometry().depth, 24, "an alpha channel nobody blends by")
                # (The window manager may take the place for its frame's.)
                editor.configure(x=x - 60, y=y - 60, width=300, height=300, stack_mode=X.Below)
                s.d.sync()
                corner = (lambda: s.composited(x, y, 3, 3)[1][1]) if wm == "kwin_wayland" \
                    else (lambda: s.pixels(x, y, 3, 3)[1][1])
                self.assertTrue(wait_for(lambda: corner() == WHITE, 3), corner())

                # On every workspace.
                self.assertEqual(list(s.property(clock.window, "_NET_WM_DESKTOP")), [EVERY_WORKSPACE])
                ask(s, s.root, "_NET_CURRENT_DESKTOP", 1)
                self.assertTrue(wait_for(lambda: list(s.root_property("_NET_CURRENT_DESKTOP")) == [1], 3))
                self.assertTrue(wait_for(lambda: viewable(clock.window), 2), "gone on the second workspace")
                if wm == "kwin_wayland":
                    continue   # the About dialog is opened from the menu, by a click

                # The About dialog stays on the workspace where it opened.
                about = open_about(s, clock)
                self.assertTrue(wait_for(lambda: list(s.property(about, "_NET_WM_DESKTOP") or []) == [1], 3),
                                s.property(about, "_NET_WM_DESKTOP"))
                if wm == "kwin-composited":
                    continue   # KWin switches no workspace while the dialog is open (as it always did)
                ask(s, s.root, "_NET_CURRENT_DESKTOP", 0)
                self.assertTrue(wait_for(lambda: not viewable(about) and viewable(clock.window), 3))

    def test_the_double_click_on_the_icon_brings_the_clock_back_from_wherever_it_was_put(self):
        for wm in WINDOW_MANAGERS:
            # IceWM's own tray, and Xfce's panel, take the icon; trayer elsewhere.
            with self.subTest(wm), session(wm, tray=wm in ("openbox", "kwin")) as s:
                ask(s, s.root, "_NET_NUMBER_OF_DESKTOPS", 2)
                clock = s.start_clock()
                double_click = self._double_click(s, clock)
                editor = s.focusable_window("editor", 300, 300, 200, 150)

                def elsewhere():
                    # Put on the first workspace alone, from the window
                    # manager's menu, while the user works on the second.
                    ask(s, clock.window, "_NET_WM_DESKTOP", 0, 2)
                    wait_for(lambda: list(s.property(clock.window, "_NET_WM_DESKTOP")) == [0], 2)
                    ask(s, s.root, "_NET_CURRENT_DESKTOP", 1)

                hidden = {
                    "minimised": lambda: ask(s, clock.window, "WM_CHANGE_STATE", 3),
                    "show the desktop": lambda: ask(s, s.root, "_NET_SHOWING_DESKTOP", 1),
                    "on another workspace": elsewhere,
                }
                for case, hide in hidden.items():
                    with self.subTest(case, wm=wm):
                        # The user back in the editor, on the first
                        # workspace, as from the taskbar.
                        ask(s, s.root, "_NET_SHOWING_DESKTOP", 0)
                        ask(s, s.root, "_NET_CURRENT_DESKTOP", 0)
                        ask(s, editor, "_NET_ACTIVE_WINDOW", 2)
                        self.assertTrue(wait_for(lambda: s.active_window() == editor.id and viewable(editor), 3))
                        hide()
                        if not wait_for(lambda: not viewable(clock.window), 3):
                            print("%s, %s: the clock stays on the screen" % (wm, case))
                        double_click()
                        self.assertTrue(wait_for(lambda: viewable(clock.window) and s.active_window() == clock.window.id, 3),
                                        (viewable(clock.window), s.active_window(), s.wm_state(clock.window)))
                        # Where the user is: on every workspace again.
                        self.assertTrue(wait_for(lambda: list(s.property(clock.window, "_NET_WM_DESKTOP")) == [EVERY_WORKSPACE], 2))


    def _double_click(self, s, clock):
        """A double click on the icon: docked over XEmbed, clicked; shown by
        Xfce's panel as a StatusNotifierItem, the panel's activation of the
        item, which stands for it."""
        if s.want_xfce:
            items = wait_for(s.sni_items, 5)
            self.assertTrue(items, "the icon is not in the panel")
            return lambda: s.sni_call(items[0], "Activate", 0, 0)
        icon = wait_for(lambda: next((w for w in s.windows() if s.pid_of(w) == clock.pid and viewable(w)
                                      and s.title(w) != "Form1"), None), 5)
        self.assertIsNotNone(icon, "the icon did not dock")
        x, y, w, h = s.geometry(icon)
        return lambda: s.click(x + w // 2, y + h // 2, repeat=2)


class Alpha(unittest.TestCase):
    def test_where_a_compositor_draws_it_the_alpha_is_the_outline_device_pixel_for_device_pixel(self):
        for f in (1, 1.25, 2):
            with self.subTest(factor=f), KWinWaylandSession(extra_env={"QT_SCALE_FACTOR": str(f)}) as s:
                clock = s.start_clock()
                self.assertTrue(wait_for(lambda: len(s.shape(clock.window)) > 1), "not cut to the dial")
                x, y, w, h = clock.geometry()
                rows = s.shape_rows(clock.window)
                inside = {(i, j) for j, runs in rows.items() for (a, b) in runs for i in range(a, b)}

                def wrong():
                    own = own_pixels(clock.window, w, h)
                    return [(i, j) for j in range(h) for i in range(w)
                            if own(i, j)[3] != (255 if (i, j) in inside else 0)]
                # Once the first paint has landed.
                wait_for(lambda: not wrong(), 5, step=0.2)
                self.assertEqual(wrong()[:10], [], "%d pixels whose alpha is not the outline's" % len(wrong()))


class OneClock(unittest.TestCase):
    def test_a_second_start_brings_the_first_back_and_two_at_once_leave_one(self):
        for wm in ("openbox", "kwin_wayland"):
            with self.subTest(wm), session(wm) as s:
                clock = s.start_clock()
                # Up on the screen first (KWin on Wayland drops a request
                # about a window it has only just mapped).
                self.assertTrue(wait_for(lambda: ABOVE in s.wm_state(clock.window), 3), s.wm_state(clock.window))
                ask(s, clock.window, "WM_CHANGE_STATE", 3)
                self.assertTrue(wait_for(lambda: not viewable(clock.window), 3))
                # Started again, from a menu or a shell: the first comes back
                # and forward, as from its icon, and the second just ends.
                started = time.monotonic()
                again = subprocess.run([harness.MIRVALE], env=s.env, capture_output=True, text=True, timeout=20)
                print("%s: the second start ended after %.3f s" % (wm, time.monotonic() - started))
                self.assertEqual((again.returncode, again.stdout, again.stderr), (0, "", ""))
                self.assertTrue(wait_for(lambda: viewable(clock.window) and s.active_window() == clock.window.id, 3))
                self.assertEqual(clocks(s), [clock.window])
                self.assertTrue(clock.running())
                clock.kill()

                # Of several started at the same instant, exactly one stays:
                # under XWayland too, where a server grab did not keep them
                # apart (2 or 3 were left in half the rounds).
                for _ in range(ROUNDS[wm]):
                    self.assertTrue(wait_for(lambda: not clocks(s), 3))
                    both = [subprocess.Popen([harness.MIRVALE], env=s.env, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL) for _ in range(3)]
                    try:
                        self.assertTrue(wait_for(lambda: sum(p.poll() is None for p in both) == 1, 10),
                                        [p.poll() for p in both])
                        self.assertEqual([p.poll() for p in both if p.poll() is not None], [0, 0])
                        self.assertTrue(wait_for(lambda: len(clocks(s)) == 1, 5))
                    finally:
                        for p in both:
                            p.kill()
                            p.wait()


if __name__ == "__main__":
    unittest.main()

"""What the ticks send to the X server: the clock's window shows, pixel for
pixel, what the clock paints when the window is exposed whole, at each
scale, on a server with MIT-SHM and one without, and after ticks made
while the server was stopped."""

import os
import shutil
import signal
import tempfile
import time
import unittest

from Xlib import X

from harness import XSession, settled, wait_for

LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
# Moments of a minute turning, with the second hand over the label under
# the hub at half past, and a jump of hours.
MOMENTS = ["08:29:28", "08:29:29", "08:29:30", "08:29:59", "08:30:00", "12:00:00"]


class StandingClock:
    """A wall clock that stands at the time written last: libfaketime reads
    the file again at every call, and leaves the monotonic clock alone, so
    the program's timers run as ever and each new time shows at the next."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="faketime-")
        self.file = os.path.join(self.dir, "timestamp")

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def env(self):
        return {"LD_PRELOAD": LIBFAKETIME, "FAKETIME_TIMESTAMP_FILE": self.file, "FAKETIME_NO_CACHE": "1",
                "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}

    def stand_at(self, hms):
        with open(self.file + ".new", "w") as f:
            f.write("2026-12-22 %s\n" % hms)
        os.rename(self.file + ".new", self.file)


class Ticks(unittest.TestCase):
    def setUp(self):
        self.time = StandingClock()
        self.addCleanup(self.time.close)
        self.time.stand_at(MOMENTS[0])

    def grab(self, s, clock):
        x, y, w, h = clock.geometry()
        return s.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    def cover_and_uncover(self, s, clock):
        """A window over the whole clock, gone again: the clock's window is
        exposed whole. Returns once its pixels no longer show the cover."""
        x, y, w, h = clock.geometry()
        screen = s.d.screen()
        cover = s.root.create_window(x - 5, y - 5, w + 10, h + 10, 0, screen.root_depth, X.InputOutput,
                                     X.CopyFromParent, background_pixel=0x00FF00, override_redirect=1)
        cover.map()
        s.d.sync()
        centre = ((h // 2) * w + w // 2) * 4
        covered = wait_for(lambda: self.grab(s, clock)[centre:centre + 3] == b"\x00\xff\x00", 3, 0.02)
        self.assertTrue(covered, "the cover does not show")
        cover.destroy()
        s.d.sync()

    def assert_an_exposure_paints_what_is_shown(self, s, clock):
        shown = self.grab(s, clock)
        self.cover_and_uncover(s, clock)
        repainted = wait_for(lambda: self.grab(s, clock) == shown, 3, 0.02)
        if not repainted:
            self.fail(self._difference(shown, self.grab(s, clock), clock.geometry()[2]))

    def test_the_window_shows_what_an_exposed_window_is_painted_with(self):
        # A server without MIT-SHM (one on another machine, say) shows the
        # ticks as one with it does.
        for factor, server_args in (("1", ()), ("1.5", ()), ("2", ()), ("2", ("-extension", "MIT-SHM"))):
            with self.subTest(scale=factor, server=server_args), \
                    XSession(wm=True, extra_env={"QT_SCALE_FACTOR": factor}, server_args=server_args) as s:
                clock = s.start_clock(env=self.time.env())
                assert wait_for(lambda: len(s.shape(clock.window)) > 1), "the window was not cut to the dial"
                for hms in MOMENTS[1:]:
                    with self.subTest(at=hms):
                        before = self.grab(s, clock)
                        self.time.stand_at(hms)
                        ticked = wait_for(lambda: self.grab(s, clock) != before, 3, 0.02)
                        self.assertTrue(ticked, "the tick did not show")
                        self.assert_an_exposure_paints_what_is_shown(s, clock)

    def test_ticks_made_while_the_server_is_stopped_show_in_their_order_once_it_goes_on(self):
        # Stopped, the server reads nothing: the ticks made meanwhile wait
        # for it, and must show in their order, none painted over by the
        # next before the server has read it.
        for factor in ("1", "2"):
            with self.subTest(scale=factor), XSession(wm=True, extra_env={"QT_SCALE_FACTOR": factor}) as s:
                clock = s.start_clock(env=self.time.env())
                assert wait_for(lambda: len(s.shape(clock.window)) > 1), "the window was not cut to the dial"
                before = self.grab(s, clock)
                self.time.stand_at(MOMENTS[1])
                self.assertTrue(wait_for(lambda: self.grab(s, clock) != before, 3, 0.02), "the tick did not show")
                server = s.procs["xvfb"]
                server.send_signal(signal.SIGSTOP)
                try:
                    for hms in MOMENTS[2:5]:   # each a tick or two while the server is stopped
                        self.time.stand_at(hms)
                        time.sleep(1.2)
                finally:
                    server.send_signal(signal.SIGCONT)
                last = settled(lambda: self.grab(s, clock), 5, 0.3)
                self.assertIsNotNone(last, "the window never settles")
                self.assert_an_exposure_paints_what_is_shown(s, clock)

    @staticmethod
    def _difference(ticked, exposed, width):
        where = [(i // 4 % width, i // 4 // width) for i in range(0, len(ticked), 4)
                 if ticked[i:i + 4] != exposed[i:i + 4]]
        return "%d pixels differ after the exposure, the first at %s" % (len(where), where[:8])


if __name__ == "__main__":
    unittest.main()

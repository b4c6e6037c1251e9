"""The clock stopped (SIGSTOP) and let go on (SIGCONT): the first tick
after it catches up, and the face shows the right time within a second.
The stop lasts 10 s here; MIRVALE_STOP_SECONDS makes it longer."""

import datetime
import os
import signal
import time
import unittest

from dial import wait_shown
from fakeclock import FakeTime, local
from harness import XSession

STOP = float(os.environ.get("MIRVALE_STOP_SECONDS", "10"))


class StoppedAndContinued(unittest.TestCase):
    def test_after_sigcont_the_face_shows_the_right_time_within_a_second(self):
        with FakeTime() as fake, XSession(wm=True) as s:
            fake.set(datetime.datetime(2026, 6, 10, 8, 20, 0))   # hands that can be read off the face
            clock = s.start_clock(env=fake.env())
            now = lambda: local(fake.now())
            self.assertIsNotNone(wait_shown(s, clock.window, now, 8, 20, 3), "the clock does not show the time")
            clock.signal(signal.SIGSTOP)
            time.sleep(STOP)
            clock.signal(signal.SIGCONT)
            at = now()
            took = wait_shown(s, clock.window, now, at.hour, at.minute, 3)
            self.assertIsNotNone(took, "the time is not shown")
            print("stopped %g s: the right time shown %.3f s after SIGCONT" % (STOP, took))
            self.assertLessEqual(took, 1.0)
            self.assertTrue(clock.running())


if __name__ == "__main__":
    unittest.main()

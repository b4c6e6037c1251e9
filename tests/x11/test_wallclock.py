"""The wall clock jumping under the running clock (libfaketime, with the
monotonic clock left alone, so the program's timers run as ever): a day
forward, an hour back, and the changes of daylight saving time in
Europe/Berlin. The next tick shows the new time, read off the screen."""

import datetime
import time
import unittest

from dial import Face, shows, wait_shown
from fakeclock import BERLIN, FakeTime, local
from harness import XSession, wait_for

NEXT_TICK = 1.1        # seconds from a jump to a face that shows it


class WallClockJumps(unittest.TestCase):
    def setUp(self):
        self.fake = FakeTime()
        self.addCleanup(self.fake.close)
        self.session = XSession(wm=True)
        self.session.start()
        self.addCleanup(self.session.stop)
        self.clock = self.session.start_clock(env=self.fake.env())

    def face(self):
        return Face(self.session, self.clock.window)

    def wait_shows(self, h, m, timeout):
        return wait_shown(self.session, self.clock.window, lambda: local(self.fake.now()), h, m, timeout)

    def just_after_a_tick(self):
        """Waits for the second hand to move: the longest wait for the next
        tick starts there."""
        first = self.face().data
        assert wait_for(lambda: self.face().data != first, 2, 0.01), "the clock does not tick"

    def test_jumps_of_the_wall_clock_show_at_the_next_tick(self):
        # (name, start, jump in seconds, time shown after it); the hands
        # stay clear of the labels so the hour hand can be read.
        cases = [
            ("a day forward", datetime.datetime(2026, 6, 10, 9, 5, 20), 86400 + 5 * 3600 + 48 * 60 + 0.5, (14, 53)),
            ("an hour back", datetime.datetime(2026, 6, 10, 3, 40, 10), -3600.25, (2, 40)),
        ]
        for name, start, seconds, (h, m) in cases:
            with self.subTest(name):
                self.fake.set(start)
                self.assertIsNotNone(self.wait_shows(start.hour, start.minute, 3), "the start is not shown")
                self.assertFalse(shows(self.face(), h, m), "the face shows the new time before the jump")
                self.just_after_a_tick()
                self.fake.jump(seconds)
                took = self.wait_shows(h, m, 3)
                self.assertIsNotNone(took, "the new time is not shown")
                print("%s: shown %.3f s after the jump" % (name, took))
                self.assertLessEqual(took, NEXT_TICK)

    def test_the_changes_of_daylight_saving_time_show_at_the_next_tick(self):
        # Spring: at 02:00 CET the clock goes to 03:00 CEST. Autumn: at
        # 03:00 CEST it goes back to 02:00 CET.
        cases = [
            ("spring", datetime.datetime(2026, 3, 29, 1, 59, 57), (1, 59), (3, 0)),
            ("autumn", datetime.datetime(2026, 10, 25, 2, 59, 57), (2, 59), (2, 0)),
        ]
        for name, start, before, after in cases:
            with self.subTest(name):
                self.fake.set(start)
                change = time.monotonic() + 3 - (self.fake.now() - start.replace(tzinfo=BERLIN).timestamp())
                self.assertIsNotNone(self.wait_shows(*before, 2), "the time before the change is not shown")
                self.assertFalse(shows(self.face(), *after))
                took = self.wait_shows(*after, 5)
                self.assertIsNotNone(took, "the time after the change is not shown")
                late = time.monotonic() - change
                print("%s: shown %.3f s after the change" % (name, late))
                self.assertLessEqual(late, NEXT_TICK)


if __name__ == "__main__":
    unittest.main()

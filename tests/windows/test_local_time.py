"""mirvale.exe shows the local time Windows (here Wine) shows, whatever TZ
says: Linux users set it to a zone name, which the C run time's own
reading of TZ takes for UTC, or to a POSIX rule, whose changes of daylight
saving time it takes for the United States'."""

import datetime
import os
import sys
import unittest

from winesession import WineSession, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import dial  # noqa: E402
from fakeclock import FakeTime  # noqa: E402


def utc(text):
    return datetime.datetime.fromisoformat(text).replace(tzinfo=datetime.timezone.utc).timestamp()


class LocalTime(unittest.TestCase):
    def test_the_hands_show_the_zone_of_tz_as_wine_shows_it(self):
        # Each case: TZ, and the moment (UTC) at which it is 04:40 there,
        # a time whose hands lie apart and clear of the labels. The C run
        # time would show 08:40, 05:40 (European summer time begins on the
        # last Sunday of March, not the second), 23:10 and 23:10.
        cases = [
            ("America/New_York", "2026-03-20 08:40:00"),
            ("CET-1CEST,M3.5.0,M10.5.0/3", "2026-03-20 03:40:00"),
            ("Asia/Kolkata", "2026-03-19 23:10:00"),
            ("<+0530>-5:30", "2026-03-19 23:10:00"),
        ]
        with FakeTime() as fake, WineSession(wm=False) as s:
            for tz, moment in cases:
                with self.subTest(tz=tz):
                    fake.jump(utc(moment) - fake.now())
                    clock = s.start_clock(env=dict(fake.env(), TZ=tz))
                    try:
                        self.assertTrue(wait_for(lambda: dial.shows(dial.Face(s, clock.window), 4, 40), 4),
                                        [(h, m) for h in range(12) for m in (10, 40)
                                         if dial.shows(dial.Face(s, clock.window), h, m)])
                    finally:
                        # Gone before the next case, even when this one failed:
                        # the next must read its own clock, not this one's.
                        clock.kill()
                        self.assertTrue(wait_for(lambda: s.find("Form1") is None, 10))


if __name__ == "__main__":
    unittest.main()

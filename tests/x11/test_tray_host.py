"""The tray host killed and started again, twenty times, under the running
clock: the icon comes back each time within two seconds, and the clock's
X resources and memory stay where they were after the first returns."""

import os
import statistics
import time
import unittest

import procstat
from harness import XSession, wait_for

RESTARTS = 20
BACK_WITHIN = 2.0
WARM_UP = 3             # restarts before the figures are taken
RSS_SLACK_KIB = 512     # the allocator's own rounding, not a leak


class TrayHostRestarts(unittest.TestCase):
    def test_the_icon_comes_back_each_time_and_nothing_piles_up(self):
        with XSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            self.assertTrue(wait_for(lambda: s.docked_icon(clock.pid), 3), "the icon did not dock")
            took, marks = [], []
            for i in range(RESTARTS):
                s.kill_tray()
                s.start_tray()
                started = time.monotonic()
                icon = wait_for(lambda: s.docked_icon(clock.pid), BACK_WITHIN + 1, 0.02)
                took.append(time.monotonic() - started)
                self.assertIsNotNone(icon, "restart %d: the icon did not come back" % (i + 1))
                self.assertLessEqual(took[-1], BACK_WITHIN, "restart %d" % (i + 1))
                self.assertTrue(wait_for(lambda: s.icon_drawn(icon), 2), "restart %d: the icon is blank" % (i + 1))
                if i + 1 >= WARM_UP:
                    marks.append((procstat.x_resources(s.d, clock.pid), procstat.memory(clock.pid)["rss"],
                                  procstat.open_files(clock.pid)))
            self.assertTrue(clock.running())

            print("icon back after %.2f s median, %.2f s at most, over %d restarts"
                  % (statistics.median(took), max(took), RESTARTS))
            (res0, rss0, fds0), (res1, rss1, fds1) = marks[0], marks[-1]
            total = lambda res: sum(res.values()) if res else None
            print("after restart %d: %s X resources, RSS %d KiB, %d files; after restart %d: %s, %d KiB, %d files"
                  % (WARM_UP, total(res0), rss0, fds0, RESTARTS, total(res1), rss1, fds1))
            if res0 is not None:
                self.assertEqual(res1, res0, "the clock's X resources grew")
            self.assertEqual(fds1, fds0, "open files grew")
            if not os.environ.get("MIRVALE_SANITIZED"):   # the sanitizers' quarantine holds freed memory
                self.assertLessEqual(rss1 - rss0, RSS_SLACK_KIB, "memory grew")


if __name__ == "__main__":
    unittest.main()

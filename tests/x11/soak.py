"""A soak of the real program, a few minutes long: the menu opened and
closed 200 times, the band switched 100 times, About opened and closed 50
times, the tray host restarted 10 times, in ten rounds (MIRVALE_SOAK_ROUNDS
asks for more). After the first round, the clock's memory, open files and
X resources stay where they were. Run by ctest -L soak."""

import os
import time
import unittest

import procstat
from harness import XSession, settled, viewable, wait_for

SCREEN = "1280x1024x24"   # the About dialog, at (156, 129), clear of the clock
ROUNDS = int(os.environ.get("MIRVALE_SOAK_ROUNDS", "10"))   # more, to look for slower growth
MENUS, BANDS, ABOUTS, TRAYS = 20, 10, 5, 1   # a round's share
RSS_SLACK_KIB = 512       # the allocator's rounding and Qt's caches filling up, not a leak


class Soak(unittest.TestCase):
    def setUp(self):
        self.s = XSession(wm=True, tray=True, size=SCREEN)
        self.s.start()
        self.addCleanup(self.s.stop)
        self.clock = self.s.start_clock()
        self.assertTrue(wait_for(lambda: self.s.docked_icon(self.clock.pid), 3), "the icon did not dock")

    def menu(self):
        cx, cy = self.clock.centre()
        menus, before = self.s.right_click_menu(cx, cy + 30, 3)
        self.assertTrue(menus, "no menu opened")
        return before

    def menu_closed(self, before):
        self.assertTrue(self.s.menu_closed(before, 3), "the menu stays open")

    def dialogs(self):
        return [w for w in self.s.windows()
                if self.s.title(w) == "About MyApp" and self.s.pid_of(w) == self.clock.pid and viewable(w)]

    def open_and_dismiss_the_menu(self):
        before = self.menu()
        self.s.key("Escape")
        self.menu_closed(before)

    def switch_the_band(self):
        above = "_NET_WM_STATE_ABOVE" in self.s.wm_state(self.clock.window)
        before = self.menu()
        self.s.key("o", "a")
        self.menu_closed(before)
        self.assertTrue(wait_for(lambda: ("_NET_WM_STATE_ABOVE" in self.s.wm_state(self.clock.window)) != above, 3),
                        "the band did not switch")

    def open_and_close_about(self):
        before = self.menu()
        self.s.key("a")
        self.menu_closed(before)
        self.assertTrue(wait_for(self.dialogs, 5), "the About dialog did not open")
        self.s.key("Escape")
        self.assertTrue(wait_for(lambda: not self.dialogs(), 5), "the About dialog did not close")

    def restart_the_tray_host(self):
        self.s.kill_tray()
        self.s.start_tray()
        self.assertTrue(wait_for(lambda: self.s.docked_icon(self.clock.pid), 2), "the icon did not come back")

    def marks(self):
        # Once the icon shows its picture and the last repaints and
        # clean-ups are over: the clock's X resources stop changing.
        icon = self.s.docked_icon(self.clock.pid)
        self.assertTrue(icon and wait_for(lambda: self.s.icon_drawn(icon), 3), "the icon is blank")
        res = procstat.x_resources(self.s.d, self.clock.pid)
        if res is not None:
            res = settled(lambda: procstat.x_resources(self.s.d, self.clock.pid), 5, 0.3)
            self.assertIsNotNone(res, "the clock's X resources never settle")
        memory = procstat.memory(self.clock.pid)
        return {"rss": memory["rss"], "dirty": memory["dirty"], "files": procstat.open_files(self.clock.pid),
                "x": res, "x total": sum(res.values()) if res else None}

    def test_a_few_minutes_of_use_leave_memory_files_and_x_resources_flat(self):
        started = time.monotonic()
        seen = []
        for r in range(ROUNDS):
            for _ in range(MENUS):
                self.open_and_dismiss_the_menu()
            for _ in range(BANDS):
                self.switch_the_band()
            for _ in range(ABOUTS):
                self.open_and_close_about()
            for _ in range(TRAYS):
                self.restart_the_tray_host()
            self.assertTrue(self.clock.running())
            seen.append(self.marks())
            print("round %d, %.0f s: RSS %d KiB, private dirty %d KiB, %d files, %s X resources"
                  % (r + 1, time.monotonic() - started, seen[-1]["rss"], seen[-1]["dirty"], seen[-1]["files"],
                     seen[-1]["x total"]))
        first, last = seen[0], seen[-1]
        self.assertEqual(last["files"], first["files"], "open files grew")
        if first["x"] is not None:
            self.assertEqual(last["x"], first["x"], "the clock's X resources grew")
        self.assertLessEqual(last["rss"] - first["rss"], RSS_SLACK_KIB, "memory grew")


if __name__ == "__main__":
    unittest.main()

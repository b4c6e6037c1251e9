"""The clock under Xfce: xfwm4 and the real xfce4-panel, whose notification
area shows the clock's StatusNotifierItem and, on a right click on the bell,
the menu the item exports; the clock pops up no menu of its own there."""

import importlib.util
import os
import shutil
import subprocess
import threading
import time
import unittest

from harness import XSession, wait_for

HAVE_XFCE = bool(shutil.which("xfce4-panel") and shutil.which("xfwm4") and shutil.which("dbus-daemon")
                 and importlib.util.find_spec("dbus"))


def bell(s, panel_pid):
    """The middle of the bell in the panel: the pixels at the right end of
    the panel that stand out from its background."""
    for w in s.windows():
        try:
            if s.pid_of(w) != panel_pid or w.get_attributes().map_state != 2:
                continue
            x, y, width, height = s.geometry(w)
        except Exception:
            continue
        if y != 0 or width < 400 or height > 40:
            continue
        left = x + width - 60
        rows = s.pixels(left, y, 60, height)
        background = rows[0][0]
        marked = [(i, j) for j, row in enumerate(rows) for i, p in enumerate(row)
                  if sum(abs(a - b) for a, b in zip(p, background)) > 120]
        if len(marked) <= 20:
            continue
        # An icon, not a line the panel draws as it lays itself out.
        xs, ys = [i for i, _ in marked], [j for _, j in marked]
        if max(xs) - min(xs) < 8 or max(ys) - min(ys) < 8:
            continue
        return (left + sum(xs) // len(xs), y + sum(ys) // len(ys))
    return None


def settled_bell(s, panel_pid):
    """The bell once it stays where it is: the panel may still be placing
    its plugins when the icon is first drawn."""
    seen = bell(s, panel_pid)
    time.sleep(0.2)
    now = bell(s, panel_pid)
    return now if now is not None and now == seen else None


class LayoutWatch:
    """Tells once a menu's layout has been asked for on the session bus and
    answered: the panel builds the menu it shows from that answer, and until
    it has it a right click on the bell opens the panel's own menu."""

    def __init__(self, s):
        self.answered = threading.Event()
        self.proc = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='method_call',interface='com.canonical.dbusmenu',member='GetLayout'", "type='method_return'"],
            env=s.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        asked = set()   # (asker, serial) of each GetLayout
        for line in self.proc.stdout:
            fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
            if line.startswith("method call") and "member=GetLayout" in line:
                asked.add((fields.get("sender"), fields.get("serial")))
            elif line.startswith("method return"):
                if (fields.get("destination"), fields.get("reply_serial")) in asked:
                    self.answered.set()

    def close(self):
        self.proc.kill()
        self.proc.wait()


def about_dialogs(s, clock):
    return [w for w in s.windows() if s.title(w) == "About MyApp" and s.pid_of(w) == clock.pid]


@unittest.skipUnless(HAVE_XFCE, "needs xfce4-panel, xfwm4, dbus-daemon and python3-dbus")
class XfcePanel(unittest.TestCase):
    def test_a_right_click_on_the_bell_shows_the_clock_menu_and_its_items_work_there(self):
        started = time.monotonic()
        with XSession(xfce=True) as s:
            panel = s.procs["panel"].pid
            print("xfwm4 and xfce4-panel ready after %.2f s" % (time.monotonic() - started))
            layout = LayoutWatch(s)
            self.addCleanup(layout.close)
            clock = s.start_clock()
            self.assertTrue(wait_for(lambda: len(s.sni_items()) == 1, 5), "the panel has not the clock's item")
            where = wait_for(lambda: settled_bell(s, panel), 5)
            self.assertIsNotNone(where, "the bell is not in the panel")
            self.assertTrue(layout.answered.wait(10), "the panel never had the clock's menu")
            time.sleep(0.3)   # the panel's menu is built from the answer

            def right_click_bell():
                menus, before = s.right_click_menu(*where, 3)
                self.assertTrue(menus, "no menu opened")
                self.assertEqual([m for m in menus if s.pid_of(m) == clock.pid], [], "the clock opened its own")
                s.screenshot(os.path.join(s.logdir, "panel-menu-%d.png" % time.monotonic_ns()))
                return before

            # The panel's own menu has no About: its access key opens the
            # clock's dialog only from the clock's menu.
            before = right_click_bell()
            s.key("a")
            self.assertTrue(wait_for(lambda: about_dialogs(s, clock), 5), "About did not open from the panel")
            self.assertTrue(s.menu_closed(before, 2), "the menu stayed open")

            right_click_bell()
            s.key("x")
            self.assertEqual(clock.wait(5), 0)
            self.assertTrue(wait_for(lambda: not s.sni_items(), 3), "the item outlived the clock")
            self.assertIsNone(s.procs["panel"].poll(), "the panel still runs")
            print("the whole test took %.2f s" % (time.monotonic() - started))


if __name__ == "__main__":
    unittest.main()

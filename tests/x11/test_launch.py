"""How the program is started: --version, arguments it ignores, Qt's own
platform arguments, and a Wayland session with XWayland."""

import os
import subprocess
import unittest

import harness
from harness import Clock, XSession, wait_for


def without(env, *names):
    env = dict(env)
    for name in names:
        env.pop(name, None)
    return env


class Launch(unittest.TestCase):
    def test_version_is_printed_without_a_display(self):
        env = without(os.environ, "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")
        result = subprocess.run([harness.MIRVALE, "--version"], env=env, capture_output=True, text=True, timeout=10)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "Mirvale 1.0.0\n", ""))

    def test_other_arguments_are_ignored_and_qt_platform_arguments_still_work(self):
        with XSession(wm=True) as s:
            # No DISPLAY: only -display tells it where to go.
            env = without(s.env, "DISPLAY", "QT_QPA_PLATFORM")
            clock = Clock(s, [harness.MIRVALE, "-platform", "xcb", "-display", s.name,
                              "--no-such-option", "some-file.txt", "-x"], env)
            s.clocks.append(clock)
            self.assertTrue(clock.wait_window(), s.read_log("clock"))
            self.assertEqual(clock.geometry()[2:], (139, 141))
            self.assertTrue(clock.running())

    def test_under_wayland_it_runs_through_xwayland_unless_told_otherwise(self):
        wayland = {"WAYLAND_DISPLAY": "wayland-mirvale-test", "XDG_SESSION_TYPE": "wayland"}
        with XSession(wm=True) as s:
            env = dict(without(s.env, "QT_QPA_PLATFORM"), **wayland)
            clock = Clock(s, [harness.MIRVALE], env)
            s.clocks.append(clock)
            self.assertTrue(clock.wait_window(), s.read_log("clock"))
            # Qt never looked for a Wayland compositor.
            self.assertNotIn("wayland", s.read_log("clock").lower())
            clock.kill()
        with XSession(wm=True) as s:
            # A platform the user asks for is the one Qt tries; here there is
            # no compositor, so the program cannot start.
            env = dict(s.env, QT_QPA_PLATFORM="wayland", **wayland)
            clock = Clock(s, [harness.MIRVALE], env)
            s.clocks.append(clock)
            self.assertNotEqual(clock.wait(10), 0)
            self.assertIn("wayland", s.read_log("clock").lower())
            self.assertIsNone(s.find("Form1"))


if __name__ == "__main__":
    unittest.main()

"""How the program is started: --version and --help, arguments it ignores,
Qt's own platform arguments, a Wayland session with XWayland, a session
without a bus, and every start that cannot work, which says why in one
line."""

import os
import pwd
import random
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import Clock, XSession, wait_for
from test_desktops import ticked


def without(env, *names):
    env = dict(env)
    for name in names:
        env.pop(name, None)
    return env


def run(args, env, stdout=subprocess.PIPE):
    return subprocess.run([harness.MIRVALE, *args], env=env, stdout=stdout, stderr=subprocess.PIPE, text=True,
                          timeout=20)


def free_display():
    """A display name no X server listens on."""
    while True:
        number = random.randrange(30000, 60000)
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number


class ServerWithCookie:
    """A bare Xvfb that lets in only clients with its cookie."""

    def __enter__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="mirvale-auth-")
        self.name = free_display()
        cookie = os.path.join(self.dir.name, "cookie")
        subprocess.run(["xauth", "-q", "-f", cookie, "add", self.name, ".", os.urandom(16).hex()], check=True,
                       stderr=subprocess.DEVNULL)
        self.proc = subprocess.Popen(["Xvfb", self.name, "-auth", cookie, "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = "/tmp/.X11-unix/X" + self.name[1:]
        assert wait_for(lambda: os.path.exists(socket), 10), "Xvfb did not start"
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait()
        self.dir.cleanup()


class Launch(unittest.TestCase):
    def test_version_is_printed_without_a_display(self):
        env = without(os.environ, "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")
        result = run(["--version"], env)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "Mirvale 1.0.0\n", ""))

    def test_help_and_version_answer_without_a_display_and_a_failed_write_is_an_error(self):
        env = without(os.environ, "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")
        for option in ("--help", "-h"):
            with self.subTest(option):
                result = run(["--no-such-option", option], env)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith("Usage: mirvale "), result.stdout)
                self.assertIn("--version", result.stdout)
                self.assertIn("Qt's own options", result.stdout)
        for option in ("--version", "--help"):
            with self.subTest(option, stdout="/dev/full"), open("/dev/full", "w") as full:
                result = run([option], env, stdout=full)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, "mirvale: write error: No space left on device\n")

    def test_a_start_that_cannot_work_says_why_in_one_line_and_ends_with_status_one(self):
        # Each case: what it is, how to start the program there, and the
        # words its one line must hold. Status 1, not an abort: no core.
        bare = without(os.environ, "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM",
                       "XAUTHORITY")
        nowhere = free_display()
        cases = [
            ("no display set", lambda: run([], bare), ["DISPLAY is not set"]),
            ("no server at the display", lambda: run([], dict(bare, DISPLAY=nowhere)), [nowhere, "no X server"]),
            ("not a display name", lambda: run([], dict(bare, DISPLAY="no:such:name")), ["no:such:name", "not"]),
            ("a Wayland session without XWayland",
             lambda: run([], dict(bare, WAYLAND_DISPLAY="wayland-mirvale-test", XDG_SESSION_TYPE="wayland")),
             ["DISPLAY is not set", "XWayland"]),
            ("a platform that is not there", lambda: run(["-platform", "no-such-platform"], dict(bare, DISPLAY=nowhere)),
             ['"no-such-platform"']),
            ("Wayland asked for, with no compositor",
             lambda: run([], dict(bare, QT_QPA_PLATFORM="wayland", WAYLAND_DISPLAY="wayland-mirvale-test")),
             ['"wayland"']),
        ]
        for name, start, words in cases:
            with self.subTest(name):
                self.assert_one_line_and_status_one(start(), words)
        with self.subTest("the X server refuses"), ServerWithCookie() as server:
            missing = os.path.join(server.dir.name, "no-cookie")
            result = run([], dict(bare, DISPLAY=server.name, XAUTHORITY=missing))
            self.assert_one_line_and_status_one(result, [server.name, "refused"])
        with self.subTest("an 8-bit screen"), XSession(wm=False, size="800x600x8") as s:
            result = run([], s.env)
            self.assert_one_line_and_status_one(result, [s.name, "8-bit"])
            self.assertIsNone(s.find("Form1", mapped=False))
        # Limits set too low: with 6 files, libxcb's socket failed and the
        # line blamed the display; with 8, GLib aborted; with 100 MB to map,
        # Qt waited for ever on a thread it could not start.
        limits = [("-n 6", "ulimit -n) is 6"), ("-n 8", "ulimit -n) is 8")]
        if not os.environ.get("MIRVALE_SANITIZED"):   # AddressSanitizer maps far more than any such limit
            limits.append(("-v 100000", "ulimit -v) is 100000 kB"))
        with XSession(wm=False) as s:
            for limit, words in limits:
                with self.subTest("ulimit " + limit):
                    result = subprocess.run(["bash", "-c", 'ulimit %s && exec "$0"' % limit, harness.MIRVALE],
                                            env=s.env, capture_output=True, text=True, timeout=20)
                    self.assert_one_line_and_status_one(result, [words])
                    self.assertNotIn("X server", result.stderr)

    def assert_one_line_and_status_one(self, result, words):
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertTrue(result.stderr.startswith("mirvale: ") and result.stderr.count("\n") == 1 and
                        result.stderr.endswith("\n"), result.stderr)
        for word in words:
            self.assertIn(word, result.stderr)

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
        # With a display to go to, the clock runs on X11, whether or not
        # QT_QPA_PLATFORM names a platform: users set it for their other
        # Qt programs, and on Wayland the clock could neither stay on top
        # nor place itself.
        for platform in (None, "wayland", "offscreen"):
            with self.subTest(QT_QPA_PLATFORM=platform), XSession(wm=True) as s:
                env = dict(without(s.env, "QT_QPA_PLATFORM"), **wayland)
                if platform:
                    env["QT_QPA_PLATFORM"] = platform
                clock = Clock(s, [harness.MIRVALE], env)
                s.clocks.append(clock)
                self.assertTrue(clock.wait_window(), s.read_log("clock"))
                # Qt never looked for a Wayland compositor.
                self.assertNotIn("wayland", s.read_log("clock").lower())
                clock.kill()
        with XSession(wm=True) as s:
            # A platform given on the command line is the one Qt tries; here
            # there is no compositor, so the program cannot start.
            env = dict(s.env, QT_QPA_PLATFORM="xcb", **wayland)
            clock = Clock(s, [harness.MIRVALE, "-platform", "wayland"], env)
            s.clocks.append(clock)
            self.assertNotEqual(clock.wait(10), 0)
            self.assertIn("wayland", s.read_log("clock").lower())
            self.assertIsNone(s.find("Form1"))


def window_listed(s, title):
    """Whether the display lists a window of that title, asked by a client
    of its own that gives up after a few seconds: a display held by a
    server grab answers no one, and the test must fail rather than wait."""
    try:
        tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", s.name], capture_output=True, text=True,
                              timeout=5).stdout
    except subprocess.TimeoutExpired:
        raise AssertionError("the display stopped answering its clients")
    return '"%s"' % title in tree


def autolaunched_bus(s):
    """The owner of the selection by which dbus-launch hands out the bus it
    started for this display."""
    with open("/etc/machine-id") as f:
        machine = f.read().strip()
    return s.selection_owner("_DBUS_SESSION_BUS_SELECTION_%s_%s" % (pwd.getpwuid(os.getuid()).pw_name, machine))


class WithoutASessionBus(unittest.TestCase):
    def test_it_starts_with_no_session_bus_and_with_one_that_leads_nowhere(self):
        # With no address, libdbus starts a bus through the X server itself
        # (dbus-launch, from dbus-x11, as on most desktops); an address
        # that leads nowhere gets no bus at all. Either way the clock comes
        # up, ticks, and docks its icon, on one core too, and the display
        # answers its other clients all along.
        self.assertTrue(shutil.which("dbus-launch"), "dbus-x11 is not installed")
        cases = [("no address", None), ("an address that leads nowhere", "unix:path=/nonexistent/bus")]
        for name, address in cases:
            for prefix in ((), ("taskset", "-c", "0")):
                with self.subTest(name, cores="one" if prefix else "all"), XSession(wm=True, tray=True) as s:
                    env = {"DBUS_SESSION_BUS_ADDRESS": address} if address else {}
                    clock = s.start_clock(env=env, prefix=prefix, wait=False)
                    self.assertTrue(wait_for(lambda: window_listed(s, "Form1"), 20), clock.diagnose())
                    self.assertTrue(clock.wait_window(), clock.diagnose())
                    self.assertTrue(wait_for(clock.painted, 5))
                    self.assertTrue(ticked(s, clock, 2))
                    self.assertTrue(wait_for(lambda: s.docked_icon(clock.pid), 10), "the icon did not dock")
                    self.assertEqual(bool(autolaunched_bus(s)), address is None)
                    self.assertTrue(clock.running())


if __name__ == "__main__":
    unittest.main()

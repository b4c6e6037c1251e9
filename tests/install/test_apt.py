"""The Debian package installed on this machine with apt-get, started the way
a launcher starts it, and removed again. Needs root; exits with 77, which
ctest counts as skipped, where it cannot run."""

import fcntl
import glob
import os
import shlex
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))

from common import APP_ID, PACKAGE_DIR, VERSION_LINE, desktop_entry, env_without_display, run  # noqa: E402

SKIPPED = 77
LOCK = "/tmp/mirvale-package-test.lock"   # one package test at a time on this machine, across build trees
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
APT = ["apt-get", "-y", "-o", "DPkg::Lock::Timeout=100"]


def installed_version():
    result = run("dpkg-query", "-W", "-f", "${Status}|${Version}", "mirvale")
    status, _, version = result.stdout.partition("|")
    return version if result.returncode == 0 and status.endswith(" installed") else None


class InstalledPackage(unittest.TestCase):
    def test_installs_with_apt_starts_from_its_menu_entry_and_removes_cleanly(self):
        debs = glob.glob(os.path.join(PACKAGE_DIR, "mirvale_*.deb"))
        self.assertEqual(len(debs), 1, debs)
        try:
            result = run(*APT, "install", "--no-install-recommends", os.path.abspath(debs[0]), env=APT_ENV)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(installed_version(), VERSION_LINE.split()[1])

            entry_path = f"/usr/share/applications/{APP_ID}.desktop"
            entry = desktop_entry(entry_path)
            self.assertTrue(os.path.exists(f"/usr/share/icons/hicolor/48x48/apps/{entry['Icon']}.png"))
            argv = shlex.split(entry["Exec"])
            program = shutil.which(argv[0], path="/usr/local/bin:/usr/bin:/bin")
            self.assertEqual(program, "/usr/bin/mirvale")
            result = run(program, "--version", env=env_without_display())
            self.assertEqual((result.returncode, result.stdout), (0, VERSION_LINE))
            self._start_under_x([program, *argv[1:]])
        finally:
            result = run(*APT, "purge", "mirvale", env=APT_ENV)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIsNone(installed_version())
        self.assertFalse(os.path.exists("/usr/bin/mirvale"))
        self.assertFalse(os.path.exists(f"/usr/share/applications/{APP_ID}.desktop"))

    def _start_under_x(self, argv):
        from harness import Clock, XSession, wait_for

        with XSession(wm=True) as s:
            clock = Clock(s, argv, s.env)
            s.clocks.append(clock)
            self.assertTrue(clock.wait_window(), s.read_log("clock"))
            self.assertEqual(clock.geometry()[2:], (139, 141))
            # Cut round to the dial: the top row of the shape is the dial's.
            self.assertTrue(wait_for(lambda: s.shape(clock.window) != [(0, 0, 139, 141)]))
            top = min(s.shape(clock.window), key=lambda r: r[1])
            self.assertEqual(top[1], 5)
            clock.signal()
            self.assertEqual(clock.wait(5), 0)


def main():
    if os.geteuid() != 0:
        print("skipped: installing the package needs root")
        return SKIPPED
    if not shutil.which("apt-get"):
        print("skipped: no apt-get on this machine")
        return SKIPPED
    with open(LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if installed_version() is not None:
            print("skipped: a mirvale package is installed here already; not replacing it")
            return SKIPPED
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(InstalledPackage)
        ok = unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

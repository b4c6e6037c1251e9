"""How mirvale.exe answers and fails as Windows users start it: --version
and --help typed at a command prompt print in its console (the program is
a GUI one, with no console of its own), go where they are redirected, and
started with no console at all (from Explorer) show in a message box; a
start that cannot work ends with status 1 and says why, rather than
waiting unseen."""

import os
import shutil
import subprocess
import tempfile
import unittest

import winesession
from winesession import WineSession, wait_for
from test_launch import free_display  # noqa: E402  (tests/x11, on the path winesession gives)

EXE = winesession.EXE
STARTER = os.environ.get("MIRVALE_STARTER", "starter.exe")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Prefix:
    """A Wine prefix of the test's own, copied from the template, with no
    display unless one is given."""

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="mirvale-start-")
        self.path = os.path.join(self.dir, "prefix")
        shutil.copytree(winesession.template(), self.path, symlinks=True)
        self.env = dict(os.environ, WINEPREFIX=self.path, **winesession.WINE_ENV)
        self.env.pop("DISPLAY", None)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def run(self, *argv, env=None, console=False):
        """A Wine command; with console, in a console of its own on a
        terminal, as a command prompt's, whose output comes back as stdout."""
        command = ["wine", *argv]
        if console:
            command = ["script", "-qec", " ".join(_quoted(a) for a in command), "/dev/null"]
        return subprocess.run(command, env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)


def _quoted(arg):
    return "'" + arg.replace("'", "'\\''") + "'"


def console_text(output):
    """What a terminal showed: the console's cursor switching dropped, each
    line's ends as one."""
    for code in ("\x1b[?25l", "\x1b[?25h"):
        output = output.replace(code, "")
    return output.replace("\r", "")


class Answers(unittest.TestCase):
    def test_version_and_help_print_in_the_console_they_were_typed_in_and_where_they_are_redirected(self):
        with Prefix() as p:
            # Typed at a command prompt: the program is given no standard
            # handles, only its parent's console.
            for option, expected in (("--version", "Mirvale 1.0.0\n"), ("--help", "Usage: mirvale [--version | --help]\n")):
                with self.subTest(option, started="from a console"):
                    result = p.run(STARTER, windows_path(EXE), option, console=True)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertTrue(console_text(result.stdout).startswith(expected), repr(result.stdout))
            with self.subTest("--version", started="redirected to a pipe"):
                result = p.run(EXE, "--version")
                self.assertEqual((result.returncode, result.stdout.replace("\r", ""), result.stderr),
                                 (0, "Mirvale 1.0.0\n", ""))

    def test_started_with_no_console_version_shows_in_a_message_box(self):
        with WineSession(wm=True) as s:
            proc = subprocess.Popen(["wine", STARTER, "--no-console", windows_path(EXE), "--version"], env=s.env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                box = wait_for(lambda: s.find("Velkor Clock"), 15)
                self.assertIsNotNone(box, "no message box")
                self.assertIsNone(proc.poll(), "ended before the box was closed")
                s.key("Return")
                self.assertEqual(proc.wait(15), 0)
            finally:
                if proc.poll() is None:
                    proc.kill()
                proc.communicate()


class StartFailures(unittest.TestCase):
    def test_a_start_that_cannot_make_its_window_ends_with_status_one_and_says_why(self):
        # Wine makes no window without an X server: there is nowhere to show
        # the clock, nor a box, but the line reaches the console, and the
        # program ends either way.
        nowhere = free_display()
        cases = [
            ("DISPLAY not set", [EXE], {}, True),
            ("no X server at the display", [EXE], {"DISPLAY": nowhere}, True),
            ("no X server, and no console to tell", [STARTER, "--no-console", windows_path(EXE)],
             {"DISPLAY": nowhere}, False),
        ]
        with Prefix() as p:
            for name, argv, env, told in cases:
                with self.subTest(name):
                    result = p.run(*argv, env=env)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stdout, "")
                    if told:
                        line = result.stderr.replace("\r", "")
                        self.assertTrue(line.startswith("mirvale: cannot make a window") and line.count("\n") == 1
                                        and line.endswith("\n"), repr(result.stderr))
                        self.assertIn("DISPLAY", line)


if __name__ == "__main__":
    unittest.main()

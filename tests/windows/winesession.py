"""The X session of tests/x11/harness.py with Wine in it: a Wine prefix of
the session's own (one wineserver and one desktop a display, or tray icons
go to the wrong display), copied from a template made once, and mirvale.exe
started in it."""

import fcntl
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "x11"))

import harness  # noqa: E402
from harness import XSession, wait_for  # noqa: E402

EXE = os.environ.get("MIRVALE_EXE", "mirvale.exe")
TEMPLATE = os.environ.get("MIRVALE_WINE_TEMPLATE", os.path.join(HERE, "wine-template"))
WINE_ENV = {"WINEARCH": "win64", "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"}


def template(dpi=None):
    """A Wine prefix made once for all sessions, at a density of its own
    when asked for one."""
    path = TEMPLATE if dpi is None else "%s-%d" % (TEMPLATE, dpi)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(path, "system.reg")):
            env = dict(os.environ, WINEPREFIX=path, **WINE_ENV)
            env.pop("DISPLAY", None)
            subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if dpi is not None:
                subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                                "REG_DWORD", "/d", str(dpi), "/f"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=env)
    return path


class WineSession(XSession):
    def __init__(self, dpi=None, **kwargs):
        super().__init__(**kwargs)
        self.dpi = dpi

    def start(self):
        self.prefix = os.path.join(self.logdir, "prefix")
        shutil.copytree(template(self.dpi), self.prefix, symlinks=True)
        self.extra_env = dict(self.extra_env, WINEPREFIX=self.prefix, **WINE_ENV)
        super().start()

    def stop(self):
        # The session's wineserver goes with it, and every program it ran.
        if getattr(self, "prefix", None):
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.prefix),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        super().stop()

    def start_clock(self, *args, env=None, wait=True):
        harness.MIRVALE = EXE
        return super().start_clock(*args, env=env, wait=wait, prefix=["wine"])

    def wine(self, *args):
        """A Wine command in the session's prefix, such as reg query."""
        return subprocess.run(["wine", *args], env=self.env, capture_output=True, text=True, timeout=60)

    def docked_icon_of_wine(self):
        """The icon Wine's shell (explorer.exe) has docked into the tray
        host, or None."""
        return self.docked_window(lambda w: any("explorer" in c.lower() for c in w.get_wm_class() or ()))


def menu_item(s, menu, index, count):
    """The middle of item index of a menu of count items of one height."""
    x, y, w, h = s.geometry(menu)
    return x + w // 2, y + 3 + (h - 6) * (2 * index + 1) // (2 * count)

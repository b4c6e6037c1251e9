"""Orca, the screen reader Linux desktops ship, in a test session: the
accessibility bus as a desktop has it (at-spi2-core's launcher on the
session bus, with the screen reader turned off until a test turns it on),
speech-dispatcher with its dummy module, and Orca itself, whose debug log
says what it would speak (SPEECH OUTPUT) and show in braille (BRAILLE
LINE). Everything of it runs in the session's own home, bus and display:
no Orca, speech server or setting of the user's is touched."""

import os
import re
import signal
import subprocess
import sys
import time

from Xlib import X, display as xdisplay

from harness import end, wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
STARTED = "ORCA: Starting registry"   # Orca's log, as its event loop starts
HERE = os.path.dirname(os.path.abspath(__file__))


class ScreenReader:
    def __init__(self, session):
        self.s = session
        self.orca = None
        self.log = None
        self.starts = 0
        self.read = 0   # how much of Orca's log the tests have gone past

    # -- the accessibility bus and its status ------------------------------
    def __enter__(self):
        s = self.s
        if "DBUS_SESSION_BUS_ADDRESS" not in s.env:
            s.start_bus()
        home = os.path.join(s.logdir, "reader-home")
        self.dirs = {name: os.path.join(home, sub) for name, sub in (
            ("HOME", ""), ("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
            ("XDG_CACHE_HOME", ".cache"))}
        for d in self.dirs.values():
            os.makedirs(d, exist_ok=True)
        # Settings kept in memory start as a desktop's defaults: the
        # accessibility toolkit and the screen reader both off.
        self.env = dict(s.env, GSETTINGS_BACKEND="memory", **self.dirs)
        self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=self.env, start_new_session=True,
                                         stdout=s._log("atspi"), stderr=subprocess.STDOUT)
        assert wait_for(self._address, 30), "the accessibility bus did not start:\n" + s.read_log("atspi")
        # And publishes its address on the root window.
        assert wait_for(lambda: s.root_property("AT_SPI_BUS"), 30), "the accessibility bus has no address"
        return self

    def __exit__(self, *exc):
        self.stop_orca()
        speech = getattr(self, "speech", None)
        if speech:
            end(speech, 3)
        try:
            os.killpg(self.launcher.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.launcher.wait(5)

    def _status_object(self):
        return self.s.bus().get_object("org.a11y.Bus", "/org/a11y/bus")

    def _address(self):
        """The accessibility bus's address, once its launcher has started it."""
        import dbus
        try:
            return str(self._status_object().GetAddress(dbus_interface="org.a11y.Bus"))
        except dbus.DBusException:
            return None

    def set_status(self, on):
        """Turns the screen reader on or off as a desktop's settings do:
        both the accessibility toolkit and the screen reader flag."""
        import dbus
        status = self._status_object()
        for name in ("IsEnabled", "ScreenReaderEnabled"):
            status.Set("org.a11y.Status", name, dbus.Boolean(on), dbus_interface="org.freedesktop.DBus.Properties")

    # -- Orca ---------------------------------------------------------------
    def start_orca(self, log=True):
        """Turns the screen reader on and starts Orca, which is ready once
        it has said so. With log=False its log holds only what it says and
        shows in braille (orca_run.py)."""
        self.set_status(True)
        if not getattr(self, "speech", None):
            self._start_speech()
        self.starts += 1
        self.log = os.path.join(self.s.logdir, "orca-%d.log" % self.starts)
        self.read = 0
        self.orca = subprocess.Popen([sys.executable, os.path.join(HERE, "orca_run.py"), self.log,
                                      os.path.join(self.dirs["XDG_DATA_HOME"], "orca")] + ([] if log else ["--speech-only"]),
                                     env=self.env, stdout=self.s._log("orca"), stderr=subprocess.STDOUT,
                                     start_new_session=True)
        said = self.wait_said(lambda line: line == "Screen reader on.", 60)
        assert said, "Orca did not start:\n" + self.s.read_log("orca")[-3000:]
        # It says so before it looks for the window that is active, which
        # it then reads, and before it takes any event: what a test does
        # next must not meet Orca still starting.
        assert wait_for(lambda: STARTED in self._log_text(), 60), "Orca did not finish starting"

    def stop_orca(self):
        """Ends Orca. It leaves a signal unhandled until an event reaches
        it, so it is killed when it does not end at once."""
        if self.orca:
            end(self.orca, 3)
            self.orca = None

    def _start_speech(self):
        config = os.path.join(self.dirs["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            # No sound device: the dummy module gives up on Pulse, and goes
            # on without one through libao.
            f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "libao"\n')
        socket = os.path.join(self.s.logdir, "speechd.sock")
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        # Its pid file the session's too: by default it lies in the runtime
        # directory, which ctest gives every X test alike, and a second
        # session's server found it and gave up ("already running").
        pid_file = os.path.join(self.s.logdir, "speechd.pid")
        self.speech = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-S", socket, "-P", pid_file],
                                       env=self.env, stdout=self.s._log("speechd"), stderr=subprocess.STDOUT)
        assert wait_for(lambda: os.path.exists(socket), 20), "speech-dispatcher did not start"

    # -- what Orca said -----------------------------------------------------
    def unpublish_bus(self):
        """Takes the bus's address off the root window, as a session whose
        launcher has no X display has it (started by the session's service
        manager, or under Wayland): programs find the bus by the session
        bus alone."""
        self.s.root.delete_property(self.s.atom("AT_SPI_BUS"))
        self.s.d.sync()

    def click(self, x, y, button=1, repeat=1):
        """A click as Orca must take it in to present what it brings about:
        each press held at the X server until Orca has dealt with it, then
        let through to the window under the pointer as though never held.
        Orca hears of a press late (at-spi's registry polls the pointer)
        and deals with it as the screen is by then. Had the click already
        brought a window forward, Orca makes that window its active one
        without a word and skips the window's own activation (only the
        object with the keyboard is said), or takes the object with the
        keyboard as read already and skips its focus (only the window is
        said).
        A user on a slow machine meets the same: no order of the program's
        own events keeps a polled press out of the middle of them."""
        s = self.s
        s.move_mouse(x, y)
        # A connection of its own, whose only events are the grab's.
        d = xdisplay.Display(s.name)
        root = d.screen().root
        root.grab_button(button, X.AnyModifier, False, X.ButtonPressMask, X.GrabModeSync, X.GrabModeAsync,
                         X.NONE, X.NONE)
        d.sync()
        try:
            s.xdotool("click", "--repeat", repeat, "--delay", 80, button)
            for _ in range(repeat):
                assert wait_for(lambda: self._grab_pressed(d), 10), "the press did not reach the grab"
                assert wait_for(lambda: self._took_press(button), 30), "Orca did not take the press"
                # The press goes on as though it had never been held.
                d.allow_events(X.ReplayPointer, X.CurrentTime)
                d.sync()
        finally:
            root.ungrab_button(button, X.AnyModifier)
            d.close()

    @staticmethod
    def _grab_pressed(d):
        while d.pending_events():
            if d.next_event().type == X.ButtonPress:
                return True
        return False

    def _took_press(self, button):
        """Whether Orca has dealt with every press it has heard of, and the
        last it heard of the button was a press: the one held now."""
        text = self._log_text()
        heard = re.findall(r"EVENT MANAGER: Queueing mouse:button:%d([pr])" % button, text)
        done = text.count("^^^^^ PROCESS OBJECT EVENT mouse:button:%dp ^^^^^" % button)
        return bool(heard) and heard[-1] == "p" and done == heard.count("p")

    def _log_text(self, start=0):
        """Orca's log from byte start on ("" before Orca has one)."""
        try:
            with open(self.log, "rb") as f:
                f.seek(start)
                return f.read().decode("utf-8", errors="replace")
        except (FileNotFoundError, TypeError):
            return ""

    def lines(self, kind="SPEECH OUTPUT"):
        """What Orca logged of one kind since the tests last went past it:
        each line's quoted text."""
        text = self._log_text(self.read)
        # The text ends at its quote, before the voice Orca gives it.
        return re.findall(r"%s: +'(.*?)'(?=\[?\{| voice=|$)" % kind, text, re.M)

    def said(self):
        return self.lines()

    def wait_said(self, match, timeout=15):
        """The first thing Orca said since the mark for which match holds."""
        return wait_for(lambda: next((line for line in self.said() if match(line)), None), timeout, 0.1)

    def wait_said_all(self, *texts, timeout=15):
        """Whether Orca said each of texts since the mark (each within some
        line), waiting until it has."""
        return wait_for(lambda: all(any(text in line for line in self.said()) for text in texts), timeout, 0.1)

    def quiet(self, seconds, timeout=20):
        """Whether Orca has said nothing more for seconds, waiting until it
        has been that quiet."""
        last = [len(self.said()), time.monotonic()]

        def still():
            now = len(self.said())
            if now != last[0]:
                last[:] = [now, time.monotonic()]
            return time.monotonic() - last[1] >= seconds
        return wait_for(still, timeout, 0.1)

    def mark(self):
        """From now on: what Orca said before is gone past."""
        try:
            self.read = os.path.getsize(self.log) if self.log else 0
        except FileNotFoundError:
            self.read = 0

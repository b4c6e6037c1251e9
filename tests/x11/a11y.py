"""The accessibility bus of a test session, as a desktop that runs a screen
reader has one (at-spi2-core's bus launcher and registry on the session
bus), and a reader on it (atspi_reader.py)."""

import json
import os
import signal
import subprocess
import sys

from harness import wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Qt turns its bridge on when the bus says a screen reader runs, or when
# told to: no screen reader runs in a test.
PROGRAM_ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}


class Accessibility:
    """The reader on the session's accessibility bus, which it starts; or,
    with own_bus=False, on the one the session has (a ScreenReader's)."""

    def __init__(self, session, own_bus=True):
        self.s = session
        self.heard = []
        self.launcher = None
        self.own_bus = own_bus

    def __enter__(self):
        s = self.s
        if "DBUS_SESSION_BUS_ADDRESS" not in s.env:
            s.start_bus()
        # A process group of its own: the bus daemon and the registry it
        # starts go with the launcher.
        if self.own_bus:
            self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=s.env, start_new_session=True,
                                             stdout=s._log("atspi"), stderr=subprocess.STDOUT)
        assert wait_for(self._bus_address, 10), "the accessibility bus did not start"
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_reader.py")
        self.reader = subprocess.Popen([sys.executable, script], env=s.env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=s._log("reader"), text=True)
        assert self.reader.stdout.readline().strip() == "ready", "the reader did not start"
        return self

    def __exit__(self, *exc):
        self.reader.stdin.close()
        try:
            self.reader.wait(5)
        except subprocess.TimeoutExpired:
            self.reader.kill()
            self.reader.wait()
        self.reader.stdout.close()
        if not self.launcher:
            return
        try:
            os.killpg(self.launcher.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.launcher.wait(5)

    def _bus_address(self):
        import dbus
        try:
            bus = self.s.bus().get_object("org.a11y.Bus", "/org/a11y/bus")
            return str(bus.GetAddress(dbus_interface="org.a11y.Bus"))
        except dbus.DBusException:
            return None

    def ask(self, **request):
        self.reader.stdin.write(json.dumps(request) + "\n")
        self.reader.stdin.flush()
        reply = json.loads(self.reader.stdout.readline())
        assert "error" not in reply, reply.get("error")
        return reply["ok"]

    def tree(self, pid):
        """The program as the reader sees it: the application, its windows
        under it, and theirs under them; None while it is not there."""
        return self.ask(op="tree", pid=pid)

    def window(self, pid, name, timeout=10):
        """A window of the program by its accessible name, with the path to
        it, once it is there."""
        def find():
            app = self.tree(pid)
            for i, w in enumerate((app or {}).get("children", [])):
                if w["name"] == name and "showing" in w["states"]:
                    return [i], w
            return None
        return wait_for(find, timeout, 0.1)

    def validate(self, pid):
        """What accerciser's basic checks find wrong in the program now."""
        return self.ask(op="validate", pid=pid)

    def press(self, pid, path, action="Press"):
        return self.ask(op="press", pid=pid, path=path, action=action)

    def events(self):
        """What was heard since last asked."""
        return self.ask(op="events")

    def listen(self):
        """From now on: what was heard before is forgotten."""
        self.events()
        self.heard = []

    def wait_event(self, match, timeout=5):
        """The first event heard since listen() for which match holds; all
        that was heard meanwhile is in heard."""
        def look():
            self.heard.extend(self.events())
            return next((e for e in self.heard if e["source"] and match(e)), None)
        return wait_for(look, timeout, 0.1)

"""What other programs do to the clock, and what its start makes of them:
a program that holds the clock's name and never answers, a stopped
clock, a program of another user's that answers as the clock would,
client messages that are none of the clock's, and its window destroyed
by another client."""

import os
import random
import signal
import subprocess
import sys
import textwrap
import time
import unittest

from Xlib import X, protocol

import harness
from harness import XSession, wait_for
from test_desktops import ticked

SILENT = "mirvale: another clock holds this display and does not answer\n"
# A program that binds the clock's name, and answers every word sent to it
# with the clock's own answer, or with nothing.
HOLDER = textwrap.dedent("""
    import socket, sys
    s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    s.bind(b"\\0" + sys.argv[1].encode())
    print("ready", flush=True)
    while True:
        text, sender = s.recvfrom(64)
        if sys.argv[2] == "answers" and sender:
            s.sendto(b"acknowledged", sender)
""")


def claim_name(s):
    """The name the clock binds for this user and display."""
    return "org.mirvale.Mirvale-%d-:%d" % (os.getuid(), int(s.name[1:].split(".")[0]))


def start_again(s):
    started = time.monotonic()
    result = subprocess.run([harness.MIRVALE], env=s.env, capture_output=True, text=True, timeout=20)
    return result, time.monotonic() - started


def as_nobody():
    os.setgid(65534)
    os.setuid(65534)


class Holder:
    """A program of its own that holds the clock's name, as another user if
    asked."""

    def __init__(self, s, answers, user=None):
        self.proc = subprocess.Popen([sys.executable, "-c", HOLDER, claim_name(s), "answers" if answers else "silent"],
                                     stdout=subprocess.PIPE, preexec_fn=user)
        assert self.proc.stdout.readline().strip() == b"ready", "the holder did not start"

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()


class HeldName(unittest.TestCase):
    def test_a_start_that_hears_nothing_from_the_holder_says_so_in_one_line(self):
        # Each case: what holds the display's clock name, and how the start
        # ends. Only the clock of this user's answers for it: a stopped one
        # cannot, and another user's program is not believed.
        cases = [("a clock stopped with SIGSTOP", "stopped"),
                 ("a program of this user's that never answers", "silent")]
        if os.getuid() == 0:
            cases.append(("a program of another user's that answers as the clock would", "nobody"))
        for name, holder in cases:
            with self.subTest(name), XSession(wm=True) as s:
                if holder == "stopped":
                    clock = s.start_clock()
                    clock.signal(signal.SIGSTOP)
                    stop = lambda: clock.signal(signal.SIGCONT)
                else:
                    held = Holder(s, answers=holder == "nobody", user=as_nobody if holder == "nobody" else None)
                    stop = held.stop
                try:
                    result, took = start_again(s)
                finally:
                    stop()
                print("%s: the start ended after %.2f s" % (name, took))
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, "", SILENT))
                self.assertLess(took, 10)
                if holder == "stopped":
                    # Going on again, it answers the next start, which ends
                    # as usual.
                    self.assertEqual(start_again(s)[0].returncode, 0)
                    self.assertEqual(len([w for w in s.windows() if s.title(w) == "Form1"]), 1)
                    self.assertTrue(clock.running())

    def test_the_x_selection_a_clock_once_held_does_not_keep_it_from_starting(self):
        with XSession(wm=True) as s:
            squatter = s.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly)
            squatter.set_selection_owner(s.atom("org.mirvale.Mirvale-%d" % os.getuid()), X.CurrentTime)
            s.d.sync()
            clock = s.start_clock()
            self.assertTrue(ticked(s, clock, 1))


class OtherClients(unittest.TestCase):
    def test_client_messages_that_are_none_of_the_clocks_go_without_a_word(self):
        with XSession(wm=True, tray=True) as s:
            clock = s.start_clock()
            icon = wait_for(lambda: s.docked_icon(clock.pid), 10)
            self.assertIsNotNone(icon, "the icon did not dock")
            # Types it does not speak, and window manager protocols it does
            # not list, to the clock and to its icon, 20,000 of them.
            types = [s.atom(n) for n in ("_NET_SYSTEM_TRAY_OPCODE", "XdndStatus", "XdndDrop", "_QT_SELECTION",
                                         "org.mirvale.Mirvale.StartedAgain", "_NET_ACTIVE_WINDOW", "NO_SUCH_TYPE")]
            protocols, unlisted = s.atom("WM_PROTOCOLS"), [s.atom("WM_SAVE_YOURSELF"), s.atom("NO_SUCH_PROTOCOL"), 0]
            rng = random.Random(30)
            for i in range(20000):
                window = rng.choice((clock.window, icon))
                if rng.random() < 0.3:
                    data = [rng.choice(unlisted)] + [rng.randrange(1 << 32) for _ in range(4)]
                    kind = protocols
                else:
                    data = [rng.randrange(1 << 32) for _ in range(5)]
                    kind = rng.choice(types)
                window.send_event(protocol.event.ClientMessage(window=window, client_type=kind, data=(32, data)))
                if i % 1000 == 0:
                    s.d.sync()
            s.d.sync()
            self.assertTrue(ticked(s, clock, 2))
            self.assertTrue(clock.running())
            self.assertEqual(s.read_log("clock"), "")
            # What it does speak still reaches it: the window manager's close.
            close = protocol.event.ClientMessage(window=clock.window, client_type=protocols,
                                                 data=(32, [s.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
            clock.window.send_event(close)
            s.d.flush()
            self.assertEqual(clock.wait(5), 0)

    def test_a_window_destroyed_by_another_client_ends_the_clock_in_one_line(self):
        # The clock cannot be seen without its window: it ends, so a later
        # start brings up a clock rather than telling one nobody sees.
        with XSession(wm=True) as s:
            clock = s.start_clock()
            clock.window.destroy()
            s.d.sync()
            self.assertEqual(clock.wait(5), 1)
            self.assertEqual(s.read_log("clock"), "mirvale: another program destroyed its window\n")
            again = s.start_clock()
            self.assertTrue(ticked(s, again, 1))


if __name__ == "__main__":
    unittest.main()

"""The clock on screens with a scale factor: the same logical size, cut
round exactly along the face's edge in device pixels, and the face and
hands drawn at the screen's resolution rather than enlarged; and the
densities it refuses."""

import math
import struct
import subprocess
import unittest

from Xlib import X, Xatom

import harness
from harness import XSession, wait_for
from test_desktops import ticked

FACTORS = (1, 1.25, 1.5, 2, 3)
BACKGROUND = (240, 240, 240)   # the window's own colour, which shows wherever the face does not
FACE = (239, 239, 239)
# The clock's time standing still at 10:08:37 (libfaketime without its
# wrapper, whose named semaphores can outlive a killed run).
STOPPED_AT_1008_37 = {"LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                      "FAKETIME": "2026-12-22 10:08:37", "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}


def start(s, **kwargs):
    clock = s.start_clock(**kwargs)
    assert wait_for(lambda: len(s.shape(clock.window)) > 1), "the window was not cut to the dial"
    return clock


class HighDpi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with XSession(wm=False) as s:
            cls.logical = s.shape_rows(start(s).window)

    def test_outline_lies_on_the_face_edge_in_device_pixels(self):
        for f in FACTORS:
            with self.subTest(factor=f), XSession(wm=False, extra_env={"QT_SCALE_FACTOR": str(f)}) as s:
                clock = start(s)
                x, y, w, h = clock.geometry()
                # The logical size is kept: 139 x 141 times the factor.
                self.assertLessEqual(abs(w - 139 * f), 0.5)
                self.assertLessEqual(abs(h - 141 * f), 0.5)
                rows = s.shape_rows(clock.window)
                self._shape_is_the_scaled_outline(f, rows)
                self.assertTrue(wait_for(clock.painted), "the dial was not painted")
                self._edge_is_the_face_rim(f, rows, s.pixels(x, y, w, h))

    def _shape_is_the_scaled_outline(self, f, rows):
        # Each device row is cut like the logical row it lies in. On a
        # whole factor that is exact; on a fractional one an edge may round
        # to either neighbouring device pixel.
        slack = 0 if f == int(f) else 1
        for Y, runs in rows.items():
            centre = (Y + 0.5) / f
            candidates = {math.floor(centre - 1e-6), math.floor(centre + 1e-6)}
            self.assertTrue(any(self._matches(runs, self.logical.get(c, []), f, slack) for c in candidates),
                            f"device row {Y}: {runs}, logical rows {sorted(candidates)}: "
                            f"{[self.logical.get(c) for c in sorted(candidates)]}")
        # No logical row is lost: the device rows run unbroken from the
        # scaled top of the dial to its scaled bottom.
        top, bottom = min(self.logical), max(self.logical) + 1
        self.assertEqual(sorted(rows), list(range(min(rows), max(rows) + 1)))
        self.assertLessEqual(abs(min(rows) - top * f), max(slack, 0.5))
        self.assertLessEqual(abs(max(rows) + 1 - bottom * f), max(slack, 0.5))

    @staticmethod
    def _matches(device, logical, f, slack):
        return len(device) == len(logical) and all(
            abs(X0 - x0 * f) <= slack + 1e-9 and abs(X1 - x1 * f) <= slack + 1e-9
            for (X0, X1), (x0, x1) in zip(device, logical))

    def _edge_is_the_face_rim(self, f, rows, pixels):
        inside = {(X, Y) for Y, runs in rows.items() for (X0, X1) in runs for X in range(X0, X1)}
        # Every pixel on the shape's border shows the dial's dark rim, and
        # near the border the window's own colour never shows through.
        border = [(X, Y) for (X, Y) in inside
                  if not {(X - 1, Y), (X + 1, Y), (X, Y - 1), (X, Y + 1)} <= inside]
        not_dark = [(X, Y, pixels[Y][X]) for (X, Y) in border if max(pixels[Y][X]) > 60]
        self.assertEqual(not_dark[:10], [], f"{len(not_dark)} of {len(border)} border pixels are not the rim")
        near = {(X + dx, Y + dy) for (X, Y) in border for dx in range(-3, 4) for dy in range(-3, 4)} & inside
        showing = [(X, Y) for (X, Y) in near if pixels[Y][X] == BACKGROUND]
        self.assertEqual(showing[:10], [], f"{len(showing)} pixels by the edge show the window's colour")

    def test_face_and_hands_are_drawn_at_the_screen_resolution(self):
        # At 10:08:37 the second hand points down and to the left, across
        # the plain face, at 132 degrees from 3 o'clock.
        for f in (2, 3):
            with self.subTest(factor=f), XSession(wm=False, extra_env={"QT_SCALE_FACTOR": str(f)}) as s:
                clock = start(s, env=STOPPED_AT_1008_37)
                x, y, w, h = clock.geometry()
                self.assertTrue(wait_for(clock.painted), "the dial was not painted")
                pixels = s.pixels(x, y, w, h)
                # An enlarged 1x picture is made of f x f blocks of one
                # colour; the dial's ring, drawn at this resolution, is not.
                self.assertGreater(self._ring_blocks_not_uniform(pixels, f), 0.3)
                # Across the second hand (one logical pixel wide), a sharp
                # line has a solid red core about f pixels wide and a
                # pixel of blend at each side; an enlarged one has a core
                # of about half that, or none when smoothed.
                core, blend = self._across_second_hand(pixels, f, math.radians(132))
                self.assertGreaterEqual(core, 0.75 * f, (core, blend))
                self.assertLessEqual(blend, 1.5 * f, (core, blend))

    @staticmethod
    def _ring_blocks_not_uniform(pixels, f):
        varied = total = 0
        for Y in range(0, len(pixels) - f + 1, f):
            for X in range(0, len(pixels[0]) - f + 1, f):
                if not 56 < math.hypot((X + f / 2) / f - 69.5, (Y + f / 2) / f - 70.5) < 63:
                    continue   # only the blue ring, between the rim and the face
                total += 1
                block = {pixels[Y + j][X + i] for j in range(f) for i in range(f)}
                varied += len(block) > 1
        return varied / total

    @staticmethod
    def _across_second_hand(pixels, f, angle):
        core = blend = n = 0
        for t in range(12 * f, 34 * f):   # from clear of the hub to short of the tip
            cx = (70.5 + t / f * math.cos(angle)) * f
            cy = (70.5 + t / f * math.sin(angle)) * f
            for X in range(int(cx) - 4 * f, int(cx) + 4 * f):
                r, g, b = pixels[int(cy)][X]
                if r > 200 and g < 60 and b < 60:
                    core += 1
                elif max(abs(r - FACE[0]), abs(g - FACE[1]), abs(b - FACE[2])) > 6:
                    blend += 1
            n += 1
        return core / n, blend / n


REFUSED = "is outside the 0.5 to 8 the clock supports"


class XSettings:
    """An XSETTINGS manager of the session's own, which publishes Xft/DPI
    as a desktop's settings daemon does."""

    def __init__(self, s, dpi):
        self.s, self.serial = s, 0
        self.owner = s.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOnly)
        self.publish(dpi)
        self.owner.set_selection_owner(s.atom("_XSETTINGS_S0"), X.CurrentTime)
        s.d.sync()

    def publish(self, dpi):
        name = b"Xft/DPI"
        setting = struct.pack("<BxH", 0, len(name)) + name + b"\0" * (-len(name) % 4) + \
            struct.pack("<Ii", self.serial, int(dpi * 1024))
        prop = self.s.atom("_XSETTINGS_SETTINGS")
        self.owner.change_property(prop, prop, 8, struct.pack("<B3xII", 0, self.serial, 1) + setting)
        self.serial += 1
        self.s.d.sync()


class Densities(unittest.TestCase):
    def test_a_density_it_cannot_be_drawn_at_is_refused_in_one_line(self):
        # Each case: how the density is set, and whether the clock starts.
        # Any X client can write Xft.dpi; the rest are the user's.
        cases = [("Xft.dpi", "100000", False), ("QT_SCALE_FACTOR", "1000", False),
                 ("QT_SCALE_FACTOR", "-1", False), ("QT_SCALE_FACTOR", "0", False),
                 ("QT_SCREEN_SCALE_FACTORS", "999", False), ("QT_FONT_DPI", "100000", False),
                 ("QT_SCALE_FACTOR", "0.5", True), ("QT_SCALE_FACTOR", "8", True), ("Xft.dpi", "768", True)]
        for name, value, starts in cases:
            with self.subTest(name=name, value=value), XSession(wm=True, size="1280x1200x24") as s:
                env = dict(s.env)
                if name == "Xft.dpi":
                    s.root.change_property(s.atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                                           ("Xft.dpi:\t%s\n" % value).encode())
                    s.d.sync()
                else:
                    env[name] = value
                if starts:
                    clock = s.start_clock(env=env)
                    side = 139 * (float(value) / 96 if name == "Xft.dpi" else float(value))
                    self.assertLessEqual(abs(clock.geometry()[2] - side), 1, clock.geometry())
                    self.assertTrue(ticked(s, clock, 1), s.read_log("clock"))
                    self.assertTrue(clock.running())
                    continue
                result = subprocess.run([harness.MIRVALE], env=env, capture_output=True, text=True, timeout=20)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertTrue(result.stderr.startswith("mirvale: the screen's density") and REFUSED in result.stderr,
                                result.stderr)

    def test_a_density_changed_to_one_it_cannot_be_drawn_at_ends_it_in_one_line(self):
        # Qt follows the session's Xft/DPI as it changes: to twice the
        # usual the clock is drawn at twice the size, and to an absurd one
        # it ends, where it grew to the X server's largest window before.
        with XSession(wm=True, size="1024x768x24") as s:
            settings = XSettings(s, 96)
            clock = s.start_clock()
            settings.publish(192)
            self.assertTrue(wait_for(lambda: clock.geometry()[2:] == (278, 282), 5), clock.geometry())
            settings.publish(100000)
            self.assertEqual(clock.wait(5), 1)
            log = s.read_log("clock")
            self.assertEqual(log.count("\n"), 1, log)
            self.assertIn(REFUSED, log)


if __name__ == "__main__":
    unittest.main()

"""Reading the time off the clock's face, from the screen's pixels: each
hand is looked for along the ray where it stands at a given time, in the
colour it is drawn in, away from the labels and the hub."""

import math
import time

from Xlib import X

CENTRE = 70.5          # the dial's centre, 70, is the middle of pixel 70


class Face:
    """One grab of the clock window's pixels."""

    def __init__(self, session, window):
        x, y, self.w, self.h = session.geometry(window)
        self.data = session.root.get_image(x, y, self.w, self.h, X.ZPixmap, 0xFFFFFFFF).data

    def rgb(self, i, j):
        if not (0 <= i < self.w and 0 <= j < self.h):
            return (255, 255, 255)
        k = (j * self.w + i) * 4
        b, g, r = self.data[k:k + 3]
        return r, g, b

    def along(self, turn, radii, colour):
        """The share of radii at which a pixel of the colour lies on the ray
        a share turn of a full turn clockwise from 12 o'clock, within two
        pixels either side of it. Where two hands cross, the one in front
        hides the other: the tests read times whose hands lie apart. (The
        clock turns degrees into radians with 3.14, which moves a tip at
        radius 36 by a tenth of a pixel at most: well inside those two.)"""
        dx, dy = math.sin(2 * math.pi * turn), -math.cos(2 * math.pi * turn)   # y grows down the screen
        hits = 0
        for r in radii:
            cx, cy = CENTRE + r * dx, CENTRE + r * dy
            if any(colour(self.rgb(int(math.floor(cx - d * dy)), int(math.floor(cy + d * dx))))
                   for d in (-2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2)):
                hits += 1
        return hits / len(radii)


# The hour hand (64, 0, 0) is looked for between radii 8 and 18: the brand
# label above the hub has the same colour, so an hour hand pointing up
# cannot be told from it. The minute hand between 24 and 36, clear of the
# hour hand and of the pictures at the hours; at half past the "Quartz"
# label, drawn over the hands, hides it. The second hand, red, between 12
# and 36.
def hour_colour(p):
    r, g, b = p
    return 30 <= r <= 130 and g < 50 and b < 50


def minute_colour(p):
    # Black, two pixels wide, with the white highlight on its middle: what
    # shows is grey, darker than the face and as neutral.
    return max(p) <= 180 and max(p) - min(p) <= 20


def red(p):
    r, g, b = p
    return r >= 150 and r - max(g, b) >= 100


# Where an analog clock's hands point at h:m:s, as shares of a turn from 12:
# the hour hand a twelfth of a turn an hour, and as far again between; the
# minute and second hands a sixtieth a minute or a second.
def hour_turn(h, m):
    return (h % 12 + m / 60) / 12


def sixtieth_turn(n):
    return n / 60


def shows(face, h, m, s=None, share=0.7):
    """Whether the face shows h:m (and the second s, when given). Where the
    second hand lies on the minute hand, each hides the other, and only
    the hour hand is read."""
    if face.along(hour_turn(h, m), range(8, 19), hour_colour) < share:
        return False
    if s is not None and min((s - m) % 60, (m - s) % 60) <= 1:
        return True
    if face.along(sixtieth_turn(m), range(24, 37), minute_colour) < share:
        return False
    return s is None or face.along(sixtieth_turn(s), range(12, 37), red) >= share


def wait_shown(session, window, now, h, m, timeout):
    """Seconds until the face shows h:m, with the second hand at the second
    of now() (a local datetime) or the one before it; None after timeout."""
    started = time.monotonic()
    while time.monotonic() - started < timeout:
        face = Face(session, window)
        second = now().second
        if any(shows(face, h, m, s) for s in (second, (second - 1) % 60)):
            return time.monotonic() - started
        time.sleep(0.01)
    return None


def second_shown(face):
    """The second the second hand points at, or None where it shows at none
    (hidden, or lying under another hand)."""
    shares = [face.along(sixtieth_turn(s), range(12, 37), red) for s in range(60)]
    best = max(range(60), key=shares.__getitem__)
    return best if shares[best] >= 0.7 else None


def second_hand_moved(session, window, times=1, timeout=3.0):
    """Whether the second hand moved that many times, each within timeout:
    as many ticks drawn. It starts from where it shows now."""
    last = wait_for_second(session, window, None, timeout)
    for _ in range(times):
        last = wait_for_second(session, window, last, timeout)
        if last is None:
            return False
    return True


def wait_for_second(session, window, other_than, timeout):
    """The second the hand shows once it shows one other than other_than;
    None after timeout."""
    started = time.monotonic()
    while time.monotonic() - started < timeout:
        second = second_shown(Face(session, window))
        if second is not None and second != other_than:
            return second
        time.sleep(0.05)
    return None

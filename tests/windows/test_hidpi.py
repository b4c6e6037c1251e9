"""mirvale.exe on dense screens (Wine at the densities Windows offers, 96 to
192 dots to the inch): the same logical size, cut along the dial's edge in
device pixels with no row of the dial lost, drawn from the pictures made
for that density rather than enlarged."""

import math
import unittest

from winesession import WineSession, wait_for

BACKGROUND = (240, 240, 240)
# Density (dots to the inch), and the window's size there: 139 x 141 pixels
# scaled and rounded.
DENSITIES = ((96, (139, 141)), (108, (156, 159)), (120, (174, 176)), (144, (209, 212)), (168, (243, 247)),
             (192, (278, 282)))


def scaled_outline(logical, dpi):
    """The outline at dpi as every edge of the logical one scaled and rounded
    to the nearest device pixel (halves up): the rows and spans that touch
    still touch, as on Linux, where Qt scales the outline so."""
    def edge(v):
        return (2 * v * dpi + 96) // 192

    rows = {}
    for y, runs in logical.items():
        device = [(edge(x0), edge(x1)) for (x0, x1) in runs if edge(x0) < edge(x1)]
        for Y in range(edge(y), edge(y + 1)):
            rows[Y] = device
    return rows


class HighDpi(unittest.TestCase):
    def test_the_clock_keeps_its_size_and_its_edge_at_each_density(self):
        logical = None
        for dpi, size in DENSITIES:
            with self.subTest(dpi=dpi), WineSession(wm=False, dpi=None if dpi == 96 else dpi) as s:
                clock = s.start_clock()
                self.assertTrue(wait_for(lambda: len(s.shape(clock.window)) > 1, 5), "not cut to the dial")
                x, y, w, h = clock.geometry()
                self.assertEqual((w, h), size)
                f = dpi / 96
                rows = s.shape_rows(clock.window)
                if dpi == 96:
                    logical = rows
                # From the dial's top row to its bottom one, scaled, with no
                # row missing, each row the logical row it lies in scaled by
                # its edges.
                self.assertLessEqual(abs(min(rows) - 5 * f), 1)
                self.assertLessEqual(abs(max(rows) + 1 - 136 * f), 1)
                missing = sorted(set(range(min(rows), max(rows) + 1)) - set(rows))
                self.assertEqual(missing, [], "rows missing from the outline")
                self.assertIsNotNone(logical, "the outline at 96 dpi is the one the others are scaled from")
                expected = scaled_outline(logical, dpi)
                wrong = [(Y, rows.get(Y), expected.get(Y)) for Y in sorted(set(rows) | set(expected))
                         if rows.get(Y) != expected.get(Y)]
                self.assertEqual(wrong[:5], [], "%d rows differ from the outline scaled by its edges" % len(wrong))
                # Along the edge the dial's dark rim shows, and by it never the
                # window's own colour; and the ring, drawn at this density, is no
                # enlargement of blocks of one colour.
                wait_for(lambda: False, 0.5)
                pixels = s.pixels(x, y, w, h)
                inside = {(X, Y) for Y, runs in rows.items() for (X0, X1) in runs for X in range(X0, X1)}
                border = [(X, Y) for (X, Y) in inside
                          if not {(X - 1, Y), (X + 1, Y), (X, Y - 1), (X, Y + 1)} <= inside]
                self.assertEqual([p for p in border if max(pixels[p[1]][p[0]]) > 60][:10], [])
                near = {(X + dx, Y + dy) for (X, Y) in border for dx in range(-3, 4) for dy in range(-3, 4)} & inside
                self.assertEqual([p for p in near if pixels[p[1]][p[0]] == BACKGROUND][:10], [])
                if f == int(f) and f > 1:
                    k = int(f)
                    blocks = [(X, Y) for Y in range(0, h - k, k) for X in range(0, w - k, k)
                              if 56 < math.hypot((X + k / 2) / f - 69.5, (Y + k / 2) / f - 70.5) < 63]
                    varied = sum(len({pixels[Y + j][X + i] for j in range(k) for i in range(k)}) > 1
                                 for (X, Y) in blocks)
                    self.assertGreater(varied / len(blocks), 0.3)


if __name__ == "__main__":
    unittest.main()

"""mirvale.exe on dense screens (Wine at 144 and 192 dots to the inch): the
same logical size, cut along the dial's edge in device pixels, drawn from
the pictures made for that density rather than enlarged."""

import math
import unittest

from winesession import WineSession, wait_for

BACKGROUND = (240, 240, 240)


class HighDpi(unittest.TestCase):
    def test_the_clock_keeps_its_size_and_its_edge_at_each_density(self):
        for dpi, size in ((144, (209, 212)), (192, (278, 282))):
            with self.subTest(dpi=dpi), WineSession(wm=False, dpi=dpi) as s:
                clock = s.start_clock()
                self.assertTrue(wait_for(lambda: len(s.shape(clock.window)) > 1, 5), "not cut to the dial")
                x, y, w, h = clock.geometry()
                self.assertEqual((w, h), size)
                f = dpi / 96
                rows = s.shape_rows(clock.window)
                # From the dial's top row to its bottom one, scaled.
                self.assertLessEqual(abs(min(rows) - 5 * f), 1)
                self.assertLessEqual(abs(max(rows) + 1 - 136 * f), 1)
                self.assertEqual(sorted(rows), list(range(min(rows), max(rows) + 1)))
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
                if f == int(f):
                    k = int(f)
                    blocks = [(X, Y) for Y in range(0, h - k, k) for X in range(0, w - k, k)
                              if 56 < math.hypot((X + k / 2) / f - 69.5, (Y + k / 2) / f - 70.5) < 63]
                    varied = sum(len({pixels[Y + j][X + i] for j in range(k) for i in range(k)}) > 1
                                 for (X, Y) in blocks)
                    self.assertGreater(varied / len(blocks), 0.3)


if __name__ == "__main__":
    unittest.main()

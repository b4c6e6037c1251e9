#!/usr/bin/env python3
"""Writes the program file's icon: the images of an icon file as they are,
and PNG pictures of the same art added as larger images, so Explorer's big
views are drawn from a picture of their own size. The installer gives its
shortcut and its Apps and Features entry the same icon.

  exeicon.py OUT.ico [ICON.ico [PICTURE.png ...]]

Without images given, those of the program's bell in assets/.
"""

import os
import struct
import sys

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
# The bell: its 16 and 32 pixel images of 16 colours, then 48 and 256.
PROGRAM_IMAGES = ("bell.ico", "bell-48.png", "bell-256.png")


def entries_of(ico):
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    assert kind == 1, "not an icon file"
    out = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, at = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        out.append(((w, h, colours, planes, bits), ico[at:at + size]))
    return out


def png_entry(png):
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG picture"
    w, h = struct.unpack_from(">II", png, 16)
    # A side of 256 is written as 0.
    return ((w % 256, h % 256, 0, 1, 32), png)


def icon_file(icon, *pictures):
    """The bytes of the icon file made of an icon file's images and pictures."""
    with open(icon, "rb") as f:
        entries = entries_of(f.read())
    for picture in pictures:
        with open(picture, "rb") as f:
            entries.append(png_entry(f.read()))
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    table, data = b"", b""
    for (w, h, colours, planes, bits), image in entries:
        table += struct.pack("<BBBBHHII", w, h, colours, 0, planes, bits, len(image), offset + len(data))
        data += image
    return head + table + data


def program_icon():
    return icon_file(*(os.path.join(ASSETS, name) for name in PROGRAM_IMAGES))


def main(out, *images):
    with open(out, "wb") as f:
        f.write(icon_file(*images) if images else program_icon())


if __name__ == "__main__":
    main(*sys.argv[1:])

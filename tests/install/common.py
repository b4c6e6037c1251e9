"""What the install tests share: where the build is, the application ID,
the files an install must put down, and small readers for them."""

import configparser
import os
import re
import struct
import subprocess

BUILD_DIR = os.environ.get("MIRVALE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
APP_ID = os.environ.get("MIRVALE_APP_ID", "org.mirvale.Mirvale")
PACKAGE_DIR = os.environ.get("MIRVALE_PACKAGE_DIR", os.path.join(BUILD_DIR, "test-package"))
VERSION_LINE = "Mirvale 1.0.0\n"

# The icon theme's usual sizes; the bell must be there at each of them.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def required_files():
    """Paths, relative to the prefix, that every install has."""
    files = {
        "bin/mirvale",
        f"share/applications/{APP_ID}.desktop",
        f"share/metainfo/{APP_ID}.metainfo.xml",
        f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    }
    files |= {f"share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}
    return files


# Anything an install may put down: the required files and the bell at
# further sizes of the theme.
ALLOWED = re.compile(r"(%s)|share/icons/hicolor/(\d+)x\2/apps/%s\.png" % (
    "|".join(re.escape(f) for f in sorted(required_files())), re.escape(APP_ID)))


def env_without_display():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


def run(*argv, **kwargs):
    return subprocess.run(list(argv), capture_output=True, text=True, timeout=120, **kwargs)


def png_size(path):
    """(width, height, colour type) from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(26)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    width, height = struct.unpack(">II", head[16:24])
    return width, height, head[25]


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str   # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]

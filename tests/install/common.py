"""What the install tests share: where the build is, the application ID,
the files an install must put down, and small readers for them."""

import configparser
import email.parser
import fnmatch
import os
import re
import struct
import subprocess

BUILD_DIR = os.environ.get("MIRVALE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
APP_ID = os.environ.get("MIRVALE_APP_ID", "org.mirvale.Mirvale")
PACKAGE_DIR = os.environ.get("MIRVALE_PACKAGE_DIR", os.path.join(BUILD_DIR, "test-package"))
VERSION_LINE = "Mirvale 1.0.0\n"
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The fonts built into the program, by file name, as the build lists them.
FONTS = [f for f in os.environ.get("MIRVALE_FONTS", "").split(",") if f]

# The icon theme's usual sizes; the bell must be there at each of them.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def required_files():
    """Paths, relative to the prefix, that every install has."""
    files = {
        "bin/mirvale",
        f"share/applications/{APP_ID}.desktop",
        f"share/metainfo/{APP_ID}.metainfo.xml",
        f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
        "share/doc/mirvale/copyright",
        "share/doc/mirvale/changelog.gz",
        "share/man/man1/mirvale.1.gz",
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


def copyright_paragraphs(text):
    """The paragraphs of a machine-readable Debian copyright file, each a
    dict of its fields, read as mail headers are: a field's lines after the
    first are kept with their leading space."""
    parser = email.parser.HeaderParser()
    return [dict(parser.parsestr(block + "\n").items()) for block in re.split(r"\n\s*\n", text.strip("\n"))]


def uncovered_fonts(text, fonts):
    """The fonts that no Files paragraph of the copyright file names by
    itself (the catch-all "*" is the project's own files), and the licences
    a paragraph names that no License paragraph gives the text of."""
    paragraphs = copyright_paragraphs(text)
    texts = {p["License"].split("\n")[0]: p["License"] for p in paragraphs if "Files" not in p and "License" in p}
    uncovered, missing = [], []
    for font in fonts:
        covering = [p for p in paragraphs
                    if any(pattern != "*" and fnmatch.fnmatchcase(font, pattern) for pattern in p.get("Files", "").split())]
        if not covering:
            uncovered.append(font)
    for p in paragraphs:
        if "Files" in p:
            for name in re.split(r"\s+(?:and|or)\s+", p["License"].split("\n")[0]):
                if "\n" not in texts.get(name, ""):
                    missing.append(name)
    return uncovered, missing

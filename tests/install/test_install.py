"""The program as people install it: cmake --install into a prefix of one's
own, and the Debian package that cpack makes."""

import gzip
import io
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import xml.etree.ElementTree as ET

from common import (ALLOWED, APP_ID, BUILD_DIR, FONTS, ICON_SIZES, PACKAGE_DIR, VERSION_LINE, copyright_paragraphs,
                    desktop_entry, env_without_display, png_size, required_files, run, uncovered_fonts)


def files_under(root):
    out = set()
    for dirpath, _, names in os.walk(root):
        for name in names:
            out.add(os.path.relpath(os.path.join(dirpath, name), root))
    return out


class InstallIntoAPrefix(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="mirvale-install-")
        # A prefix with a space in it: nothing in the rules may assume /usr.
        cls.prefix = os.path.join(cls.tmp, "opt", "my clock")
        result = run("cmake", "--install", BUILD_DIR, "--prefix", cls.prefix)
        assert result.returncode == 0, result.stdout + result.stderr
        cls.files = files_under(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_installs_the_program_its_entry_icons_and_nothing_else(self):
        self.assertLessEqual(required_files(), self.files)
        self.assertEqual({f for f in self.files if not ALLOWED.fullmatch(f)}, set())
        self.assertTrue(os.access(self.path("bin/mirvale"), os.X_OK))

    def test_the_installed_program_tells_its_version_without_a_display(self):
        # Any other argument is ignored, so it may come before or after.
        for argv in (["--version"], ["-x", "--version", "whatever"]):
            with self.subTest(argv=argv):
                result = run(self.path("bin/mirvale"), *argv, env=env_without_display())
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, VERSION_LINE, ""))

    def test_desktop_entry_is_valid_and_launches_the_clock_with_the_bell(self):
        entry_path = self.path(f"share/applications/{APP_ID}.desktop")
        result = run("desktop-file-validate", entry_path)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        entry = desktop_entry(entry_path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Velkor Clock")
        self.assertEqual(entry["Terminal"], "false")
        self.assertLessEqual({"Utility", "Clock"}, set(filter(None, entry["Categories"].split(";"))))
        # Launchers find the program on PATH and the icon in the theme by name.
        self.assertEqual(entry["Exec"].split()[0], "mirvale")
        self.assertEqual(entry["TryExec"], "mirvale")
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertIn(f"share/icons/hicolor/48x48/apps/{entry['Icon']}.png", self.files)

    def test_icons_are_the_bell_at_the_size_of_their_theme_folder(self):
        sizes = set()
        for f in self.files:
            parts = f.split("/")
            if parts[:3] != ["share", "icons", "hicolor"] or parts[3] == "scalable":
                continue
            n = int(parts[3].split("x")[0])
            sizes.add(n)
            width, height, colour_type = png_size(self.path(f))
            self.assertEqual((width, height), (n, n), f)
            self.assertEqual(colour_type, 6, f"{f} has no alpha channel")   # RGBA: transparent round the bell
        self.assertLessEqual(set(ICON_SIZES), sizes)
        svg = ET.parse(self.path(f"share/icons/hicolor/scalable/apps/{APP_ID}.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

    def test_appstream_data_is_valid_and_matches_the_entry_and_version(self):
        path = self.path(f"share/metainfo/{APP_ID}.metainfo.xml")
        component = ET.parse(path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.find("launchable").text, f"{APP_ID}.desktop")
        self.assertEqual(component.findtext("name"), "Velkor Clock")
        version = VERSION_LINE.split()[1]
        self.assertEqual(component.find("releases/release").get("version"), version)
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed")
        result = run("appstreamcli", "validate", "--no-net", "--no-color", path)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


    def test_man_finds_the_manual_page_in_the_prefix_and_reads_it_without_warnings(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        result = run("man", "--manpath", self.path("share/man"), "--warnings", "mirvale",
                     env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", PAGER="cat", LC_ALL="C.UTF-8"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertRegex(result.stdout, r"NAME\s+mirvale - the Velkor Clock")
        self.assertIn("--version", result.stdout)


class DebianPackage(unittest.TestCase):
    """Builds the package into the package folder, where the apt test finds it."""

    @classmethod
    def setUpClass(cls):
        shutil.rmtree(PACKAGE_DIR, ignore_errors=True)
        os.makedirs(PACKAGE_DIR)
        result = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                     "-B", PACKAGE_DIR, cwd=PACKAGE_DIR)
        assert result.returncode == 0, result.stdout + result.stderr
        debs = [f for f in os.listdir(PACKAGE_DIR) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(PACKAGE_DIR, debs[0])

    def field(self, name):
        return run("dpkg-deb", "--field", self.deb, name).stdout.rstrip("\n")

    def test_control_fields(self):
        arch = run("dpkg", "--print-architecture").stdout.strip()
        version = VERSION_LINE.split()[1]
        self.assertEqual(os.path.basename(self.deb), f"mirvale_{version}_{arch}.deb")
        self.assertEqual((self.field("Package"), self.field("Version"), self.field("Architecture")),
                         ("mirvale", version, arch))
        self.assertEqual(self.field("Section"), "utils")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        summary, *long_description = self.field("Description").split("\n")
        self.assertTrue(summary and len(summary) <= 80, summary)
        self.assertTrue(long_description and all(line.startswith(" ") for line in long_description))

    def test_depends_on_the_qt_libraries_it_links_with_their_versions(self):
        depends = {}
        for clause in self.field("Depends").split(","):
            name, _, constraint = clause.strip().partition(" ")
            depends[name] = constraint
        for library in ("libqt6core6", "libqt6gui6", "libqt6widgets6"):
            self.assertIn(library, depends)
            self.assertRegex(depends[library], r"^\(>= 6\.")
        self.assertIn("libc6", depends)
        self.assertEqual([d for d in depends if d.endswith("-dev")], [])

    def test_holds_the_installed_files_under_usr_owned_by_root(self):
        with tarfile.open(fileobj=self._data_tar()) as tar:
            members = tar.getmembers()
        files = {m.name[len("./usr/"):] for m in members if m.isfile()}
        self.assertLessEqual(required_files(), files)
        self.assertEqual({f for f in files if not ALLOWED.fullmatch(f)}, set())
        for m in members:
            self.assertTrue(m.name == "./usr" or m.name.startswith("./usr/"), m.name)
            self.assertEqual((m.uname, m.gname), ("root", "root"), m.name)
            expected = 0o755 if m.isdir() or m.name == "./usr/bin/mirvale" else 0o644
            self.assertEqual(m.mode & 0o7777, expected, m.name)

    def test_lintian_reports_no_errors_or_warnings(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        result = run("lintian", self.deb)
        tags = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual((result.returncode, tags), (0, []), result.stdout + result.stderr)

    def test_copyright_file_is_machine_readable_and_covers_every_built_in_font(self):
        text = self._member("./usr/share/doc/mirvale/copyright").decode("utf-8")
        header, own, *rest = copyright_paragraphs(text)
        self.assertEqual(header["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual((own["Files"], own["License"]), ("*", "Expat"))
        self.assertTrue(FONTS, "the build named no fonts (MIRVALE_FONTS)")
        # Each font by its own paragraph, and each licence named with its text.
        self.assertEqual(uncovered_fonts(text, FONTS), ([], []))

    def test_changelog_and_manual_page_are_compressed_without_name_or_time(self):
        version = VERSION_LINE.split()[1]
        for name in ("./usr/share/doc/mirvale/changelog.gz", "./usr/share/man/man1/mirvale.1.gz"):
            with self.subTest(name=name):
                data = self._member(name)
                self.assertEqual((data[3], data[4:8]), (0, bytes(4)), "gzip -n leaves no name and no time")
                text = gzip.decompress(data).decode("utf-8")
                if name.endswith("changelog.gz"):
                    self.assertEqual(text.split("\n")[0], f"mirvale ({version}) unstable; urgency=medium")
                else:
                    self.assertTrue(text.startswith(".TH MIRVALE 1 "), text[:40])

    def _member(self, name):
        with tarfile.open(fileobj=self._data_tar()) as tar:
            return tar.extractfile(name).read()

    def _data_tar(self):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True, check=True).stdout
        return io.BytesIO(data)


if __name__ == "__main__":
    unittest.main()

"""The Windows packages under Wine: the installer run silently as an
administrator deploys it, and the portable zip unpacked and run, each in a
Wine prefix of its own, with the windows shown on an Xvfb.

The packages are made by packaging/windows/package from MIRVALE_EXE, the
mingw-w64 build of the clock; where that is not given, from a stand-in
(standin.cpp) that opens a window titled "Form1" as the clock does. Exits
with 77, which ctest counts as skipped, where Wine, wixl, msibuild, Xvfb or (for the
stand-in) mingw-w64 are not installed."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "x11"))

from common import SOURCE_DIR, VERSION_LINE  # noqa: E402

SKIPPED = 77
VERSION = VERSION_LINE.split()[1]
PACKAGE = os.path.join(SOURCE_DIR, "packaging", "windows", "package")
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
WINE_ENV = {"WINEARCH": "win64", "WINEDEBUG": "-all",
            # No Mono or Gecko to offer, and no desktop entries for what is installed.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d"}

# Made once for the module: the exe, its packages, a ready Wine prefix to
# copy, and an X server.
module = None


class Module:
    def __init__(self):
        from harness import XSession

        self.tmp = tempfile.mkdtemp(prefix="mirvale-windows-test-")
        self.exe = os.environ.get("MIRVALE_EXE") or self._stand_in()
        self.packages = {}
        for name, version in (("first", VERSION), ("again", VERSION), ("later", "1.0.1")):
            out = os.path.join(self.tmp, name)
            result = subprocess.run([PACKAGE, self.exe, out, "--version", version], capture_output=True, text=True)
            assert result.returncode == 0, result.stdout + result.stderr
            self.packages[name] = out
        self.template = os.path.join(self.tmp, "template")
        env = dict(os.environ, WINEPREFIX=self.template, **WINE_ENV)
        env.pop("DISPLAY", None)
        subprocess.run(["wineboot", "-i"], env=env, capture_output=True, timeout=120)
        subprocess.run(["wineserver", "-w"], env=env, timeout=60)
        self.session = XSession(wm=False)
        self.session.start()

    def _stand_in(self):
        exe = os.path.join(self.tmp, "mirvale.exe")
        subprocess.run(["x86_64-w64-mingw32-g++", "-std=c++20", "-O2", "-static", "-mwindows", "-s", "-o", exe,
                        os.path.join(HERE, "standin.cpp")], check=True)
        return exe

    def package(self, name, suffix, version=VERSION):
        return os.path.join(self.packages[name], f"mirvale-{version}-win64{suffix}")

    def close(self):
        self.session.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)


def setUpModule():
    global module
    module = Module()


def tearDownModule():
    module.close()


class Prefix:
    """A Wine prefix of its own, copied from the prepared one, on the module's
    X server."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="mirvale-wine-")
        self.root = os.path.join(self.dir, "prefix")
        subprocess.run(["cp", "-a", module.template, self.root], check=True)
        self.env = dict(os.environ, WINEPREFIX=self.root, DISPLAY=module.session.name, **WINE_ENV)
        users = [u for u in os.listdir(os.path.join(self.root, "drive_c", "users")) if u != "Public"]
        assert len(users) == 1, users
        self.user = users[0]
        self.profile = rf"C:\users\{self.user}"
        self.running = []
        # A server that stays until close(): Wine's own processes then start
        # once, not again for each command.
        subprocess.run(["wineserver", "-p"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=60)

    def close(self):
        for proc in self.running:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        shutil.rmtree(self.dir, ignore_errors=True)

    def wine(self, *argv):
        """Runs a Wine command; its output goes through files, as Wine's own
        processes that it starts keep whatever it was given open."""
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(["wine", *argv], env=self.env, stdout=out, stderr=subprocess.DEVNULL,
                                    timeout=120)
            out.seek(0)
            result.stdout = out.read().decode("utf-8", "replace")
        return result

    def msiexec(self, *argv):
        return self.wine("msiexec", *argv).returncode

    def unix(self, path):
        """The file in the prefix at a Windows path on drive C."""
        assert path[:3].upper() == "C:\\", path
        return os.path.join(self.root, "drive_c", *path[3:].split("\\"))

    def files(self):
        """Every file and folder under the users' profiles, the program
        folders and ProgramData: where an install puts anything. The folder
        Windows Installer keeps the user's product icons in is its own, and
        stays once made; what it holds is counted."""
        own = os.path.join("drive_c", "users", self.user, "AppData", "Roaming", "Microsoft", "Installer")
        out = set()
        for top in ("users", "Program Files", "ProgramData"):
            for dirpath, dirnames, names in os.walk(os.path.join(self.root, "drive_c", top)):
                out |= {os.path.relpath(os.path.join(dirpath, n), self.root) for n in names + dirnames}
        return out - {own}

    def registry(self, key):
        """{key: {value name: data}} for key and every key below it."""
        result = self.wine("reg", "query", key, "/s")
        out, current = {}, None
        for line in result.stdout.splitlines():
            if line.startswith("HKEY_"):
                current = out.setdefault(line.strip(), {})
            elif current is not None and line.startswith("    "):
                name, _, data = line.strip().partition("    ")
                data = data.strip()
                kind, _, value = data.partition("    ")
                current[name] = value.strip() if kind.startswith("REG_") else data
        return out

    def entries(self):
        """The Apps and Features entries named "Velkor Clock", the user's and
        the machine's, by key."""
        found = {}
        for hive in ("HKCU", "HKLM"):
            for key, values in self.registry(rf"{hive}\{UNINSTALL}").items():
                if values.get("DisplayName") == "Velkor Clock":
                    found[key] = values
        return found

    def start(self, windows_path):
        """Starts a program by its Windows path and waits for its window."""
        from harness import wait_for

        log = open(os.path.join(self.dir, "program.log"), "ab")
        proc = subprocess.Popen(["wine", windows_path], env=self.env, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self.running.append(proc)
        window = wait_for(lambda: module.session.find("Form1"), timeout=30)
        return proc, window

    def stop(self, proc):
        from harness import wait_for

        proc.kill()
        proc.wait()
        # Its window goes with it, before the next program looks for one.
        assert wait_for(lambda: module.session.find("Form1") is None, timeout=10)


def link_target(path):
    """The local path a shell link (.lnk) points at, from its LinkInfo."""
    with open(path, "rb") as f:
        data = f.read()
    assert struct.unpack_from("<I", data, 0)[0] == 0x4C, "not a shell link"
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 0x4C
    if flags & 0x1:                                   # HasLinkTargetIDList
        at += 2 + struct.unpack_from("<H", data, at)[0]
    assert flags & 0x2, "the link has no LinkInfo"    # HasLinkInfo
    info_flags, _, base_offset = struct.unpack_from("<III", data, at + 8)
    assert info_flags & 0x1, "the link has no local path"
    start = at + base_offset
    return data[start:data.index(b"\0", start)].decode("mbcs" if os.name == "nt" else "latin-1")


class Installer(unittest.TestCase):
    def setUp(self):
        self.prefix = Prefix()
        self.addCleanup(self.prefix.close)
        self.install_dir = rf"{self.prefix.profile}\AppData\Local\Programs\Mirvale"
        self.shortcut = self.prefix.unix(
            rf"{self.prefix.profile}\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Velkor Clock.lnk")

    def test_installs_silently_for_the_user_starts_from_the_menu_entry_and_uninstalls_without_a_trace(self):
        p = self.prefix
        msi = module.package("first", ".msi")
        before = p.files()
        self.assertEqual(p.msiexec("/i", msi, "/qn"), 0)

        exe = rf"{self.install_dir}\mirvale.exe"
        with open(p.unix(exe), "rb") as installed, open(module.exe, "rb") as built:
            self.assertEqual(installed.read(), built.read())
        for name in ("LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
            self.assertTrue(os.path.isfile(p.unix(rf"{self.install_dir}\{name}")), name)
        self.assertEqual(link_target(self.shortcut).lower(), exe.lower())

        entries = p.entries()
        self.assertEqual(len(entries), 1, entries)
        (key, entry), = entries.items()
        product = key.rsplit("\\", 1)[1]
        self.assertEqual((entry["DisplayVersion"], entry["Publisher"]), (VERSION, "The Mirvale developers"))
        self.assertEqual(entry["UninstallString"].lower(), f"msiexec.exe /x{product}".lower())
        self.assertEqual(self._icon_file(p, product, entry), self._bell())

        proc, window = p.start(exe)
        self.assertIsNotNone(window, "the installed program showed no window")
        p.stop(proc)

        self.assertEqual(p.msiexec("/x", msi, "/qn"), 0)
        self.assertEqual(p.entries(), {})
        self.assertEqual(p.registry(r"HKCU\Software\Mirvale"), {})
        self.assertEqual(p.files() - before, set(), "left behind")
        self.assertEqual(before - p.files(), set(), "removed what was there before")

    def test_the_entry_gives_the_size_and_the_folder_and_the_uninstall_keeps_a_programs_folder_it_did_not_make(self):
        # %LOCALAPPDATA%\Programs is other programs' too: there, empty,
        # before the install, it stays after the uninstall.
        p = self.prefix
        msi = module.package("first", ".msi")
        programs = p.unix(rf"{p.profile}\AppData\Local\Programs")
        os.makedirs(programs)
        before = p.files()
        self.assertEqual(p.msiexec("/i", msi, "/qn"), 0)
        (entry,) = p.entries().values()
        self.assertEqual(entry["InstallLocation"].rstrip("\\").lower(), self.install_dir.lower())
        # In kilobytes: Windows Installer writes EstimatedSize from ARPSIZE
        # and its costing; Wine 8 writes 0 there and ARPSIZE as Size.
        files = sum(os.path.getsize(p.unix(rf"{self.install_dir}\{n}"))
                    for n in ("mirvale.exe", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"))
        size = int(entry["EstimatedSize"], 16) or int(entry.get("Size") or 0)
        self.assertEqual(size, -(-files // 1024), entry)
        self.assertEqual(p.msiexec("/x", msi, "/qn"), 0)
        self.assertTrue(os.path.isdir(programs), "the uninstall removed a folder it did not make")
        self.assertEqual(p.files() ^ before, set())

    def test_installing_again_or_a_later_version_keeps_one_entry_and_an_earlier_one_is_refused(self):
        p = self.prefix
        first, again = module.package("first", ".msi"), module.package("again", ".msi")
        later = module.package("later", ".msi", "1.0.1")
        before = p.files()
        # The same package twice, the same version built again (another
        # product code), then a later version.
        for msi, version in ((first, VERSION), (first, VERSION), (again, VERSION), (later, "1.0.1")):
            with self.subTest(msi=os.path.relpath(msi, module.tmp)):
                self.assertEqual(p.msiexec("/i", msi, "/qn"), 0)
                entries = p.entries()
                self.assertEqual([e["DisplayVersion"] for e in entries.values()], [version], entries)
                self.assertTrue(os.path.isfile(p.unix(rf"{self.install_dir}\mirvale.exe")))
                self.assertTrue(os.path.isfile(self.shortcut))
        self.assertNotEqual(p.msiexec("/i", first, "/qn"), 0, "an earlier version installed over a later one")
        self.assertEqual([e["DisplayVersion"] for e in p.entries().values()], ["1.0.1"])

        self.assertEqual(p.msiexec("/x", later, "/qn"), 0)
        self.assertEqual(p.entries(), {})
        self.assertEqual(p.files() ^ before, set())

    def test_installs_for_every_user_when_asked_to(self):
        p = self.prefix
        msi = module.package("first", ".msi")
        before = p.files()
        folder = r"C:\Program Files\Mirvale"
        self.assertEqual(p.msiexec("/i", msi, "ALLUSERS=1", f"INSTALLDIR={folder}", "/qn"), 0)
        exe = rf"{folder}\mirvale.exe"
        self.assertTrue(os.path.isfile(p.unix(exe)))
        # Windows puts it in the Start menu of all users; Wine 8 keeps the
        # installing user's for ALLUSERS=1 too.
        menus = [self.shortcut, p.unix(r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Velkor Clock.lnk")]
        self.assertEqual([link_target(m).lower() for m in menus if os.path.exists(m)], [exe.lower()])
        self.assertEqual([k.split("\\")[0] for k in p.entries()], ["HKEY_LOCAL_MACHINE"])
        self.assertEqual(p.msiexec("/x", msi, "/qn"), 0)
        self.assertEqual(p.entries(), {})
        self.assertEqual(p.files() ^ before, set())

    def _icon_file(self, p, product, entry):
        """The bytes of the entry's icon. Windows Installer shows the
        package's ARPPRODUCTICON as the entry's DisplayIcon; Wine 8 writes
        no DisplayIcon and keeps it as the product's ProductIcon."""
        icon = entry.get("DisplayIcon")
        if not icon:
            packed = "".join(self._packed(product))
            icon = p.registry(rf"HKCU\Software\Microsoft\Installer\Products\{packed}") \
                .get(rf"HKEY_CURRENT_USER\Software\Microsoft\Installer\Products\{packed}", {}).get("ProductIcon")
        self.assertTrue(icon, "the entry has no icon")
        with open(p.unix(icon.split(",")[0]), "rb") as f:
            return f.read()

    @staticmethod
    def _packed(product):
        """A product code as Windows Installer keys it: each group's digits
        in reverse, the last two groups by pairs of digits."""
        groups = product.strip("{}").split("-")
        for group in groups[:3]:
            yield group[::-1]
        for group in groups[3:]:
            yield "".join(group[i + 1] + group[i] for i in range(0, len(group), 2))

    @staticmethod
    def _bell():
        """The program file's icon: the bell at 16 and 32 pixels in 16
        colours, and at 48 and 256."""
        sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
        import exeicon
        icon = exeicon.program_icon()
        sizes = sorted((w or 256) for (w, _, _, _, _), _ in exeicon.entries_of(icon))
        assert sizes == [16, 32, 48, 256], sizes
        return icon


def msi_table(msi, table):
    """The rows of a table of a Windows Installer package, as dicts by
    column name, as msiinfo exports them."""
    text = subprocess.run(["msiinfo", "export", msi, table], capture_output=True, text=True, check=True).stdout
    names, _types, _keys, *rows = text.split("\r\n" if "\r\n" in text else "\n")
    return [dict(zip(names.split("\t"), row.split("\t"))) for row in rows if row]


class PackageSize(unittest.TestCase):
    def test_the_package_carries_what_windows_shows_the_size_in_apps_and_features_from(self):
        # Windows Installer writes the entry's EstimatedSize itself, from its
        # costing of what goes in: the File table's sizes, between
        # CostInitialize and CostFinalize, for the components of the
        # features installed, before it registers the product. ARPSIZE is
        # the package's own figure, in kilobytes (Wine 8 writes that alone,
        # as Size, and 0 as EstimatedSize).
        msi = module.package("first", ".msi")
        with tempfile.TemporaryDirectory() as unpacked:
            with zipfile.ZipFile(module.package("first", ".zip")) as z:
                z.extractall(unpacked)
            actual = {n: os.path.getsize(os.path.join(unpacked, n)) for n in os.listdir(unpacked)}
        files = msi_table(msi, "File")
        self.assertEqual({f["FileName"].split("|")[-1]: int(f["FileSize"]) for f in files}, actual)

        features = {f["Feature"] for f in msi_table(msi, "Feature") if 1 <= int(f["Level"]) <= 3}
        installed = {c["Component_"] for c in msi_table(msi, "FeatureComponents") if c["Feature_"] in features}
        local = {c["Component"] for c in msi_table(msi, "Component") if not int(c["Attributes"]) & 1}   # not from source
        self.assertLessEqual({f["Component_"] for f in files}, installed & local)

        order = {a["Action"]: int(a["Sequence"]) for a in msi_table(msi, "InstallExecuteSequence")}
        costing = ["CostInitialize", "FileCost", "CostFinalize", "InstallValidate", "InstallFiles", "RegisterProduct",
                   "PublishProduct"]
        self.assertEqual(sorted(costing, key=lambda a: order.get(a, -1)), costing, order)

        arp = {p["Property"]: p["Value"] for p in msi_table(msi, "Property")}
        self.assertEqual(int(arp["ARPSIZE"]), -(-sum(actual.values()) // 1024))


class PortableZip(unittest.TestCase):
    def test_unpacked_into_a_folder_the_exe_starts_and_shows_its_window(self):
        prefix = Prefix()
        self.addCleanup(prefix.close)
        folder = os.path.join(prefix.dir, "unpacked here")
        with zipfile.ZipFile(module.package("first", ".zip")) as z:
            self.assertEqual(sorted(z.namelist()), ["LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "mirvale.exe"])
            z.extractall(folder)
        with open(os.path.join(folder, "THIRD-PARTY-NOTICES.txt"), encoding="utf-8") as f:
            notices = f.read()
        for face in ("DejaVuSansCondensed-Bold.ttf", "tahoma.ttf", "ComicNeue-Regular.otf", "winpthreads"):
            self.assertIn(face, notices)
        self.assertIn("GNU LESSER GENERAL PUBLIC LICENSE", notices)   # the text itself, not Debian's path to it
        proc, window = prefix.start("Z:" + os.path.join(folder, "mirvale.exe").replace("/", "\\"))
        self.assertIsNotNone(window, "the unpacked program showed no window")
        prefix.stop(proc)


class Checksums(unittest.TestCase):
    def test_the_sha256_file_holds_both_packages_as_sha256sum_checks_them(self):
        folder = module.packages["first"]
        base = f"mirvale-{VERSION}-win64"
        with open(os.path.join(folder, base + ".sha256"), encoding="utf-8") as f:
            names = [re.fullmatch(r"[0-9a-f]{64}  (\S+)", line).group(1) for line in f.read().splitlines()]
        self.assertEqual(names, [base + ".zip", base + ".msi"])
        result = subprocess.run(["sha256sum", "--check", "--strict", base + ".sha256"], cwd=folder,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


def main():
    tools = ["wine", "wineboot", "wineserver", "wixl", "msibuild", "msiinfo", "Xvfb"]
    if not os.environ.get("MIRVALE_EXE"):
        tools.append("x86_64-w64-mingw32-g++")
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print("skipped: not installed:", " ".join(missing))
        return SKIPPED
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())

"""mirvale.exe read back as a Windows program file: 64-bit, a GUI program,
importing only what every Windows it supports has, from Windows 7 SP1 on;
its version, its icon and its manifest."""

import os
import re
import struct
import subprocess
import tempfile
import unittest

import pefile

EXE = os.environ.get("MIRVALE_EXE", "mirvale.exe")
MINGW = os.environ.get("MIRVALE_MINGW_CXX", "x86_64-w64-mingw32-g++")
SYSTEM_DLLS = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "SHELL32.DLL", "COMCTL32.DLL", "MSVCRT.DLL"}

# The Windows the program supports, as its manifest names them: 7, 8, 8.1,
# and 10, whose identifier Windows 11 shares.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",   # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",   # Windows 10 and 11
}
WINDOWS_7 = ["-D_WIN32_WINNT=0x0601", "-DWINVER=0x0601", "-DNTDDI_VERSION=0x06010000"]
LATEST = ["-D_WIN32_WINNT=0x0A00", "-DWINVER=0x0A00", "-DNTDDI_VERSION=0x0A00000C"]
HEADERS = ["windows.h", "shellapi.h", "commctrl.h", "shellscalingapi.h", "excpt.h", "errno.h", "io.h", "locale.h",
           "math.h", "process.h", "setjmp.h", "signal.h", "stdio.h", "stdlib.h", "string.h", "time.h", "wchar.h"]
# What the C run time's start-up code takes from msvcrt.dll, which every
# msvcrt.dll has had since long before Windows 7, and no header declares.
CRT_START_UP = {"__getmainargs", "__initenv", "__set_app_type", "_amsg_exit", "_commode", "_initterm", "_lock",
                "_unlock"}
# The functions of later Windows the program looks up at run time instead
# (platform/win32/dpi.cpp): the check must know each as one Windows 7 lacks.
LOOKED_UP = {"SetProcessDpiAwarenessContext", "GetDpiForWindow", "AdjustWindowRectExForDpi",
             "GetSystemMetricsForDpi", "SetProcessDpiAwareness", "GetDpiForMonitor"}


def undeclared(names, target):
    """Which of names mingw-w64's headers of the system DLLs and of msvcrt
    leave undeclared for a program built for target: those for Windows 7
    declare only what Windows 7 has."""
    with tempfile.TemporaryDirectory(prefix="mirvale-imports-") as tmp:
        source = os.path.join(tmp, "imports.c")
        with open(source, "w") as f:
            f.writelines("#include <%s>\n" % h for h in HEADERS)
            f.writelines("void f%d(void) { void *volatile p = (void *)&%s; (void)p; }\n" % (i, n)
                         for i, n in enumerate(names))
        result = subprocess.run([MINGW, "-x", "c", "-fsyntax-only", "-w", "-fmax-errors=0", *target, source],
                                capture_output=True, text=True)
    found = set(re.findall(r"[\u2018'](\w+)[\u2019'] undeclared", result.stderr))
    assert result.returncode == 0 or found, result.stderr[-2000:]
    return found


class ProgramFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)

    def resource(self, kind):
        """The data of every resource of one type, by name."""
        out = {}
        for entry in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if entry.id != kind:
                continue
            for item in entry.directory.entries:
                for language in item.directory.entries:
                    rva, size = language.data.struct.OffsetToData, language.data.struct.Size
                    out[item.id] = self.pe.get_data(rva, size)
        return out

    def test_a_64_bit_gui_program_that_needs_nothing_but_windows(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, 0x8664)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, 2, "a GUI program, with no console")
        imported = {e.dll.decode().upper() for e in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertLessEqual(imported, SYSTEM_DLLS, "DLLs that not every Windows has")

    def test_it_imports_nothing_that_windows_7_lacks(self):
        # The loader refuses a program that imports a function its system
        # does not have before the program runs a line. A function is
        # Windows 7's when the headers for Windows 7 declare it; those that
        # only later headers declare are later Windows'.
        imported = sorted({i.name.decode() for e in self.pe.DIRECTORY_ENTRY_IMPORT for i in e.imports if i.name})
        self.assertFalse(LOOKED_UP & set(imported), "looked up at run time, never imported")
        names = imported + sorted(LOOKED_UP)
        for_7, for_latest = undeclared(names, WINDOWS_7), undeclared(names, LATEST)
        self.assertLessEqual(LOOKED_UP, for_7 - for_latest, "the check does not know these as later Windows'")
        self.assertEqual(sorted((for_7 - for_latest) & set(imported)), [], "imported, and only later Windows have them")
        self.assertLessEqual(for_latest & set(imported), CRT_START_UP, "imported, and declared by no header")

    def test_the_version_block(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (0x00010000, 0))
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), (0x00010000, 0))
        strings, translations = {}, []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    strings[table.LangID] = {k.decode(): v.decode() for k, v in table.entries.items()}
            elif info.Key == b"VarFileInfo":
                translations = [v.entry for v in info.Var]
        self.assertEqual(list(strings), [b"040904B0"])
        table = strings[b"040904B0"]
        self.assertEqual((table["FileVersion"], table["ProductVersion"]), ("1.00", "1.00"))
        self.assertEqual((table["ProductName"], table["InternalName"]), ("Mirvale", "Mirvale"))
        self.assertTrue(table["CompanyName"])
        self.assertEqual(translations, [{b"Translation": "0x0409 0x04b0"}], "U.S. English, code page 1200")

    def test_the_icon_is_the_bell_at_every_size_explorer_asks_for(self):
        groups = self.resource(14)   # RT_GROUP_ICON
        self.assertEqual(len(groups), 1)
        group = next(iter(groups.values()))
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        sizes = sorted((group[6 + 14 * i] or 256) for i in range(count))
        self.assertEqual(kind, 1)
        self.assertEqual(sizes, [16, 32, 48, 256])
        # The first two are the bell of the clock window, 16 colours each.
        bits = sorted(struct.unpack_from("<H", group, 6 + 14 * i + 6)[0] for i in range(count)
                      if group[6 + 14 * i] in (16, 32))
        self.assertEqual(bits, [4, 4])

    def test_the_manifest_asks_for_per_monitor_density_and_the_common_controls(self):
        manifests = self.resource(24)   # RT_MANIFEST
        self.assertIn(1, manifests)
        text = manifests[1].decode()
        self.assertIn("PerMonitorV2", text)
        self.assertIn("Microsoft.Windows.Common-Controls", text)
        self.assertIn('version="6.0.0.0"', text)
        self.assertIn('level="asInvoker"', text)
        self.assertEqual(set(re.findall(r'<supportedOS Id="([^"]+)"', text)), SUPPORTED_OS)


if __name__ == "__main__":
    unittest.main()

"""mirvale.exe read back as a Windows program file: 64-bit, a GUI program,
importing only what every Windows has; its version, its icon and its
manifest."""

import os
import struct
import unittest

import pefile

EXE = os.environ.get("MIRVALE_EXE", "mirvale.exe")
SYSTEM_DLLS = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "SHELL32.DLL", "COMCTL32.DLL", "MSVCRT.DLL"}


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


if __name__ == "__main__":
    unittest.main()

"""The clock's StatusNotifierItem and the menu it exports, member by member
against the interface files hosts are built from, as Debian ships them:
KDE's (libkf5notifications-dev) and those of GNOME's AppIndicator
extension; and what the item answers for what it has not, or will not
change."""

import importlib.util
import os
import shutil
import unittest
import xml.etree.ElementTree as ET

from harness import XSession, wait_for

HAVE_SESSION_BUS = bool(shutil.which("dbus-daemon") and importlib.util.find_spec("dbus")
                        and importlib.util.find_spec("gi"))
if HAVE_SESSION_BUS:
    from gi.repository import Gio, GLib

ITEM, MENU = "org.kde.StatusNotifierItem", "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
APPINDICATOR = "/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com/interfaces-xml"
REFERENCES = [
    ("/usr/share/dbus-1/interfaces/kf5_org.kde.StatusNotifierItem.xml", ITEM, "/StatusNotifierItem"),
    (os.path.join(APPINDICATOR, "StatusNotifierItem.xml"), ITEM, "/StatusNotifierItem"),
    (os.path.join(APPINDICATOR, "DBusMenu.xml"), MENU, "/MenuBar"),
]
ICON_SIZES = [16, 22, 24, 32, 48, 64]


def members(xml, name):
    """An interface's methods (in and out signatures), properties (type and
    access) and signals (signature), by name."""
    root = ET.fromstring(xml)
    interface = root if root.tag == "interface" else root.find("interface[@name='%s']" % name)
    assert interface is not None and interface.get("name") == name, "no interface " + name

    def signature(element, direction=None):
        return "".join(a.get("type") for a in element.findall("arg")
                       if direction is None or (a.get("direction") or "in") == direction)
    return {
        "method": {m.get("name"): (signature(m, "in"), signature(m, "out")) for m in interface.findall("method")},
        "property": {p.get("name"): (p.get("type"), p.get("access")) for p in interface.findall("property")},
        "signal": {s.get("name"): signature(s) for s in interface.findall("signal")},
    }


# Arguments of the right types for each signature a reference declares.
SAMPLE = {"i": 0, "u": 0, "s": "", "v": None, "as": [], "ai": [], "a(isvu)": []}


def sample_args(signature):
    if not signature:
        return None
    types = []
    while signature:
        for t in sorted(SAMPLE, key=len, reverse=True):
            if signature.startswith(t):
                types.append(t)
                signature = signature[len(t):]
                break
        else:
            raise AssertionError("no sample for " + signature)
    return GLib.Variant("(%s)" % "".join(types),
                        tuple(GLib.Variant("i", 0) if t == "v" else SAMPLE[t] for t in types))


@unittest.skipUnless(HAVE_SESSION_BUS, "needs dbus-daemon, python3-dbus and python3-gi")
class ItemAndMenuInterfaces(unittest.TestCase):
    def setUp(self):
        self.s = XSession(wm=True, sni=True)
        self.addCleanup(self.s.stop)
        self.s.start()
        self.clock = self.s.start_clock()
        items = wait_for(self.s.sni_items, 3)
        self.assertEqual(len(items or []), 1, "the clock's item did not register")
        self.name = items[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.s.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.addCleanup(self.bus.close_sync, None)

    def call(self, path, interface, method, args=None):
        """The reply's values, or the name of the error it was answered with."""
        try:
            return self.bus.call_sync(self.name, path, interface, method, args, None, Gio.DBusCallFlags.NONE,
                                      5000, None).unpack()
        except GLib.Error as e:
            return Gio.DBusError.get_remote_error(e)

    def get(self, path, interface, name):
        reply = self.bus.call_sync(self.name, path, PROPERTIES, "Get", GLib.Variant("(ss)", (interface, name)),
                                   None, Gio.DBusCallFlags.NONE, 5000, None)
        return reply.get_child_value(0).get_variant()

    def test_every_member_the_references_declare_is_there_as_they_declare_it(self):
        found = [r for r in REFERENCES if os.path.exists(r[0])]
        if not found:
            self.skipTest("needs libkf5notifications-dev or gnome-shell-extension-appindicator")
        for reference, interface, path in found:
            with self.subTest(reference=os.path.basename(reference)):
                with open(reference) as f:
                    wanted = members(f.read(), interface)
                ours = members(self.call(path, "org.freedesktop.DBus.Introspectable", "Introspect")[0], interface)
                differ = ["%s %s: %r, not %r" % (kind, name, ours[kind].get(name), declared)
                          for kind in wanted for name, declared in wanted[kind].items()
                          if ours[kind].get(name) != declared]
                self.assertEqual(differ, [])
                # Each property holds a value of its type, and each method
                # is there to call (what it does with the samples is not
                # asked here: only that it knows the method).
                for name, (type_, _) in wanted["property"].items():
                    self.assertEqual(self.get(path, interface, name).get_type_string(), type_, name)
                for name, (arguments, _) in wanted["method"].items():
                    if name == "ContextMenu":
                        continue   # opens the clock menu, which another test closes
                    answer = self.call(path, interface, name, sample_args(arguments))
                    self.assertNotIn(answer, ("org.freedesktop.DBus.Error.UnknownMethod",
                                              "org.freedesktop.DBus.Error.UnknownInterface"), name)

    def test_the_bell_comes_at_every_size_hosts_draw_it(self):
        pixmaps = self.get("/StatusNotifierItem", ITEM, "IconPixmap").unpack()
        self.assertEqual([(w, h) for w, h, _ in pixmaps], [(n, n) for n in ICON_SIZES])
        for w, h, argb in pixmaps:
            self.assertEqual(len(argb), w * h * 4)
            opaque = sum(1 for i in range(0, len(argb), 4) if argb[i] == 255)
            self.assertGreater(opaque, w * h // 4, "the %d px bell is nearly empty" % w)

    def test_what_the_item_has_not_or_keeps_is_answered_as_d_bus_has_it(self):
        error = "org.freedesktop.DBus.Error."
        title = GLib.Variant("(ssv)", (ITEM, "Title", GLib.Variant("s", "x")))
        cases = [
            ("an unknown method", "/StatusNotifierItem", ITEM, "Explode", None, error + "UnknownMethod"),
            ("an unknown interface", "/StatusNotifierItem", "org.example.Nothing", "Activate",
             GLib.Variant("(ii)", (0, 0)), error + "UnknownInterface"),
            ("a property set", "/StatusNotifierItem", PROPERTIES, "Set", title, error + "PropertyReadOnly"),
            ("a property it has not set", "/StatusNotifierItem", PROPERTIES, "Set",
             GLib.Variant("(ssv)", (ITEM, "Colour", GLib.Variant("s", "x"))), error + "UnknownProperty"),
            ("a property of another interface", "/StatusNotifierItem", PROPERTIES, "Get",
             GLib.Variant("(ss)", ("org.example.Nothing", "Title")), error + "UnknownInterface"),
            ("a property of no interface named", "/StatusNotifierItem", PROPERTIES, "Get",
             GLib.Variant("(ss)", ("", "Title")), (GLib.Variant("s", "Velkor Clock"),)),
            ("the tip, its text the form's caption", "/StatusNotifierItem", PROPERTIES, "Get",
             GLib.Variant("(ss)", (ITEM, "ToolTip")), None),
            ("an activation token", "/StatusNotifierItem", ITEM, "ProvideXdgActivationToken",
             GLib.Variant("(s)", ("mutter-1234-5_TIME42",)), ()),
            ("an activation token of control characters", "/StatusNotifierItem", ITEM,
             "ProvideXdgActivationToken", GLib.Variant("(s)", ("a\nb",)), error + "InvalidArgs"),
            ("an unknown method of the menu", "/MenuBar", MENU, "Explode", None, error + "UnknownMethod"),
            ("a menu property set", "/MenuBar", PROPERTIES, "Set",
             GLib.Variant("(ssv)", (MENU, "Version", GLib.Variant("u", 4))), error + "PropertyReadOnly"),
        ]
        for what, path, interface, method, args, expected in cases:
            with self.subTest(what):
                answer = self.call(path, interface, method, args)
                if what.startswith("the tip"):
                    self.assertEqual(answer[0][2], "Form1")
                elif isinstance(expected, tuple):
                    self.assertEqual(answer, tuple(v.unpack() for v in expected))
                else:
                    self.assertEqual(answer, expected)
        self.assertTrue(self.clock.running())

    def test_no_ids_ask_for_every_item_of_the_menu(self):
        every = self.call("/MenuBar", MENU, "GetGroupProperties", GLib.Variant("(aias)", ([], [])))[0]
        _, layout = self.call("/MenuBar", MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])))

        def ids(node):
            return [node[0]] + [i for child in node[2] for i in ids(child)]
        self.assertEqual([i for i, _ in every], ids(layout), "every item, the root first, in the menu's order")
        labels = [p.get("label") for _, p in every]
        self.assertEqual(labels, [None, "_Option", "_Display second Hand", "_Always remain at Top",
                                  "_About Velkor Clock...", None, "E_xit"])


if __name__ == "__main__":
    unittest.main()

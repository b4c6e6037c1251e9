"""A tray host as Xfce's panel and Ubuntu's AppIndicator extension are one:
it reads the menu a StatusNotifierItem exports over D-Bus
(com.canonical.dbusmenu, at the path of the item's Menu property), asks
AboutToShow and GetLayout before it shows it, sends Event "clicked" for the
item chosen, and hears LayoutUpdated and ItemsPropertiesUpdated when the menu changes."""

import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
WATCHER = "org.kde.StatusNotifierWatcher"


class Item:
    """One entry of the layout: its id, properties and the entries under it."""

    def __init__(self, struct):
        self.id = int(struct[0])
        self.properties = {str(k): v for k, v in struct[1].items()}
        self.children = [Item(child) for child in struct[2]]

    def get(self, name, default=None):
        return self.properties.get(name, default)

    @property
    def label(self):
        return str(self.get("label", ""))

    @property
    def separator(self):
        return self.get("type") == "separator"

    @property
    def checked(self):
        return self.get("toggle-type") == "checkmark" and self.get("toggle-state") == 1

    def find(self, label):
        for child in self.children:
            if child.label == label:
                return child
            found = child.find(label)
            if found:
                return found
        return None

    def outline(self):
        """The menu as (label, checked, outline of its submenu) tuples, "-" for a separator."""
        return [("-" if c.separator else (c.label, c.checked, c.outline())) for c in self.children]


class MenuHost:
    def __init__(self, session, item):
        loop = dbus.mainloop.glib.DBusGMainLoop()
        self.bus = dbus.bus.BusConnection(session.env["DBUS_SESSION_BUS_ADDRESS"], mainloop=loop)
        self.updates = []
        service, _, path = item.partition("/")
        self.service = service
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        watcher.RegisterStatusNotifierHost(self.bus.get_unique_name(), dbus_interface=WATCHER)
        item_object = self.bus.get_object(service, "/" + (path or "StatusNotifierItem"))
        self.item_properties = item_object.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
        self.menu_path = str(self.item_properties["Menu"])
        self.menu = self.bus.get_object(service, self.menu_path)
        # What the host is told: a new layout, or new properties of items
        # it has (their check marks).
        self.bus.add_signal_receiver(lambda revision, parent: self.updates.append(("layout", int(revision))),
                                     signal_name="LayoutUpdated", dbus_interface=MENU, bus_name=service,
                                     path=self.menu_path)
        self.bus.add_signal_receiver(lambda updated, removed: self.updates.append(("properties", updated, removed)),
                                     signal_name="ItemsPropertiesUpdated", dbus_interface=MENU, bus_name=service,
                                     path=self.menu_path)

    def call(self, method, *args, **kw):
        return getattr(self.menu, method)(*args, dbus_interface=MENU, **kw)

    def call_as(self, method, signature, *args):
        """A call with arguments of the host's own choosing, right or wrong."""
        return self.bus.call_blocking(self.service, self.menu_path, MENU, method, signature, args)

    def layout(self):
        """What the host shows: AboutToShow for the root, then the whole layout."""
        self.call("AboutToShow", dbus.Int32(0))
        revision, root = self.call("GetLayout", dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"))
        return int(revision), Item(root)

    def click(self, item_id):
        self.call("Event", dbus.Int32(item_id), "clicked", dbus.Int32(0, variant_level=1),
                  dbus.UInt32(int(time.time())))

    def pump(self, seconds=0.0):
        """Lets the signals in that have come."""
        deadline = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.02)

    def wait_for_update(self, seen, timeout=3.0):
        """Pumps until an update beyond the first seen ones came."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.pump()
            if len(self.updates) > seen:
                return True
            time.sleep(0.02)
        return False

    def close(self):
        self.bus.close()


class AppliedMenu:
    """The menu as a host shows it that keeps what it was told and applies
    only what comes, as GNOME's AppIndicator extension does: the layout read
    with the item types alone, the properties of each new item read once,
    then ItemsPropertiesUpdated applied as it comes (a property removed
    goes back to its default), and the layout read again on LayoutUpdated."""

    def __init__(self, host):
        self.host = host
        self.items = {}      # id -> the properties applied
        self.children = {}   # id -> the ids under it
        host.bus.add_signal_receiver(self._properties, signal_name="ItemsPropertiesUpdated", dbus_interface=MENU,
                                     bus_name=host.service, path=host.menu_path)
        host.bus.add_signal_receiver(lambda revision, parent: self._read_layout(), signal_name="LayoutUpdated",
                                     dbus_interface=MENU, bus_name=host.service, path=host.menu_path)
        host.call("AboutToShow", dbus.Int32(0))
        self._read_layout()

    def _read_layout(self):
        _, root = self.host.call("GetLayout", dbus.Int32(0), dbus.Int32(-1),
                                 dbus.Array(["type", "children-display"], signature="s"))
        new = []

        def walk(node):
            item_id = int(node[0])
            if item_id not in self.items:
                self.items[item_id] = {}
                new.append(item_id)
            self.items[item_id].update({str(k): v for k, v in node[1].items()})
            self.children[item_id] = [int(c[0]) for c in node[2]]
            for child in node[2]:
                walk(child)
        walk(root)
        if new:
            for item_id, properties in self.host.call("GetGroupProperties", dbus.Array(new, signature="i"),
                                                      dbus.Array([], signature="s")):
                self.items[int(item_id)].update({str(k): v for k, v in properties.items()})

    def _properties(self, updated, removed):
        for item_id, properties in updated:
            if int(item_id) in self.items:
                self.items[int(item_id)].update({str(k): v for k, v in properties.items()})
        for item_id, names in removed:
            for name in names:
                self.items.get(int(item_id), {}).pop(str(name), None)

    def shown(self, item_id=0):
        """What the host shows under an item: (label, ticked, what is under it), "-" for a separator."""
        out = []
        for child in self.children.get(item_id, []):
            p = self.items[child]
            if p.get("type") == "separator":
                out.append("-")
            else:
                ticked = p.get("toggle-type") == "checkmark" and p.get("toggle-state") == 1
                out.append((str(p.get("label", "")), ticked, self.shown(child)))
        return out

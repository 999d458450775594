#!/usr/bin/env python3
"""A StatusNotifier watcher and host for the end-to-end suite.

It owns org.kde.StatusNotifierWatcher on the session bus, says a host is
present, keeps the list of registered items and drops an item when its
owner leaves the bus, as the trays of Xfce, KDE and sway do. The tests then
talk to the items themselves, the way a host does on a click: Activate,
ContextMenu with a place, or the item's menu over DBusMenu.

A hung panel, for the tests of one: with --silent it owns the name and
answers nothing; with --silent=register it answers all but the items'
registrations; with --silent=after-first it answers the first question (no
host) and nothing after it.
"""

import sys

from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
XML = f"""
<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""

items = []  # "bus name/object path" as the watcher lists them


silent = next((a.split("=", 1)[1] if "=" in a else "all" for a in sys.argv[1:] if a.startswith("--silent")), None)


def main():
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(XML)

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # A bus name means the usual path; a path means the caller's name.
            entry = f"{sender}{service}" if service.startswith("/") else f"{service}/StatusNotifierItem"
            if entry not in items:
                items.append(entry)
                conn.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                                 GLib.Variant("(s)", (entry,)))
                print(f"registered {entry}", flush=True)
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", silent != "after-first"),
                "ProtocolVersion": GLib.Variant("i", 0)}[prop]

    def on_owner_changed(conn, sender, path, iface, signal, params):
        name, old, new = params.unpack()
        if new:
            return
        for entry in [e for e in items if e.split("/", 1)[0] == name]:
            items.remove(entry)
            conn.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemUnregistered",
                             GLib.Variant("(s)", (entry,)))
            print(f"unregistered {entry}", flush=True)

    answered = []  # the calls let through, in after-first mode

    def swallow(conn, msg, incoming):
        # Calls that are dropped here are never answered: the caller waits its whole timeout.
        if incoming and msg.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
            if silent == "after-first" and not answered:
                answered.append(msg.get_member())
                return msg
            if silent in ("all", "after-first") or msg.get_member() == "RegisterStatusNotifierItem":
                print(f"swallowed {msg.get_interface()}.{msg.get_member()}", flush=True)
                return None
        return msg

    def on_bus(conn, name):
        if silent:
            conn.add_filter(swallow)
        conn.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)
        conn.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                              "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, on_owner_changed)

    def on_name(conn, name):
        print("watching", flush=True)

    def on_lost(conn, name):
        print(f"cannot own {name}", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())

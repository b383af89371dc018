#!/usr/bin/python3
"""Reads what a running GTK program shows, through its accessibility tree.

    a11y-query.py tree APP              every widget of APP that is showing,
                                        one a line: role, name, states,
                                        value, text (tab-separated)
    a11y-query.py find APP ROLE NAME    "X Y W H" on screen of the first
                                        showing widget of that role and
                                        name; exit 1 when there is none

APP is the program's name as it registers itself (its binary's name for
GTK programs).  Runs in the session of the program: the same DISPLAY and
D-Bus session bus, as the same user.

It walks the tree with plain D-Bus calls (GetChildren, GetState, ...)
rather than through libatspi: on first meeting a program, libatspi asks for
the program's whole cache of accessible objects, stale ones included, and
xscreensaver-settings ends itself on the GLib critical that Atk raises for
one of those once its Settings dialog has been opened.
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

ACCESSIBLE = "org.a11y.atspi.Accessible"
# Bits of AT-SPI's state set (AtspiStateType).
STATES = {"checked": 4, "focused": 12, "selected": 23, "showing": 25}
SHOWING = STATES["showing"]
SCREEN_COORDS = 0


class Node:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, name, path

    def call(self, interface, method, args=None, reply=None):
        return self.bus.call_sync(self.name, self.path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def prop(self, interface, name):
        return self.call("org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, name)), "(v)")[0]

    def children(self):
        return [Node(self.bus, n, p) for n, p in self.call(ACCESSIBLE, "GetChildren", None, "(a(so))")[0]]

    def role(self):
        return self.call(ACCESSIBLE, "GetRoleName", None, "(s)")[0]

    def label(self):
        return " ".join(self.prop(ACCESSIBLE, "Name").split())

    def states(self):
        low, high = self.call(ACCESSIBLE, "GetState", None, "(au)")[0]
        bits = low | high << 32
        return {k for k, v in STATES.items() if bits >> v & 1}

    def interfaces(self):
        return self.call(ACCESSIBLE, "GetInterfaces", None, "(as)")[0]

    def extents(self):
        return self.call("org.a11y.atspi.Component", "GetExtents",
                         GLib.Variant("(u)", (SCREEN_COORDS,)), "((iiii))")[0]


def windows(app_name):
    """The top-level windows of the program that registered as app_name."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    desktop = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for app in desktop.children():
        try:
            if app.label() == app_name:
                yield from app.children()
        except GLib.Error:
            pass  # a program that went away


def widgets(node):
    """The node and everything below it that is showing, depth first, with
    each one's states.  A widget that goes away while we walk is left out,
    with whatever was below it."""
    try:
        states = node.states()
        if "showing" not in states:
            return
        children = node.children()
    except GLib.Error:
        return
    yield node, states
    for child in children:
        yield from widgets(child)


def describe(node, states):
    value = text = ""
    interfaces = node.interfaces()
    if "org.a11y.atspi.Value" in interfaces:
        value = "%g/%g..%g" % tuple(node.prop("org.a11y.atspi.Value", p)
                                    for p in ("CurrentValue", "MinimumValue", "MaximumValue"))
    if "org.a11y.atspi.Text" in interfaces:
        count = node.prop("org.a11y.atspi.Text", "CharacterCount")
        text = node.call("org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, count)), "(s)")[0]
    flags = ",".join(k for k in STATES if k in states)
    return "\t".join([node.role(), node.label(), flags, value, " ".join(text.split())])


def main(argv):
    if len(argv) == 2 and argv[0] == "tree":
        for window in windows(argv[1]):
            for node, states in widgets(window):
                try:
                    print(describe(node, states))
                except GLib.Error:
                    pass
        return 0
    if len(argv) == 4 and argv[0] == "find":
        role, name = argv[2], argv[3]
        for window in windows(argv[1]):
            for node, _ in widgets(window):
                try:
                    if node.role() == role and node.label() == name:
                        print(*node.extents())
                        return 0
                except GLib.Error:
                    pass
        return 1
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

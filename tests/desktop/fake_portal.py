#!/usr/bin/python3
"""The desktop portal's GlobalShortcuts on the session bus, as far as the program uses it.
Test-only calls: test.Portal.Emit(name, odd) sends Activated for the bound session (odd: of the wrong
type), test.Portal.Close() closes that session. FAKE_PORTAL_HANG=Method never answers that method."""
import os, sys
from gi.repository import Gio, GLib

PATH, IFACE = "/org/freedesktop/portal/desktop", "org.freedesktop.portal.GlobalShortcuts"
INFO = Gio.DBusNodeInfo.new_for_xml(f"""<node>
<interface name="{IFACE}"><property name="version" type="u" access="read"/>
 <method name="CreateSession"><arg type="a{{sv}}"/><arg type="o" direction="out"/></method>
 <method name="BindShortcuts"><arg type="o"/><arg type="a(sa{{sv}})"/><arg type="s"/>
  <arg type="a{{sv}}"/><arg type="o" direction="out"/></method></interface>
<interface name="org.freedesktop.host.portal.Registry">
 <method name="Register"><arg type="s"/><arg type="a{{sv}}"/></method></interface>
<interface name="test.Portal"><method name="Emit"><arg type="s"/><arg type="b"/></method>
 <method name="Close"/></interface></node>""")
session = [None]


def call(bus, sender, path, iface, method, args, invocation):
    options = args[-1] if args else {}
    if method == os.environ.get("FAKE_PORTAL_HANG"):
        return
    if method in ("CreateSession", "BindShortcuts"):
        request = f"{PATH}/request/{sender[1:].replace('.', '_')}/{options['handle_token']}"
        invocation.return_value(GLib.Variant("(o)", (request,)))
        if method == "CreateSession":
            session[0] = f"{PATH}/session/{sender[1:].replace('.', '_')}/{options['session_handle_token']}"
            results = {"session_handle": GLib.Variant("s", session[0])}
        else:
            results = {"shortcuts": GLib.Variant("a(sa{sv})", [(n, {}) for n, _ in args[1]])}
            print("bound", flush=True)
        bus.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                        GLib.Variant("(ua{sv})", (0, results)))
        return
    if method == "Emit":
        odd = GLib.Variant("(sst)", (session[0], args[0], 0))
        bus.emit_signal(None, PATH, IFACE, "Activated", odd if args[1] else
                        GLib.Variant("(osta{sv})", (session[0], args[0], 0, {})))
    elif iface == "test.Portal" and method == "Close":
        bus.emit_signal(None, session[0], "org.freedesktop.portal.Session", "Closed",
                        GLib.Variant("(a{sv})", ({},)))
    invocation.return_value(None)


def acquired(bus, name):
    for iface in INFO.interfaces:
        bus.register_object(PATH, iface, call, lambda *a: GLib.Variant("u", 1), None)
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", 0, acquired, None,
                 lambda *a: sys.exit(1))
GLib.MainLoop().run()

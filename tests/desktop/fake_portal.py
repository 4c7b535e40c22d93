#!/usr/bin/python3
"""The desktop portal's GlobalShortcuts as far as the program uses it, taking the name from any
other; prints "asked" at each BindShortcuts and "bound SESSION". FAKE_PORTAL_HANG=Method never
answers it ("all": none); FAKE_PORTAL_ANSWER=N answers BindShortcuts with code N. Test-only:
test.Portal.Emit(name, odd) sends Activated for the last session (odd: wrongly typed), Close()
closes it. With "backend": a back end printing "closed PATH" for each session closed in it."""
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
HANG, session = os.environ.get("FAKE_PORTAL_HANG"), [None]


def call(bus, sender, path, iface, method, args, invocation):
    options = args[-1] if args else {}
    if HANG in (method, "all"):
        return
    if method in ("CreateSession", "BindShortcuts"):
        request = f"{PATH}/request/{sender[1:].replace('.', '_')}/{options['handle_token']}"
        invocation.return_value(GLib.Variant("(o)", (request,)))
        code = 0
        if method == "CreateSession":
            session[0] = f"{PATH}/session/{sender[1:].replace('.', '_')}/{options['session_handle_token']}"
            results = {"session_handle": GLib.Variant("s", session[0])}
        else:
            print("asked", flush=True)
            code = int(os.environ.get("FAKE_PORTAL_ANSWER", "0"))
            results = {"shortcuts": GLib.Variant("a(sa{sv})", [(n, {}) for n, _ in args[1]])} if code == 0 else {}
            print(f"bound {session[0]}" if code == 0 else "refused", flush=True)
        bus.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                        GLib.Variant("(ua{sv})", (code, results)))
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


def backend(bus, message, incoming):  # a back end knows its sessions at any path
    if message.get_message_type() == Gio.DBusMessageType.METHOD_CALL and message.get_member() == "Close":
        print("closed", message.get_path(), flush=True)
        bus.send_message(message.new_method_reply(), Gio.DBusSendMessageFlags.NONE)
        return None
    return message


if sys.argv[1:] == ["backend"]:
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.add_filter(backend)
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.impl.portal.desktop.test", 0,
                                   lambda *a: print("ready", flush=True), None)
else:
    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop",
                     Gio.BusNameOwnerFlags.ALLOW_REPLACEMENT | Gio.BusNameOwnerFlags.REPLACE,
                     acquired, None, lambda *a: os._exit(0))
GLib.MainLoop().run()

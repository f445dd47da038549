#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drag and drop a text/uri-list onto an X window as a file manager does, by the
XDND protocol (version 5): enter, a position at the window's centre, and a drop
if the window accepts; the drop's data is handed over through the XdndSelection
when the window asks for it. Usage: xdnd-drop.py WINDOW_ID URI...  (DISPLAY set)
Prints "accepted" and exits 0 once the window has finished the drop; prints
"refused" and exits 3 when it does not accept the drag (the drag then leaves);
exits 1 when the window does not answer within 5 s, 2 when it takes no drops."""
import select, sys, time
from Xlib import X, Xatom, display, protocol

LIMIT = 5.0


def main():
    target_id = int(sys.argv[1], 0)
    data = "".join(u + "\r\n" for u in sys.argv[2:]).encode()
    d = display.Display()
    atom = d.intern_atom
    target = d.create_resource_object("window", target_id)
    aware = target.get_full_property(atom("XdndAware"), Xatom.ATOM)
    if not aware:
        print("window 0x%x takes no drops" % target_id, file=sys.stderr)
        return 2
    version = min(5, aware.value[0])
    root = d.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    uri_list = atom("text/uri-list")
    source.set_selection_owner(atom("XdndSelection"), X.CurrentTime)

    def send(kind, values):
        target.send_event(protocol.event.ClientMessage(
            window=target, client_type=atom(kind), data=(32, (values + [0] * 5)[:5])),
            event_mask=X.NoEventMask)
        d.flush()

    geometry = target.get_geometry()
    at = root.translate_coords(target, geometry.width // 2, geometry.height // 2)
    send("XdndEnter", [source.id, version << 24, uri_list])
    send("XdndPosition", [source.id, 0, (at.x << 16) | at.y, X.CurrentTime,
                          atom("XdndActionCopy")])
    end = time.monotonic() + LIMIT
    dropped = False
    while time.monotonic() < end:
        while d.pending_events():
            ev = d.next_event()
            if ev.type == X.ClientMessage and ev.client_type == atom("XdndStatus"):
                if dropped:
                    continue
                if not ev.data[1][1] & 1:
                    send("XdndLeave", [source.id])
                    d.sync()
                    print("refused")
                    return 3
                send("XdndDrop", [source.id, 0, X.CurrentTime])
                dropped = True
            elif ev.type == X.SelectionRequest:
                reply = protocol.event.SelectionNotify(
                    time=ev.time, requestor=ev.requestor, selection=ev.selection,
                    target=ev.target, property=X.NONE)
                if ev.target == uri_list:
                    ev.requestor.change_property(ev.property, uri_list, 8, data)
                    reply = protocol.event.SelectionNotify(
                        time=ev.time, requestor=ev.requestor, selection=ev.selection,
                        target=ev.target, property=ev.property)
                ev.requestor.send_event(reply)
                d.flush()
            elif ev.type == X.ClientMessage and ev.client_type == atom("XdndFinished"):
                d.sync()
                print("accepted")
                return 0
        select.select([d.fileno()], [], [], 0.05)
    print("window 0x%x did not answer the drag" % target_id, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())

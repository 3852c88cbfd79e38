"""Drops files on an X window the way a file manager does: the XDND
protocol, spoken by a small source window of our own. Wine turns such a drop
into WM_DROPFILES (or an OLE drop) for the Windows window under the point,
just as a drop from Explorer arrives on Windows.

Used by the tests through drop_files(); by hand:
    DISPLAY=:N python3 xdnd_drop.py X_WINDOW X Y PATH...
"""
import ctypes
import ctypes.util
import os
import select
import sys
import time
import urllib.parse

XDND_VERSION = 5
CLIENT_MESSAGE, SELECTION_REQUEST, SELECTION_NOTIFY = 33, 30, 31
PROP_MODE_REPLACE = 0
NO_EVENT_MASK = 0
CURRENT_TIME = 0

c_window = ctypes.c_ulong
c_atom = ctypes.c_ulong


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", c_window), ("message_type", c_atom),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XSelectionRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", c_window), ("requestor", c_window),
                ("selection", c_atom), ("target", c_atom), ("property", c_atom), ("time", ctypes.c_ulong)]


class XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", c_window), ("selection", c_atom),
                ("target", c_atom), ("property", c_atom), ("time", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent),
                ("xselectionrequest", XSelectionRequestEvent), ("xselection", XSelectionEvent),
                ("pad", ctypes.c_long * 24)]


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = c_atom
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XDefaultRootWindow.restype = c_window
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XCreateSimpleWindow.restype = c_window
    lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, c_window] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + \
        [ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    lib.XSetSelectionOwner.argtypes = [ctypes.c_void_p, c_atom, c_window, ctypes.c_ulong]
    lib.XChangeProperty.argtypes = [ctypes.c_void_p, c_window, c_atom, c_atom, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, c_window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    lib.XDestroyWindow.argtypes = [ctypes.c_void_p, c_window]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


def uri_list(paths):
    """text/uri-list: one file URI per line, CR LF after each."""
    return "".join("file://" + urllib.parse.quote(os.path.abspath(p)) + "\r\n" for p in paths).encode()


class DropFailed(Exception):
    pass


def drop_files(display_name, target, x, y, paths, timeout=15.0):
    """Drags `paths` onto X window `target` and drops them at root point
    (x, y). Returns True when the target accepted the drop and finished it."""
    x11 = _xlib()
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise DropFailed("cannot open display %s" % display_name)
    atom = lambda name: x11.XInternAtom(display, name.encode(), 0)
    selection, uri_type, action_copy = atom("XdndSelection"), atom("text/uri-list"), atom("XdndActionCopy")
    source = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
    x11.XSetSelectionOwner(display, selection, source, CURRENT_TIME)
    data = uri_list(paths)

    def send(message, *values):
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = target
        event.xclient.message_type = atom(message)
        event.xclient.format = 32
        event.xclient.l[0] = source
        for i, value in enumerate(values, start=1):
            event.xclient.l[i] = value
        x11.XSendEvent(display, target, 0, NO_EVENT_MASK, ctypes.byref(event))
        x11.XFlush(display)

    def answer_selection_request(request):
        reply = XEvent()
        reply.xselection.type = SELECTION_NOTIFY
        reply.xselection.requestor = request.requestor
        reply.xselection.selection = request.selection
        reply.xselection.target = request.target
        reply.xselection.time = request.time
        reply.xselection.property = 0
        if request.target == uri_type and request.property:
            x11.XChangeProperty(display, request.requestor, request.property, uri_type, 8, PROP_MODE_REPLACE,
                                data, len(data))
            reply.xselection.property = request.property
        x11.XSendEvent(display, request.requestor, 0, NO_EVENT_MASK, ctypes.byref(reply))
        x11.XFlush(display)

    def wait_for(message, deadline):
        """Serves selection requests until `message` arrives for our window."""
        wanted = atom(message)
        event = XEvent()
        while True:
            while x11.XPending(display):
                x11.XNextEvent(display, ctypes.byref(event))
                if event.type == SELECTION_REQUEST:
                    answer_selection_request(event.xselectionrequest)
                elif event.type == CLIENT_MESSAGE and event.xclient.message_type == wanted:
                    return list(event.xclient.l)
            left = deadline - time.monotonic()
            if left <= 0:
                raise DropFailed("no %s from the target" % message)
            select.select([x11.XConnectionNumber(display)], [], [], left)

    try:
        deadline = time.monotonic() + timeout
        send("XdndEnter", XDND_VERSION << 24, uri_type, 0, 0)
        send("XdndPosition", 0, (x << 16) | y, CURRENT_TIME, action_copy)
        status = wait_for("XdndStatus", deadline)
        if not status[1] & 1:
            send("XdndLeave", 0)
            return False
        send("XdndDrop", 0, CURRENT_TIME)
        finished = wait_for("XdndFinished", deadline)
        return bool(finished[1] & 1) or finished[1] == 0
    finally:
        x11.XDestroyWindow(display, source)
        x11.XCloseDisplay(display)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    accepted = drop_files(os.environ["DISPLAY"], int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:])
    print("accepted" if accepted else "refused")

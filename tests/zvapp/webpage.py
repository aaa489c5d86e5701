#!/usr/bin/python3
"""The pages of the program's web views, for the road tests: their content
is not on the accessibility bus (the web view is one element there), so a
road asks the page itself through the web engine's debugging port (the
road library sets QTWEBENGINE_REMOTE_DEBUGGING before the program starts;
the program's pages are listed there with their address).

    webpage.py eval PORT ADDRESS EXPRESSION
        prints the value of a script expression in the shown page whose
        address contains ADDRESS (nothing when there is no such page yet)
    webpage.py view WINDOW "WIDTH HEIGHT"
        prints "x y", the top left corner on the screen of the web view of
        the window WINDOW (a title pattern), from the bus; of several views
        the one of that size (the page's own); the window is raised
"""
import base64, json, os, socket, struct, sys, time, urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

def recv_exact(s, n):
    out = b""
    while len(out) < n:
        chunk = s.recv(n - len(out))
        if not chunk:
            raise EOFError
        out += chunk
    return out

def evaluate(page, expression):
    hostport, path = page["webSocketDebuggerUrl"][5:].split("/", 1)
    host, wsport = hostport.split(":")
    s = socket.create_connection((host, int(wsport)), timeout=10)
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, hostport, key)).encode())
    head = b""
    while b"\r\n\r\n" not in head:
        head += recv_exact(s, 1)
    data = json.dumps({"id": 1, "method": "Runtime.evaluate",
                       "params": {"expression": expression, "returnByValue": True}}).encode()
    mask = os.urandom(4)
    n = len(data)
    frame = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n))
    s.sendall(frame + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
    while True:
        message = b""
        while True:
            b0, b1 = recv_exact(s, 2)
            size = b1 & 0x7f
            if size == 126:
                size = struct.unpack(">H", recv_exact(s, 2))[0]
            elif size == 127:
                size = struct.unpack(">Q", recv_exact(s, 8))[0]
            message += recv_exact(s, size)
            if b0 & 0x80:
                break
        answer = json.loads(message.decode())
        if answer.get("id") == 1:
            return answer.get("result", {}).get("result", {}).get("value")

def page_of(port, address):
    """The shown page of that address: a closed form's page may linger
    hidden beside the page of the form shown now."""
    with urllib.request.urlopen("http://127.0.0.1:%s/json" % port, timeout=5) as r:
        pages = [p for p in json.load(r) if p.get("type") == "page" and address in p.get("url", "")]
    shown = [p for p in pages if evaluate(p, "document.visibilityState") == "visible"]
    return (shown or pages or [None])[0]


def cmd_eval(port, address, expression):
    try:
        page = page_of(port, address)
        value = evaluate(page, expression) if page else None
    except Exception:
        value = None
    print("" if value is None else value if isinstance(value, str) else json.dumps(value, ensure_ascii=False))


def cmd_view(window, size_text):
    import pyatspi
    import ui
    size = tuple(int(v) for v in size_text.split())
    deadline = time.monotonic() + 20
    while True:
        views = []
        for w in ui.top_windows(window):
            for a in ui.walk(w):
                # The page's root has no place of its own: the view around it has.
                view = a.parent if ui.role_of(a) == "document web" else None
                if view is not None and ui.has_place(view):
                    views.append((view.queryComponent().getExtents(pyatspi.DESKTOP_COORDS), view))
        if views:
            fitting = [v for v in views if (v[0].width, v[0].height) == size] or views
            ui.activate_window(fitting[0][1], always_raise=True)
            print(fitting[0][0].x, fitting[0][0].y)
            sys.exit(0)
        if time.monotonic() > deadline:
            sys.exit("no web view in the window %r" % window)
        time.sleep(0.2)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "eval":
        cmd_eval(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 4 and sys.argv[1] == "view":
        cmd_view(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)

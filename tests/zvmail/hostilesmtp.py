#!/usr/bin/python3
"""A hostile SMTP server for the mail tests, on 127.0.0.1 only.

    hostilesmtp.py MODE PORT

MODE "endless": a greeting of continuation lines that never ends;
"dribble": a greeting sent one byte every 4 seconds; "noline": bytes
without a line feed, as fast as the client reads them. Prints "ready" once
listening, then for each client "cut N" when the client closed the
connection while the server still sent (N: the bytes sent by then), or
"whole" when it sent all it had; serves one client after another, ends when
stdin closes.
"""

import socket
import sys
import threading
import time

mode, port = sys.argv[1], int(sys.argv[2])
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(8)


def serve(conn):
    sent = 0
    try:
        if mode == "endless":
            line = b"220-" + b"x" * 200 + b"\r\n"
            chunk = line * 256
            while True:
                conn.sendall(chunk)
                sent += len(chunk)
        elif mode == "dribble":
            for b in b"220 slow.example ESMTP\r\n":
                conn.sendall(bytes([b]))
                sent += 1
                time.sleep(4)
            print("whole", flush=True)
        else:
            chunk = b"2" * 65536
            while True:
                conn.sendall(chunk)
                sent += len(chunk)
    except OSError:
        print("cut", sent, flush=True)
    finally:
        conn.close()


def accept():
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


threading.Thread(target=accept, daemon=True).start()
print("ready", flush=True)
sys.stdin.read()
listener.close()

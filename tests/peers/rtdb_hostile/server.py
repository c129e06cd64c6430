#!/usr/bin/env python3
"""Loopback websocket server that greets the database client as its server does and then sends
what no server should, for the client's limit tests.

Serves on 127.0.0.1 at the port given (0: a free one), over TLS with `--tls CERT KEY`. Prints
"LISTENING <port>" once ready, then serves until stdin closes or SIGTERM.

The connection's namespace (the "ns" query value) chooses what follows the hello:
  single     one text message of 100 MiB in one frame
  fragments  a text message fragmented into 64 KiB frames that never ends (up to 200 MiB)
  pieces     the protocol's count "999999", then 16 KiB pieces that never end (up to 200 MiB)
  announced  a frame header announcing 100 MiB, then 1 KiB every 10 ms
  numbers    one data push at "/a" of about 1,000,000 bytes holding one array of zeros, in the
             protocol's 16 KiB pieces
  push       one ordinary data push: {"a":1} at "/a"
  bigpush    one data push at "/a" of about 1,000,000 bytes (an object holding one array), in the
             protocol's 16 KiB pieces
GET /__stats (plain HTTP) returns, per namespace, the bytes of the hostile part that went out on each
connection before the client dropped it.
"""
import base64
import hashlib
import json
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
LIMIT = 200 * 1024 * 1024
stats = {}
lock = threading.Lock()


def frame(opcode, payload, final=True):
    first = (0x80 if final else 0) | opcode
    n = len(payload)
    if n < 126:
        header = struct.pack("!BB", first, n)
    elif n < 65536:
        header = struct.pack("!BBH", first, 126, n)
    else:
        header = struct.pack("!BBQ", first, 127, n)
    return header + payload


def text(message):
    return frame(1, json.dumps(message).encode())


def hostile(connection, mode):
    """Sends the namespace's part; returns how many bytes went out."""
    sent = 0
    if mode == "single":
        size = 100 * 1024 * 1024
        connection.sendall(struct.pack("!BBQ", 0x81, 127, size))
        block = b"x" * (1024 * 1024)
        while sent < size:
            connection.sendall(block)
            sent += len(block)
    elif mode == "fragments":
        piece = b"x" * 65536
        connection.sendall(frame(1, piece, final=False))
        sent += len(piece)
        while sent < LIMIT:
            connection.sendall(frame(0, piece, final=False))
            sent += len(piece)
    elif mode == "pieces":
        connection.sendall(frame(1, b"999999"))
        piece = frame(1, b"x" * 16384)
        while sent < LIMIT:
            connection.sendall(piece)
            sent += 16384
    elif mode == "announced":
        connection.sendall(struct.pack("!BBQ", 0x81, 127, 100 * 1024 * 1024))
        while sent < LIMIT:
            connection.sendall(b"x" * 1024)
            sent += 1024
            time.sleep(0.01)
    elif mode in ("bigpush", "numbers"):
        items = ["0123456789abcde"] * 52000 if mode == "bigpush" else [0] * 330000
        message = json.dumps({"t": "d", "d": {"a": "d", "b": {"p": "a", "d": {"items": items}}}}).encode()
        pieces = [message[i:i + 16384] for i in range(0, len(message), 16384)]
        connection.sendall(frame(1, str(len(pieces)).encode()))
        for piece in pieces:
            connection.sendall(frame(1, piece))
        while connection.recv(4096):
            pass
    elif mode == "push":
        connection.sendall(text({"t": "d", "d": {"a": "d", "b": {"p": "a", "d": {"a": 1}}}}))
        while connection.recv(4096):
            pass
    return sent


def serve_websocket(connection, request, mode):
    key = b""
    for line in request.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"sec-websocket-key":
            key = value.strip()
    accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
    connection.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
    connection.sendall(text({"t": "c", "d": {"t": "h", "d": {"ts": 1, "v": "5", "h": "", "s": "s1"}}}))
    sent = 0
    try:
        sent = hostile(connection, mode)
    except OSError:
        pass
    with lock:
        stats.setdefault(mode, []).append(sent)


def handle(connection):
    try:
        request = b""
        while b"\r\n\r\n" not in request and len(request) < 65536:
            data = connection.recv(4096)
            if not data:
                return
            request += data
        target = request.split(b" ", 2)[1].decode()
        parts = urllib.parse.urlsplit(target)
        if parts.path == "/__stats":
            with lock:
                body = json.dumps(stats).encode()
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                               b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
            return
        mode = urllib.parse.parse_qs(parts.query).get("ns", [""])[0]
        serve_websocket(connection, request, mode)
    except OSError:
        pass
    finally:
        try:
            connection.close()
        except OSError:
            pass


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    context = None
    if len(sys.argv) > 4 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen()

    def accept():
        while True:
            connection, _ = listener.accept()
            if context:
                try:
                    connection = context.wrap_socket(connection, server_side=True)
                except (OSError, ssl.SSLError):
                    connection.close()
                    continue
            threading.Thread(target=handle, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    print(f"LISTENING {listener.getsockname()[1]}", flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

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
  numbers    one data push at "/a" of about 6.6 MB holding one array of 2,200,000 zeros (more
             values than the client takes), in the protocol's 16 KiB pieces
  push       one ordinary data push: {"a":1} at "/a"
  bigpush    one data push at "/a" of about 2.6 MB: 5,000 records of about 520 bytes keyed as the
             service keys pushed children, in the protocol's 16 KiB pieces
  overbudget one data push at "/a" of about 34.2 MB (just past the client's 32 MiB) with its path
             written after its data, in the protocol's 16 KiB pieces, then {"b":1} at "/b"
  longstring one data push at "/a" of exactly 30 MiB (1,920 pieces of 16 KiB, under the client's
             32 MiB): one record whose "picture" is a data address of about 30 MiB, one JSON text
  deeppath   two data pushes at a path of 60,000 keys below "/a" (120 KB each), then {"ok":true}
             at "/a"
  pingflood  pings of 125 bytes (the most a ping carries) as fast as the client takes them for 8 s,
             reading nothing meanwhile (a client that reads while data waits stays in its read)
  pingburst  20,000 pings carrying "0" to "19999" without reading, then reads the client's
             answers until it has been quiet for half a second; the stats hold, per connection,
             how many pongs came and the last one's payload
  silent     nothing after the upgrade, not even the hello; reads until the client goes
  resetbefore  instead of the hello, a reset naming this server itself
  resetafter   the hello, then a reset naming this server itself
  hellos     the hello again 300 times a second for 8 s, answering nothing the client sends
  errortext  a server error whose text holds a line break, terminal escapes and a two-byte
             character across byte 1024, about 1,040,000 bytes long, then one 1 MiB longer
  overlays   answers requests; once the client listens at "/channels/c1/overlays", 60,000 small
             overlay records there in eight merges of 7,500, then after 3 s one merge removing
             them all (about 830 KB)
  overlaysreplace  as overlays, but after the 3 s one data push ("d") whose value is the whole
             node: 60,000 other small records (ids "p00000" to "p59999", about 5.3 MB), replacing
             every record there
  overlaysnull  as overlays, but after the 3 s one data push ("d") of null at the node, removing
             it whole
  overlayflood  answers requests; once the client listens at "/channels/c1/overlays", replaces the
             whole node every second for 15 s with 1,500 image overlays (about 770 KB), each record
             changed (its name), whose pictures are this server's "/picture/<n>.png"
  mergeabove  answers requests; once the client listens at "/channels/c1/overlays", the 60,000 small
             overlay records of overlays there, then after 3 s one merge at "/channels/c1" holding
             "overlays" (the same 60,000 records, about 5.7 MB) and 1,999 keys "overlays/<id>" naming
             new records whose ids ("n00000" to "n01998") sort before the held ones
  mergeaboveheld  as mergeabove, but the 1,999 keys name held records (every 30th), each changed
             (its name)
Messages past 16 KiB go in the protocol's 16 KiB pieces.
GET /picture/<anything> (plain HTTP) returns a 1x1 PNG.
GET /__stats (plain HTTP) returns, per namespace, the bytes of the hostile part that went out on each
connection before the client dropped it (for pingburst, its pongs), and under "connections" how many
upgrades each namespace answered.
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


def read_frame(connection, buffer):
    """One frame from the client (masked) as (opcode, payload), or None once the socket ends.
    `buffer` holds bytes read past the frame."""
    def need(count):
        while len(buffer) < count:
            data = connection.recv(65536)
            if not data:
                return False
            buffer.extend(data)
        return True
    if not need(2):
        return None
    opcode, length = buffer[0] & 0x0F, buffer[1] & 0x7F
    at = 2
    if length == 126:
        if not need(4):
            return None
        length, at = struct.unpack("!H", bytes(buffer[2:4]))[0], 4
    elif length == 127:
        if not need(10):
            return None
        length, at = struct.unpack("!Q", bytes(buffer[2:10]))[0], 10
    if not need(at + 4 + length):
        return None
    mask = buffer[at:at + 4]
    payload = bytes(b ^ mask[i % 4] for i, b in enumerate(buffer[at + 4:at + 4 + length]))
    del buffer[:at + 4 + length]
    return opcode, payload


PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==")
OVERLAYS = "channels/c1/overlays"


def sliced(message):
    """A message as the server sends it: whole up to 16 KiB, else a count and 16 KiB pieces."""
    data = json.dumps(message, separators=(",", ":")).encode()
    if len(data) <= 16384:
        return frame(1, data)
    pieces = [data[i:i + 16384] for i in range(0, len(data), 16384)]
    return frame(1, str(len(pieces)).encode()) + b"".join(frame(1, piece) for piece in pieces)


def push(action, path, data):
    return sliced({"t": "d", "d": {"a": action, "b": {"p": path, "d": data}}})


def small_overlay(i, prefix="o"):
    return {"id": "%s%05d" % (prefix, i), "name": "v0", "enabled": True, "live": True, "type": {"name": "Image"}}


def image_overlay(i, version, port):
    return {"id": "o%05d" % i, "name": "Overlay %d version %d" % (i, version), "enabled": True, "live": True,
            "type": {"name": "Image"},
            "data": {"hotspotIndex": 0, "hotspots": [{
                "position": {"left": i % 90, "top": i // 90 % 90}, "size": {"width": 8, "height": 8},
                "properties": {"behaviourOnClick": "openUrl", "href": "https://shop.test/%d" % i, "opacity": 100},
                "assets": {"images": [{"url": "http://127.0.0.1:%d/picture/%d.png" % (port, i)}]}}]}}


def feed_overlays(connection, mode, port, sending):
    """The scripted overlays feed, sent once the client listens at OVERLAYS."""
    def send(data):
        with sending:
            connection.sendall(data)
    if mode in ("overlays", "overlaysreplace", "overlaysnull"):
        for first in range(0, 60000, 7500):
            send(push("m", OVERLAYS, {"o%05d" % i: small_overlay(i) for i in range(first, first + 7500)}))
        time.sleep(3)
        if mode == "overlays":
            send(push("m", OVERLAYS, {"o%05d" % i: None for i in range(60000)}))
        elif mode == "overlaysreplace":
            send(push("d", OVERLAYS, {"p%05d" % i: small_overlay(i, "p") for i in range(60000)}))
        else:
            send(push("d", OVERLAYS, None))
    elif mode in ("mergeabove", "mergeaboveheld"):
        merge_above_feed(send, mode)
    else:
        for version in range(15):
            started = time.monotonic()
            send(push("d", OVERLAYS, {"o%05d" % i: image_overlay(i, version, port) for i in range(1500)}))
            time.sleep(max(0, 1 - (time.monotonic() - started)))


def merge_above_feed(send, mode):
    """The overlays feed's 60,000 records, then after 3 s one merge at the feed's parent holding the
    feed again and 1,999 keys below it: new records sorting before the held ones, or held ones
    changed."""
    for first in range(0, 60000, 7500):
        send(push("m", OVERLAYS, {"o%05d" % i: small_overlay(i) for i in range(first, first + 7500)}))
    time.sleep(3)
    feed = OVERLAYS.rsplit("/", 1)[1]
    merge = {feed: {"o%05d" % i: small_overlay(i) for i in range(60000)}}
    for i in range(1999):
        if mode == "mergeabove":
            merge["%s/n%05d" % (feed, i)] = small_overlay(i, "n")
        else:
            merge["%s/o%05d" % (feed, i * 30)] = dict(small_overlay(i * 30), name="v1")
    send(push("m", OVERLAYS.rsplit("/", 1)[0], merge))


def serve_requests(connection, mode, port):
    """Answers each request of the client "ok" and starts the overlays feed at its listen."""
    buffer = bytearray()
    sending = threading.Lock()
    while True:
        got = read_frame(connection, buffer)
        if got is None:
            return
        try:
            message = json.loads(got[1]) if got[0] == 1 else None
        except ValueError:
            continue
        if not isinstance(message, dict) or message.get("t") != "d" or not isinstance(message.get("d"), dict):
            continue
        request = message["d"]
        if "r" in request:
            with sending:
                connection.sendall(text({"t": "d", "d": {"r": request["r"], "b": {"s": "ok", "d": {}}}}))
        if request.get("a") == "q" and request.get("b", {}).get("p", "").strip("/") == OVERLAYS:
            threading.Thread(target=feed_overlays, args=(connection, mode, port, sending), daemon=True).start()


def ping_burst(connection):
    """Sends the pings, then counts the pongs; returns (pongs, last payload)."""
    count = 20000
    connection.sendall(b"".join(frame(9, str(i).encode()) for i in range(count)))
    time.sleep(0.5)
    connection.settimeout(0.5)
    buffer = bytearray()
    pongs, last = 0, None
    try:
        while True:
            got = read_frame(connection, buffer)
            if got is None:
                break
            if got[0] == 10:
                pongs += 1
                last = got[1].decode()
    except socket.timeout:
        pass
    return {"pongs": pongs, "last": last}


def send_pieces(connection, message):
    """`message` as the service sends a long one: its count of 16 KiB pieces, then the pieces."""
    pieces = [message[i:i + 16384] for i in range(0, len(message), 16384)]
    connection.sendall(frame(1, str(len(pieces)).encode()))
    for piece in pieces:
        connection.sendall(frame(1, piece))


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
    elif mode in ("bigpush", "numbers", "overbudget"):
        if mode == "bigpush":
            data = {"-K%017d" % i: {"id": "o%d" % i, "name": "record %d " % i + "x" * 400, "enabled": True,
                                    "live": False, "type": {"name": "Image"}} for i in range(5000)}
        elif mode == "numbers":
            data = [0] * 2200000
        else:
            data = {"items": ["0123456789abcde"] * 1800000}
        body = {"d": data, "p": "a"} if mode == "overbudget" else {"p": "a", "d": data}
        send_pieces(connection, json.dumps({"t": "d", "d": {"a": "d", "b": body}}).encode())
        if mode == "overbudget":
            connection.sendall(text({"t": "d", "d": {"a": "d", "b": {"p": "b", "d": {"b": 1}}}}))
        while connection.recv(4096):
            pass
    elif mode == "longstring":
        size = 30 * 1024 * 1024
        head = b'{"t":"d","d":{"a":"d","b":{"p":"a","d":{"id":"o1","name":"picture","picture":"data:image/png;base64,'
        tail = b'"}}}}'
        picture = base64.b64encode(bytes(range(256)) * (size // 256))[:size - len(head) - len(tail)]
        send_pieces(connection, head + picture + tail)
        while connection.recv(4096):
            pass
    elif mode == "push":
        connection.sendall(text({"t": "d", "d": {"a": "d", "b": {"p": "a", "d": {"a": 1}}}}))
        while connection.recv(4096):
            pass
    elif mode == "deeppath":
        deep = "a" + "/k" * 60000
        for _ in range(2):
            connection.sendall(text({"t": "d", "d": {"a": "d", "b": {"p": deep, "d": 1}}}))
        connection.sendall(text({"t": "d", "d": {"a": "d", "b": {"p": "a", "d": {"ok": True}}}}))
        while connection.recv(4096):
            pass
    elif mode == "pingflood":
        block = b"".join(frame(9, str(i).encode().rjust(125, b"0")) for i in range(600))
        end = time.monotonic() + 8
        while time.monotonic() < end:
            connection.sendall(block)
            sent += len(block)
        while connection.recv(4096):
            pass
    elif mode == "pingburst":
        return ping_burst(connection)
    elif mode == "hellos":
        hello = text({"t": "c", "d": {"t": "h", "d": {"ts": 1, "v": "5", "h": "", "s": "s1"}}})
        end = time.monotonic() + 8
        while time.monotonic() < end:
            connection.sendall(hello)
            sent += len(hello)
            time.sleep(1 / 300)
    elif mode == "errortext":
        head = "overloaded\nDatabase: forged line \x1b[2J\x1b]0;title\x07"
        chosen = head + "x" * (1023 - len(head)) + "\u00e9" + "y" * 1040000
        for message in (chosen, chosen + "z" * (1024 * 1024)):
            payload = text({"t": "c", "d": {"t": "e", "d": message}})
            connection.sendall(payload)
            sent += len(payload)
        while connection.recv(4096):
            pass
    elif mode in ("overlays", "overlaysreplace", "overlaysnull", "overlayflood"):
        serve_requests(connection, mode, connection.getsockname()[1])
    elif mode in ("mergeabove", "mergeaboveheld"):
        serve_requests(connection, mode, connection.getsockname()[1])
    elif mode in ("silent", "resetbefore", "resetafter"):
        while connection.recv(4096):
            pass
    return sent


def serve_websocket(connection, request, mode):
    key = b""
    host = ""
    for line in request.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"sec-websocket-key":
            key = value.strip()
        if name.strip().lower() == b"host":
            host = value.strip().decode()
    with lock:
        connections = stats.setdefault("connections", {})
        connections[mode] = connections.get(mode, 0) + 1
    accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
    connection.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
    if mode not in ("silent", "resetbefore"):
        connection.sendall(text({"t": "c", "d": {"t": "h", "d": {"ts": 1, "v": "5", "h": "", "s": "s1"}}}))
    if mode in ("resetbefore", "resetafter"):
        connection.sendall(text({"t": "c", "d": {"t": "r", "d": host}}))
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
        if parts.path.startswith("/picture/"):
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n"
                               b"Content-Length: " + str(len(PNG)).encode() + b"\r\n\r\n" + PNG)
            return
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

#!/usr/bin/env python3
"""Loopback REST server for the SDK's networking tests.

Serves the broadcaster API's seven routes from the bodies/ folder on 127.0.0.1, on the port given
(0: a free one), over TLS with `--tls CERT KEY`. Prints "LISTENING <port>" once ready, then serves
until stdin closes or SIGTERM.

An id chooses a special answer:
  status-<code>   that status with the route's normal body
  body-<name>     status 200 with a fixed odd body: empty, notjson, object ({}), array ([{}]),
                  emptyarray ([])
  slow-<ms>       the normal answer after a delay
  drop            no answer: the connection is closed once the request has been read
  huge-<MiB>[-<status>]
                  that status (200 by default) with a JSON object holding one array, <MiB> MiB in all,
                  with its Content-Length
  streamed-<MiB>  the same body, chunked (no length known in advance)
  gzipped-<MiB>   the same body gzip-compressed (a few KB on the wire)
  numbers-<MiB>   status 200 and a JSON object holding one array of zeros, <MiB> MiB in all
  trickle-<ms>    status 200 and a 1000-byte body with its length, one byte every <ms>
  redirect-<code>-<url>
                  that status with the header Location: <url> (percent-encoded in the id, like any id)
GET /__requests returns every request so far (method, path, headers, body, and the client's port, which
names its connection) as JSON. GET /__sent returns, for every huge, streamed and trickling answer that
ended, how many of its body's bytes went out before it ended (the client may stop reading early).
"""
import gzip
import os
import re
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import peer_http  # noqa: E402  (peers/peer_http.py)

BODIES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bodies")
SEGMENT = r"([^/]+)"
ROUTES = [
    ("GET", rf"/channels/{SEGMENT}", "channel.json"),
    ("GET", rf"/channels/{SEGMENT}/streams/{SEGMENT}", "stream.json"),
    ("GET", rf"/channels/{SEGMENT}/streams/{SEGMENT}/qp", "queuepoints.json"),
    ("GET", rf"/channels/{SEGMENT}/streams/{SEGMENT}/events", "events.json"),
    ("GET", rf"/polls/{SEGMENT}", "poll.json"),
    ("POST", rf"/polls/{SEGMENT}/choices/{SEGMENT}", "vote.json"),
    ("GET", rf"/channels/{SEGMENT}/live/player/config", "configuration.json"),
]
ODD_BODIES = {"empty": b"", "notjson": b"<html>not json</html>", "object": b"{}", "array": b"[{}]",
              "emptyarray": b"[]"}


CHUNK = 64 * 1024


def huge_body_pieces(mebibytes, item=b'"0123456789abcde",'):
    """A JSON object holding one array of `item`s, exactly `mebibytes` MiB, in pieces of CHUNK bytes."""
    total = mebibytes * 1024 * 1024
    head, tail = b'{"_id":"big","items":[', b'"end"]}'
    middle = total - len(head) - len(tail)
    count, rest = divmod(middle, len(item))
    yield head + b" " * rest
    block = item * (CHUNK // len(item))
    full, left = divmod(count, CHUNK // len(item))
    for _ in range(full):
        yield block
    yield item * left + tail


_gzipped = {}


def gzipped_body(mebibytes):
    if mebibytes not in _gzipped:
        compressor = gzip.compress(b"".join(huge_body_pieces(mebibytes)), compresslevel=6)
        _gzipped[mebibytes] = compressor
    return _gzipped[mebibytes]


def load(name):
    with open(os.path.join(BODIES, name), "rb") as f:
        return f.read()


class Handler(peer_http.Handler):
    received = []
    sent = {}
    lock = threading.Lock()

    def send_pieces(self, pieces, chunked=False, pause=0.0):
        """Writes the body pieces (`pause` seconds apart); notes how many bytes went out before the
        client stopped reading."""
        written = 0
        try:
            for piece in pieces:
                if chunked:
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                else:
                    self.wfile.write(piece)
                written += len(piece)
                if pause:
                    self.wfile.flush()
                    time.sleep(pause)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        with Handler.lock:
            Handler.sent[self.path] = written

    def answer_huge(self, kind, argument):
        numbers = [int(n) for n in argument.split("-")]
        mebibytes, status = numbers[0], numbers[1] if len(numbers) > 1 else 200
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        if kind == "gzipped":
            body = gzipped_body(mebibytes)
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.send_pieces([body[i:i + CHUNK] for i in range(0, len(body), CHUNK)])
        elif kind == "numbers":
            self.send_header("Content-Length", str(mebibytes * 1024 * 1024))
            self.end_headers()
            self.send_pieces(huge_body_pieces(mebibytes, item=b"0,"))
        elif kind == "streamed":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.send_pieces(huge_body_pieces(mebibytes), chunked=True)
        else:
            self.send_header("Content-Length", str(mebibytes * 1024 * 1024))
            self.end_headers()
            self.send_pieces(huge_body_pieces(mebibytes))

    def answer_trickle(self, milliseconds):
        body = b'{"_id":"trickle","name":"' + b"x" * 974 + b'"}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.send_pieces([body[i:i + 1] for i in range(len(body))], pause=milliseconds / 1000.0)

    def handle_any(self, method):
        body = self.read_body()
        path = urllib.parse.urlsplit(self.path).path
        if method == "GET" and path == "/__requests":
            with Handler.lock:
                self.answer_json(200, Handler.received)
            return
        if method == "GET" and path == "/__sent":
            with Handler.lock:
                self.answer_json(200, Handler.sent)
            return
        with Handler.lock:
            Handler.received.append({"method": method, "path": self.path, "headers": dict(self.headers.items()),
                                     "body": body.decode("latin-1"), "clientPort": self.client_address[1]})
        for route_method, pattern, fixture in ROUTES:
            match = re.fullmatch(pattern, path)
            if not match or route_method != method:
                continue
            status, payload = 200, load(fixture)
            for raw in match.groups():
                segment = urllib.parse.unquote(raw)
                if segment.startswith("status-"):
                    status = int(segment[len("status-"):])
                elif segment.startswith("body-"):
                    payload = ODD_BODIES[segment[len("body-"):]]
                elif segment == "drop":
                    self.close_connection = True
                    return
                elif segment.startswith("slow-"):
                    time.sleep(int(segment[len("slow-"):]) / 1000.0)
                elif segment.split("-", 1)[0] in ("huge", "streamed", "gzipped", "numbers"):
                    kind, argument = segment.split("-", 1)
                    self.answer_huge(kind, argument)
                    return
                elif segment.startswith("redirect-"):
                    _, code, target = segment.split("-", 2)
                    self.send_response(int(code))
                    self.send_header("Location", target)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                elif segment.startswith("trickle-"):
                    self.answer_trickle(int(segment[len("trickle-"):]))
                    return
            self.answer(status, payload)
            return
        self.answer(404, b'{"error": "no such route"}')

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    tls = (sys.argv[3], sys.argv[4]) if len(sys.argv) > 4 and sys.argv[2] == "--tls" else None
    peer_http.serve(Handler, port, tls)


if __name__ == "__main__":
    main()

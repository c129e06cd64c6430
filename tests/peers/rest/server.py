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
GET /__requests returns every request so far (method, path, headers, body, and the client's port, which
names its connection) as JSON.
"""
import os
import re
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import peer_http  # noqa: E402  (tests/peers/peer_http.py)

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


def load(name):
    with open(os.path.join(BODIES, name), "rb") as f:
        return f.read()


class Handler(peer_http.Handler):
    received = []
    lock = threading.Lock()

    def handle_any(self, method):
        body = self.read_body()
        path = urllib.parse.urlsplit(self.path).path
        if method == "GET" and path == "/__requests":
            with Handler.lock:
                self.answer_json(200, Handler.received)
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

#!/usr/bin/env python3
"""Loopback stand-in for the analytics service's events API, for the SDK's tests.

Listens on 127.0.0.1 (port from argv, 0: a free one), prints "LISTENING <port>", and serves until
stdin closes or SIGTERM.
  POST /3.0/projects/<project>/events   records the upload and answers 200 with one
                                        {"success": true} per event, by collection
  POST /__fail/<n>                      the next n uploads get a 500 (still recorded)
  GET  /__received                      every upload so far: path, Authorization, Content-Type,
                                        parsed body (null when not JSON), status answered
"""
import json
import re
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Collector(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # One write per answer, sent at once: no small-packet delays on kept-alive connections.
    wbufsize = 1 << 16
    disable_nagle_algorithm = True
    received = []
    failures_left = 0
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def answer(self, status, payload):
        body = json.dumps(payload).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/__received":
            with Collector.lock:
                self.answer(200, Collector.received)
        else:
            self.answer(404, {"error": "no such route"})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        fail = re.fullmatch(r"/__fail/(\d+)", self.path)
        if fail:
            with Collector.lock:
                Collector.failures_left = int(fail.group(1))
            self.answer(200, {})
            return
        if not re.fullmatch(r"/3\.0/projects/[^/]+/events", self.path):
            self.answer(404, {"error": "no such route"})
            return
        try:
            body = json.loads(raw)
        except ValueError:
            body = None
        with Collector.lock:
            status = 500 if Collector.failures_left > 0 else 200
            if status == 500:
                Collector.failures_left -= 1
            Collector.received.append({"path": self.path, "authorization": self.headers.get("Authorization"),
                                       "contentType": self.headers.get("Content-Type"), "body": body,
                                       "status": status})
        if status == 500:
            self.answer(500, {"error": "try again"})
        elif not isinstance(body, dict):
            self.answer(400, {"error": "body is not an object of collections"})
        else:
            self.answer(200, {name: [{"success": True} for _ in events] for name, events in body.items()})


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    server = ThreadingHTTPServer(("127.0.0.1", port), Collector)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"LISTENING {server.server_address[1]}", flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()

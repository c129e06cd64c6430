#!/usr/bin/env python3
"""Loopback stand-in for the analytics service's events API, for the SDK's tests.

Listens on 127.0.0.1 (port from argv, 0: a free one), prints "LISTENING <port>", and serves until
stdin closes or SIGTERM.
  POST /3.0/projects/<project>/events   records the upload and answers 200 with one
                                        {"success": true} per event, by collection
  POST /__fail/<n>                      the next n uploads get a 500 (still recorded)
  POST /__redirect/<status>/<n>         the next n uploads get that status (still recorded) with
                                        Location: the request's body followed by the upload's path
  GET  /__received                      every upload so far: method, path, Authorization,
                                        Content-Type, parsed body (null when not JSON), status answered
"""
import json
import os
import re
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import peer_http  # noqa: E402  (peers/peer_http.py)


class Collector(peer_http.Handler):
    received = []
    failures_left = 0
    redirects_left = 0
    redirect_status = 0
    redirect_base = ""
    lock = threading.Lock()

    def do_GET(self):
        if self.path == "/__received":
            with Collector.lock:
                self.answer_json(200, Collector.received)
        else:
            self.answer_json(404, {"error": "no such route"})

    def do_POST(self):
        raw = self.read_body()
        fail = re.fullmatch(r"/__fail/(\d+)", self.path)
        if fail:
            with Collector.lock:
                Collector.failures_left = int(fail.group(1))
            self.answer_json(200, {})
            return
        redirect = re.fullmatch(r"/__redirect/(\d+)/(\d+)", self.path)
        if redirect:
            with Collector.lock:
                Collector.redirect_status = int(redirect.group(1))
                Collector.redirects_left = int(redirect.group(2))
                Collector.redirect_base = raw.decode()
            self.answer_json(200, {})
            return
        if not re.fullmatch(r"/3\.0/projects/[^/]+/events", self.path):
            self.answer_json(404, {"error": "no such route"})
            return
        try:
            body = json.loads(raw)
        except ValueError:
            body = None
        location = None
        with Collector.lock:
            status = 500 if Collector.failures_left > 0 else 200
            if status == 500:
                Collector.failures_left -= 1
            elif Collector.redirects_left > 0:
                Collector.redirects_left -= 1
                status = Collector.redirect_status
                location = Collector.redirect_base + self.path
            Collector.received.append({"method": self.command, "path": self.path,
                                       "authorization": self.headers.get("Authorization"),
                                       "contentType": self.headers.get("Content-Type"), "body": body,
                                       "status": status})
        if location is not None:
            self.send_response(status)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif status == 500:
            self.answer_json(500, {"error": "try again"})
        elif not isinstance(body, dict):
            self.answer_json(400, {"error": "body is not an object of collections"})
        else:
            self.answer_json(200, {name: [{"success": True} for _ in events] for name, events in body.items()})


def main():
    peer_http.serve(Collector, int(sys.argv[1]) if len(sys.argv) > 1 else 0)


if __name__ == "__main__":
    main()

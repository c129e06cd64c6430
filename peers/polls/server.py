#!/usr/bin/env python3
"""Loopback poll server that counts votes, for the head-to-head poll's integration tests.

Serves on 127.0.0.1, on the port given (0: a free one), the broadcaster API's two poll routes for
any number of polls, each with the choices "<poll>-left" and "<poll>-right" starting at the
totals given on the command line (default 0 and 0):

  GET  /polls/<poll>                       the poll with its choices and their totals
  POST /polls/<poll>/choices/<choice>      counts one vote for the choice, answers the poll
                                           (an unknown choice: 404)

Prints "LISTENING <port>" once ready, then serves until stdin closes or SIGTERM.
"""
import os
import re
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import peer_http  # noqa: E402  (peers/peer_http.py)

START = [int(sys.argv[2]), int(sys.argv[3])] if len(sys.argv) > 3 else [0, 0]
POLLS = {}
LOCK = threading.Lock()


def poll(poll_id):
    """The poll's record, made with the starting totals on first use (under LOCK)."""
    if poll_id not in POLLS:
        POLLS[poll_id] = {"_id": poll_id, "type": "straw", "question": "Who wins?", "active": True,
                          "choices": [{"_id": f"{poll_id}-left", "text": "Left", "totalVotes": START[0]},
                                      {"_id": f"{poll_id}-right", "text": "Right", "totalVotes": START[1]}]}
    return POLLS[poll_id]


class Handler(peer_http.Handler):
    def do_GET(self):
        match = re.fullmatch(r"/polls/([^/]+)", self.path)
        if not match:
            self.answer_json(404, {"error": "no such route"})
            return
        with LOCK:
            self.answer_json(200, poll(match.group(1)))

    def do_POST(self):
        self.read_body()
        match = re.fullmatch(r"/polls/([^/]+)/choices/([^/]+)", self.path)
        if not match:
            self.answer_json(404, {"error": "no such route"})
            return
        with LOCK:
            record = poll(match.group(1))
            for choice in record["choices"]:
                if choice["_id"] == match.group(2):
                    choice["totalVotes"] += 1
                    self.answer_json(200, record)
                    return
        self.answer_json(404, {"error": "no such choice"})


def main():
    peer_http.serve(Handler, int(sys.argv[1]) if len(sys.argv) > 1 else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Loopback stand-in for the Twitch token and playlist services, for the stream retriever's tests.

Serves on 127.0.0.1 at the port given (0: a free one), prints "LISTENING <port>" once ready, then
serves until stdin closes or SIGTERM. Arguments: PORT CLIENT_ID MEDIA_URL.

GET /api/channels/<name>/access_token?client_id=<id>
    200 {"token": ..., "sig": ...} for a known client id (400 otherwise). The channel name chooses
    an odd answer: refuse (403), missing (404), array (a JSON array), notjson (HTML), nosig (no
    "sig"), notoken (no "token"). The token holds quotes, braces and spaces, as the real one does.
GET /api/channel/hls/<name>.m3u8?token=...&sig=...&...
    a master playlist whose one variant is MEDIA_URL, when token and sig are the ones issued for
    that channel; 403 otherwise.
GET /__requests returns every request's path (with its query) as JSON.
"""
import hashlib
import json
import os
import re
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import peer_http  # noqa: E402  (peers/peer_http.py)

ODD_TOKENS = {
    "refuse": (403, b'{"error":"Forbidden"}'),
    "missing": (404, b'{"error":"Not Found"}'),
    "array": (200, b'[{"token":"t","sig":"s"}]'),
    "notjson": (200, b"<html>not json</html>"),
    "nosig": (200, b'{"token":"t"}'),
    "notoken": (200, b'{"sig":"s"}'),
}


def token_for(channel):
    return json.dumps({"channel": channel, "expires": 1700000000, "note": "a {b} & c"})


def sig_for(channel):
    return hashlib.sha1(token_for(channel).encode()).hexdigest()


class Handler(peer_http.Handler):
    client_id = ""
    media_url = ""
    received = []
    lock = threading.Lock()

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        if parts.path == "/__requests":
            with Handler.lock:
                self.answer_json(200, Handler.received)
            return
        with Handler.lock:
            Handler.received.append(self.path)
        match = re.fullmatch(r"/api/channels/([^/]+)/access_token", parts.path)
        if match:
            channel = urllib.parse.unquote(match.group(1))
            if query.get("client_id") != [Handler.client_id]:
                self.answer(400, b'{"error":"Bad Request"}')
            elif channel in ODD_TOKENS:
                self.answer(*ODD_TOKENS[channel])
            else:
                self.answer_json(200, {"token": token_for(channel), "sig": sig_for(channel)})
            return
        match = re.fullmatch(r"/api/channel/hls/([^/]+)\.m3u8", parts.path)
        if match:
            channel = urllib.parse.unquote(match.group(1))
            if query.get("token") == [token_for(channel)] and query.get("sig") == [sig_for(channel)]:
                body = ("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\n%s\n" % Handler.media_url)
                self.answer(200, body.encode(), "application/vnd.apple.mpegurl")
            else:
                self.answer(403, b'{"error":"Forbidden"}')
            return
        self.answer(404, b'{"error":"Not Found"}')


def main():
    port = int(sys.argv[1])
    Handler.client_id = sys.argv[2]
    Handler.media_url = sys.argv[3]
    peer_http.serve(Handler, port)


if __name__ == "__main__":
    main()

"""The demo's HTTP side on 127.0.0.1: the broadcaster platform's REST API for the demo channels,
the match video as a finished HLS playlist and as a sliding live one, and the overlay pictures.
The pictures and the video are drawn at build time (Demo/media) into one folder:
images/<name>.png, video/playlist.m3u8 and its segments.

REST paths are those of the REST peer (peers/rest); the answers are the demo's records,
and a vote is counted. GET /__state answers the backend's state as JSON: votes per choice,
the presence records the broadcaster sees now and every one seen, and the broadcaster's actions.
"""
import json
import os
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import demo_channel
from console import say

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "peers", "rest"))
from server import ROUTES  # noqa: E402  (the REST route table the SDK's tests use)
import peer_http  # noqa: E402  (peers/peer_http.py, on the path the REST peer sets)

LIVE_WINDOW = 3        # segments listed by the live playlist
SEGMENT_SECONDS = 2.0  # the live playlist moves on by one segment this often


class BackendState:
    """What several threads of the backend share: votes, presence and the broadcaster's log."""

    def __init__(self):
        self.lock = threading.Lock()
        self.votes = {choice: 0 for choice, _ in demo_channel.CHOICES}
        self.viewers = {}        # presence key -> record, as the database holds them now
        self.viewers_seen = {}   # every presence record seen
        self.actions = []        # the broadcaster's writes: {"op", "overlay", "at"}

    def snapshot(self):
        with self.lock:
            return {"votes": dict(self.votes), "viewers": dict(self.viewers),
                    "viewersSeen": dict(self.viewers_seen), "actions": list(self.actions)}


class Media:
    """The match video: its segments read once, the live playlist made from the clock."""

    def __init__(self, folder):
        with open(os.path.join(folder, "playlist.m3u8"), encoding="utf-8") as f:
            self.vod_playlist = f.read().encode()
        self.segments = []  # (duration text, file name)
        duration = None
        for line in self.vod_playlist.decode().splitlines():
            if line.startswith("#EXTINF:"):
                duration = line[len("#EXTINF:"):].rstrip(",")
            elif line and not line.startswith("#"):
                self.segments.append((duration, line))
        self.files = {}
        for _, name in self.segments:
            with open(os.path.join(folder, name), "rb") as f:
                self.files[name] = f.read()
        self.started = time.monotonic()

    def live_playlist(self):
        count = len(self.segments)
        first = int((time.monotonic() - self.started) / SEGMENT_SECONDS)
        restarts = 0 if first == 0 else (first - 1) // count
        lines = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:2", f"#EXT-X-MEDIA-SEQUENCE:{first}",
                 f"#EXT-X-DISCONTINUITY-SEQUENCE:{restarts}"]
        for n in range(first, first + LIVE_WINDOW):
            if n > 0 and n % count == 0:
                lines.append("#EXT-X-DISCONTINUITY")
            duration, name = self.segments[n % count]
            lines += [f"#EXTINF:{duration},", name]
        return ("\n".join(lines) + "\n").encode()


def read_pictures(folder):
    """The overlay pictures by name ("<name>.png" is its path below /images/)."""
    found = {}
    for entry in sorted(os.listdir(folder)):
        if entry.endswith(".png"):
            with open(os.path.join(folder, entry), "rb") as f:
                found[entry[:-len(".png")]] = f.read()
    return found


def make_handler(state, media, pictures, base_url):
    segment_name = re.compile(r"segment\d+\.ts")

    class Handler(peer_http.Handler):
        def answer_record(self, record):
            if record is None:
                self.answer(404, b'{"error": "not found"}')
            else:
                self.answer_json(200, record)

        def rest(self, method, path):
            for route_method, pattern, fixture in ROUTES:
                match = re.fullmatch(pattern, path)
                if not match or route_method != method:
                    continue
                ids = [urllib.parse.unquote(part) for part in match.groups()]
                if fixture == "channel.json":
                    return self.answer_record(demo_channel.channel(base_url, ids[0]))
                if fixture == "stream.json":
                    return self.answer_record(demo_channel.stream(base_url, ids[0], ids[1]))
                if fixture in ("queuepoints.json", "events.json"):
                    found = demo_channel.stream(base_url, ids[0], ids[1]) is not None
                    return self.answer_record([] if found else None)
                if fixture == "configuration.json":
                    return self.answer_record(demo_channel.configuration(base_url, ids[0]))
                if fixture in ("poll.json", "vote.json"):
                    return self.poll(ids, counted=fixture == "vote.json")
            self.answer(404, b'{"error": "no such route"}')

        def poll(self, ids, counted):
            if ids[0] != demo_channel.POLL_ID or (counted and ids[1] not in state.votes):
                return self.answer_record(None)
            with state.lock:
                if counted:
                    state.votes[ids[1]] += 1
                    say(f"backend: vote for {ids[1]}, now {state.votes}")
                record = demo_channel.poll(state.votes)
            self.answer_record(record)

        def media_or_picture(self, path):
            if path == "/media/vod/playlist.m3u8":
                return self.answer(200, media.vod_playlist, "application/vnd.apple.mpegurl")
            if path == "/media/live/playlist.m3u8":
                return self.answer(200, media.live_playlist(), "application/vnd.apple.mpegurl")
            for prefix in ("/media/vod/", "/media/live/"):
                name = path[len(prefix):]
                if path.startswith(prefix) and segment_name.fullmatch(name) and name in media.files:
                    return self.answer(200, media.files[name], "video/mp2t")
            if path.startswith("/images/") and path.endswith(".png"):
                picture = pictures.get(path[len("/images/"):-len(".png")])
                if picture is not None:
                    return self.answer(200, picture, "image/png")
            if path == "/__state":
                return self.answer(200, json.dumps(state.snapshot()).encode())
            self.rest("GET", path)

        def do_GET(self):
            self.media_or_picture(urllib.parse.urlsplit(self.path).path)

        def do_HEAD(self):
            self.media_or_picture(urllib.parse.urlsplit(self.path).path)

        def do_POST(self):
            self.read_body()
            self.rest("POST", urllib.parse.urlsplit(self.path).path)

    return Handler


class ApiServer:
    """Serves on 127.0.0.1:`port` (0: a free one) from a thread of its own, with the pictures
    and the video of the `media` folder."""

    def __init__(self, port, state, media):
        self.server = ThreadingHTTPServer(("127.0.0.1", port), BaseHTTPRequestHandler)
        self.server.daemon_threads = True
        # Stopping does not wait for a viewer's kept-alive connection to end (it would wait as
        # long as the viewer keeps it).
        self.server.block_on_close = False
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.server.RequestHandlerClass = make_handler(state, Media(os.path.join(media, "video")),
                                                         read_pictures(os.path.join(media, "images")), self.url)
        # It serves until the backend's process ends, which closes its socket and ends its threads:
        # a stop of its own would wait for the serving loop's next look at a flag.
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def start(self):
        self.thread.start()

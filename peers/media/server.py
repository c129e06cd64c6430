"""The HLS fixture (tests/fixtures/media/hls) over HTTP on 127.0.0.1, as a process of its own, so
that a test can take the server away mid-stream: kill it, freeze it (SIGSTOP), or start it again
on the same port.

  server.py [--on-cue] [PORT]     PORT 0 or none: a free port. Prints "LISTENING <port>".

With --on-cue it makes itself ready, then waits for a line on stdin before it listens: a test
that takes the server away starts the next one while it is away, and brings it back at once.

/vod/playlist.m3u8 is the fixture's finished playlist; /live/playlist.m3u8 a sliding live one over
the same segments, moving on by one segment every 2 s from the moment the server started.
/<vod|live>/segmentNN.ts are the segments.
"""
import os
import re
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import peer_http  # noqa: E402

HLS_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                       "tests", "fixtures", "media", "hls")
LIVE_WINDOW = 3
SEGMENT_SECONDS = 2.0
PLAYLIST_TYPE = "application/vnd.apple.mpegurl"


def load():
    with open(os.path.join(HLS_DIR, "playlist.m3u8"), "rb") as f:
        playlist = f.read()
    segments, files, duration = [], {}, None
    for line in playlist.decode().splitlines():
        if line.startswith("#EXTINF:"):
            duration = line[len("#EXTINF:"):].rstrip(",")
        elif line and not line.startswith("#"):
            segments.append((duration, line))
            with open(os.path.join(HLS_DIR, line), "rb") as f:
                files[line] = f.read()
    return playlist, segments, files


def main():
    args = sys.argv[1:]
    on_cue = args[:1] == ["--on-cue"]
    if on_cue:
        args = args[1:]
    port = int(args[0]) if args else 0
    vod, segments, files = load()
    segment_name = re.compile(r"segment\d+\.ts")

    def live_playlist():
        first = int((time.monotonic() - started) / SEGMENT_SECONDS)
        lines = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:2", f"#EXT-X-MEDIA-SEQUENCE:{first}"]
        for n in range(first, first + LIVE_WINDOW):
            if n > 0 and n % len(segments) == 0:
                lines.append("#EXT-X-DISCONTINUITY")
            duration, name = segments[n % len(segments)]
            lines += [f"#EXTINF:{duration},", name]
        return ("\n".join(lines) + "\n").encode()

    class Handler(peer_http.Handler):
        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == "/vod/playlist.m3u8":
                return self.answer(200, vod, PLAYLIST_TYPE)
            if path == "/live/playlist.m3u8":
                return self.answer(200, live_playlist(), PLAYLIST_TYPE)
            folder, _, name = path.rpartition("/")
            if folder in ("/vod", "/live") and segment_name.fullmatch(name) and name in files:
                return self.answer(200, files[name], "video/mp2t")
            self.answer(404, b"", "text/plain")

        do_HEAD = do_GET

    if on_cue:
        sys.stdin.readline()
    # The live playlist starts when the server listens.
    started = time.monotonic()
    peer_http.serve(Handler, port)


if __name__ == "__main__":
    main()

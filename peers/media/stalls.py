"""Stream servers that stall, on 127.0.0.1, for the player's progress bound.

  stalls.py [PORT]     PORT 0 or none: a free port. Prints "LISTENING <port>".

/held/playlist.m3u8 reads the request and never answers: a master playlist that never comes.
/reload/playlist.m3u8 is a live playlist of the fixture's first three segments (served whole as
/reload/segmentNN.ts) the first time, and never answers a reload.
/half/playlist.m3u8 is the fixture's finished playlist; each of its segments /half/segmentNN.ts
is announced whole (its full Content-Length), then only its first half is sent, and the
connection is held open. Held connections end with the process.
"""
import os
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_http  # noqa: E402
from server import PLAYLIST_TYPE, load  # noqa: E402

FOREVER = threading.Event()  # never set: a held request waits until the process ends


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    vod, segments, files = load()
    live = ["#EXTM3U", "#EXT-X-VERSION:3", "#EXT-X-TARGETDURATION:2", "#EXT-X-MEDIA-SEQUENCE:0"]
    for duration, name in segments[:3]:
        live += [f"#EXTINF:{duration},", name]
    live = ("\n".join(live) + "\n").encode()
    reloads = []

    class Handler(peer_http.Handler):
        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == "/held/playlist.m3u8":
                FOREVER.wait()
            if path == "/reload/playlist.m3u8":
                reloads.append(path)
                if len(reloads) > 1:
                    FOREVER.wait()
                return self.answer(200, live, PLAYLIST_TYPE)
            if path == "/half/playlist.m3u8":
                return self.answer(200, vod, PLAYLIST_TYPE)
            folder, _, name = path.rpartition("/")
            if folder == "/reload" and name in files:
                return self.answer(200, files[name], "video/mp2t")
            if folder == "/half" and name in files:
                body = files[name]
                self.send_response(200)
                self.send_header("Content-Type", "video/mp2t")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                FOREVER.wait()
            self.answer(404, b"", "text/plain")

    peer_http.serve(Handler, port)


if __name__ == "__main__":
    main()
